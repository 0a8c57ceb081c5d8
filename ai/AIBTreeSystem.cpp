// The behaviour-tree system: binding at play start, the walk of every fixed step, unbinding at
// play stop.
#include "ai/AIBTreeSystem.h"

#include <memory>

#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "core/Log.h"

namespace Quor {

AIBTreeSystem::AIBTreeSystem(Zolt::World* world, SimulationClock clock) : m_World(world), m_Clock(clock) {}

void AIBTreeSystem::Init() {
  if (!m_Subscriptions.Empty()) return;
  m_Subscriptions.Add<PlayInit>(&AIBTreeSystem::OnPlayInit, this);
  m_Subscriptions.Add<StopInit>(&AIBTreeSystem::OnStopInit, this);
}

void AIBTreeSystem::Shutdown() { m_Subscriptions.Clear(); }

AIBTreeQuery* AIBTreeSystem::Query() const {
  return m_World != nullptr ? m_World->entityManager.GetQuery<AIBTreeQuery>() : nullptr;
}

void AIBTreeSystem::Update() {
  if (!m_Clock.SimulationRuns()) return;
  AIBTreeQuery* query = Query();
  if (query == nullptr) return;
  const f32 dt = m_Clock.FixedStep();
  query->ForEach([this, dt](Zolt::Entity&, AIBTree& tree) { TickTree(dt, tree); });
}

void AIBTreeSystem::TickTree(f32 dt, AIBTree& tree) {
  if (!tree.bound) return;
  // Both resources are held for the walk: a node's script could otherwise delete them under it.
  const std::shared_ptr<AIBTreeJson> treeFile = tree.BehaviorTree.Get<AIBTreeJson>();
  const std::shared_ptr<AIBboardJson> boardFile = tree.BlackBoard.Get<AIBboardJson>();
  if (treeFile == nullptr) return;
  if (tree.Active) treeFile->graph.Tick(dt);
}

void AIBTreeSystem::BindTree(Zolt::Entity& entity, AIBTree& tree, std::set<u64>& trees, bool& duplicate) {
  const std::shared_ptr<AIBTreeJson> treeFile = tree.BehaviorTree.Get<AIBTreeJson>();
  const std::shared_ptr<AIBboardJson> boardFile = tree.BlackBoard.Get<AIBboardJson>();
  if (treeFile == nullptr || boardFile == nullptr) {
    // The name is the user's text: an argument, never the format.
    Core::Log::App()->warn("{0} has unknown behavior/blackboard", entity.Name);
    return;
  }
  if (!boardFile->Load()) return;  // logged; the tree is not bound to variables it lacks
  AI::BTGraph& graph = treeFile->graph;
  graph.blackboard = boardFile->blackboard;
  graph.catalogue.Clear();
  graph.catalogue.AddDefaultNodes();
  graph.catalogue.AddBlackboardNodes(boardFile->blackboard);
  if (!treeFile->Load()) return;  // logged; a tree that was not read is not walked
  graph.Start(entity.id);
  tree.bound = true;
  if (!trees.insert(treeFile->guid).second) duplicate = true;
}

void AIBTreeSystem::UnbindTree(AIBTree& tree) {
  const std::shared_ptr<AIBTreeJson> treeFile = tree.BehaviorTree.Get<AIBTreeJson>();
  const std::shared_ptr<AIBboardJson> boardFile = tree.BlackBoard.Get<AIBboardJson>();
  if (treeFile == nullptr || boardFile == nullptr) return;
  treeFile->content = false;
  boardFile->content = false;
  tree.bound = false;
}

bool AIBTreeSystem::OnPlayInit(void* self, PlayInit) {
  AIBTreeSystem& system = *static_cast<AIBTreeSystem*>(self);
  AIBTreeQuery* query = system.Query();
  if (query == nullptr) return false;
  std::set<u64> trees;
  bool duplicate = false;
  query->ForEach([&](Zolt::Entity& entity, AIBTree& tree) { system.BindTree(entity, tree, trees, duplicate); });
  if (duplicate) Core::Log::App()->error("Multiple entity has same Behavior Tree");
  return false;
}

bool AIBTreeSystem::OnStopInit(void* self, StopInit) {
  AIBTreeSystem& system = *static_cast<AIBTreeSystem*>(self);
  if (AIBTreeQuery* query = system.Query()) {
    query->ForEach([&](Zolt::Entity&, AIBTree& tree) { system.UnbindTree(tree); });
  }
  return false;
}

}  // namespace Quor
