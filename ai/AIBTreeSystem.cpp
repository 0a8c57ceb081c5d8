// The behaviour-tree system: binding at play start, the walk of every fixed step, unbinding at
// play stop.
#include "ai/AIBTreeSystem.h"

#include <memory>
#include <typeinfo>
#include <utility>

#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "core/Log.h"

namespace Quor {

namespace {

// The handle's resource as T (Get<T>), telling the exact class apart from the vtable so that
// only a class derived from T pays for the dynamic cast.
template <class T>
std::shared_ptr<T> GetAs(const ResourceHandle& handle) {
  std::shared_ptr<Resource> resource = handle.Get<Resource>();
  if (resource == nullptr) return nullptr;
  if (typeid(*resource) == typeid(T)) return std::static_pointer_cast<T>(std::move(resource));
  return std::dynamic_pointer_cast<T>(std::move(resource));
}

}  // namespace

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
  // The trees of a pass lie apart in memory and one walk of each reads little, so each row
  // prefetches what the row two ahead read at the last pass: by its turn it has arrived.
  m_ThisPass.clear();
  std::size_t row = 0;
  query->ForEach([this, dt, &row](Zolt::Entity&, AIBTree& tree) {
    PrefetchRow(row + kRowsAhead);
    TickTree(dt, tree);
    RowMemory memory;
    // (A script run by the walk may have let go of the tree: only one still there is read.)
    if (const AIBTreeJson* file = tree.resolved.Holds(tree.BehaviorTree) ? tree.resolved.tree : nullptr) {
      const AI::BTGraph::WalkMemory walk = file->graph.Memory();
      memory.resource = reinterpret_cast<std::uintptr_t>(static_cast<const Resource*>(file));
      memory.entity = reinterpret_cast<std::uintptr_t>(walk.entity);
      memory.fields = reinterpret_cast<std::uintptr_t>(walk.fields);
      memory.fieldsEnd = reinterpret_cast<std::uintptr_t>(walk.fieldsEnd);
      memory.span = reinterpret_cast<std::uintptr_t>(walk.span);
      memory.lines = walk.lines;
    }
    m_ThisPass.push_back(memory);
    ++row;
  });
  m_LastPass.swap(m_ThisPass);
}

void AIBTreeSystem::PrefetchRow(std::size_t row) const {
  if (row >= m_LastPass.size()) return;
  const RowMemory& memory = m_LastPass[row];
  if (memory.resource == 0) return;
  // The resource's counts (make_shared puts them just before it: the handle's expiry test reads
  // them), the graph's fields, then the walk's table and nodes. A prefetch reads nothing and
  // never faults: an address gone stale costs nothing.
  constexpr std::uintptr_t kLine = 64;
  constexpr std::uintptr_t kCounts = 16;
  const auto fetch = [](std::uintptr_t at) { __builtin_prefetch(reinterpret_cast<const void*>(at)); };
  fetch(memory.resource - kCounts);
  fetch(memory.entity);
  for (std::uintptr_t at = memory.fields / kLine * kLine; at < memory.fieldsEnd; at += kLine) fetch(at);
  for (u64 lines = memory.lines; lines != 0; lines &= lines - 1) {
    fetch(memory.span + static_cast<std::uintptr_t>(__builtin_ctzll(lines)) * kLine);
  }
}

void AIBTreeSystem::TickTree(f32 dt, AIBTree& tree) {
  if (!tree.bound) return;
  // The tree file is the handle's resource as AIBTreeJson. It is looked up again only when
  // the handle moved to another resource or the one seen last is gone.
  AIBTreeResolved& resolved = tree.resolved;
  if (!resolved.Holds(tree.BehaviorTree)) {
    resolved.seen = tree.BehaviorTree.Get<Resource>();
    resolved.tree = GetAs<AIBTreeJson>(tree.BehaviorTree).get();
  }
  if (resolved.tree == nullptr || !tree.Active) return;
  AI::BTGraph& graph = resolved.tree->graph;
  // A walk of the built-in steps only runs no code that could let go of the tree or its
  // blackboard. One that can run a script (or any node kind's own code) holds both.
  if (graph.WalksOwnStepsOnly()) {
    graph.Tick(dt);
    return;
  }
  const std::shared_ptr<AIBTreeJson> treeFile = GetAs<AIBTreeJson>(tree.BehaviorTree);
  const std::shared_ptr<AIBboardJson> boardFile = GetAs<AIBboardJson>(tree.BlackBoard);
  if (treeFile == nullptr) return;
  treeFile->graph.Tick(dt);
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
