// Node ticks per second of the behaviour-tree system: 1,000 entities, each bound to a tree of its
// own file, Root -> Repeater (forever) -> Sequence -> [Conditional 'hp >= 10' -> leaf, leaf], on
// one blackboard; a leaf succeeds at once. Each fixed step the walk of a tree ticks the nodes
// from the Repeater's descent to its next one (eight ticks: Sequence, Conditional, leaf,
// Conditional, Sequence, leaf, Sequence, Repeater).
//   SystemUpdate       AIBTreeSystem::Update over the world (the real thing: query, resources,
//                      the walk with its yield test, the nodes' own ticks); the leaves are a
//                      C++ kind that steps through Decide, as the built-in kinds do
//   SystemUpdateTickLeaf  the same with leaves of a kind that writes Tick (moving next itself,
//                      as the script task does): the walk holds such a node while it runs and
//                      reads its next back through the weak reference
//   RecursiveBaseline  the same trees evaluated by plain recursive calls: per step and tree the
//                      sequence, the condition (split and evaluated as the node does), both
//                      leaves; counted as the same eight ticks
// The goal is SystemUpdate at 0.5x of the baseline's ticks per second or better.
#include <unistd.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ai/AIBTree.h"
#include "ai/AIBTreeJson.h"
#include "ai/AIBTreeSystem.h"
#include "ai/AIResourceTypes.h"
#include "ai/bt/Blackboard.h"
#include "ai/bt/BTNodeArena.h"
#include "ai/bt/BTReflection.h"
#include "ai/bt/Conditions.h"
#include "core/Event.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "engine/ResourceTypeTable.h"
#include "resources/ResourceManager.h"
#include "scene/Hierarchy.h"
#include "scene/PlayEvents.h"
#include "scene/SceneManager.h"
#include "scene/SimulationClock.h"
#include "scene/SceneReflection.h"

namespace {

using namespace Quor::AI;

constexpr int kTrees = 1000;
constexpr int kTicksPerStep = 8;

// A leaf that succeeds at once, stepping through Decide and made in its tree's arena, as the
// built-in kinds are.
class Leaf final : public ITask {
public:
  Leaf() : ITask("Leaf") {}
  int Decide(int, BTMove& move, u64, f32) override { return Up(SUCCESS, move); }
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override { return std::make_shared<Leaf>(); }
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override {
    return BTNodeArena::Make<Leaf>(arena);
  }
};

// The same leaf written as a Tick.
class TickLeaf final : public ITask {
public:
  TickLeaf() : ITask("TickLeaf") {}
  int Tick(int, BTNodeRef& next, u64, f32) override { return Ascend(SUCCESS, next); }
  std::shared_ptr<IBTNode> CloneNew() const override { return std::make_shared<TickLeaf>(); }
};

constexpr const char* kTree = R"({"UID": 6, "Nodes": [
  {"ID": 0, "NAME": "Root", "POSX": 0, "POSY": 0},
  {"ID": 1, "NAME": "Repeater", "POSX": 0, "POSY": 0, "count": 0, "forever": true, "tillfail": false},
  {"ID": 2, "NAME": "Sequence", "POSX": 0, "POSY": 0},
  {"ID": 3, "NAME": "Conditional", "POSX": 0, "POSY": 0, "condition": "hp >= 10"},
  {"ID": 4, "NAME": "Leaf", "POSX": 0, "POSY": 0},
  {"ID": 5, "NAME": "Leaf", "POSX": 0, "POSY": 1}],
  "Links": [{"S": 0, "E": 1}, {"S": 1, "E": 2}, {"S": 2, "E": 3}, {"S": 2, "E": 5}, {"S": 3, "E": 4}]})";
constexpr const char* kBoard = R"({"BBKeys": [{"Name": "speed", "Type": 3, "Value": 1.5},
  {"Name": "alert", "Type": 0, "Value": false}, {"Name": "hp", "Type": 2, "Value": 12}]})";

void WriteFile(const std::string& path, const std::string& text, u64 guid) {
  std::ofstream(path) << text;
  std::ofstream(path + ".meta") << "{\"Version\": 1, \"GUID\": " << guid << ", \"Priority\": 3, \"Dependencies\": []}";
}

// A project folder with the files, a registry, a world of bound trees and the system.
struct TreeWorld {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("quor_bt_bench_" + std::to_string(getpid()));
  std::unique_ptr<ResourceManager> resources;
  std::unique_ptr<Zolt::EcsContext> context;
  SceneManager scenes;  // only its play flags: running
  f32 step = 1.0f / 60.0f;
  std::unique_ptr<Quor::AIBTreeSystem> system;
  std::vector<std::shared_ptr<AIBTreeJson>> files;

  explicit TreeWorld(const std::string& leaf) {
    Quor::RegisterSceneReflection();
    RegisterResourceReflection();
    RegisterAIResourceReflection();
    RegisterBTReflection();
    BTNodeCatalogue::RegisterTaskKind(std::make_shared<Leaf>());
    BTNodeCatalogue::RegisterTaskKind(std::make_shared<TickLeaf>());
    std::string tree = kTree;
    for (std::size_t at = tree.find("\"Leaf\""); at != std::string::npos; at = tree.find("\"Leaf\"", at + 1)) {
      tree.replace(at + 1, 4, leaf);
    }
    std::filesystem::create_directories(folder / "Assets/AI");
    std::filesystem::current_path(folder);
    resources = std::make_unique<ResourceManager>();
    RegisterResourceTypes(*resources);
    ResourceManager::SetActive(resources.get());
    WriteFile("Assets/AI/board.bb", kBoard, 1);
    resources->CreateResource("Assets/AI/board.bb");
    Quor::Hierarchy::InstallWorldHooks();
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    Zolt::World* world = context->ActiveWorld();
    for (int i = 0; i < kTrees; ++i) {
      const std::string path = "Assets/AI/tree" + std::to_string(i) + ".bt";
      WriteFile(path, tree, 100 + i);
      resources->CreateResource(path);
      const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
      Zolt::World::AddComponent<Quor::AIBTree>(world, id);
      Quor::AIBTree* tree = Zolt::World::GetComponent<Quor::AIBTree>(world, id);
      tree->BlackBoard.SetGUID(1);
      tree->BehaviorTree.SetGUID(100 + i);
      files.push_back(tree->BehaviorTree.Get<AIBTreeJson>());
    }
    scenes.paused = false;
    system = std::make_unique<Quor::AIBTreeSystem>(world, Quor::SimulationClock{&scenes, &step});
    system->Init();
    Core::Event::Publish(PlayInit{});
  }
  ~TreeWorld() {
    system->Shutdown();
    system.reset();
    context.reset();
    ResourceManager::SetActive(nullptr);
    resources.reset();
    BTNodeCatalogue::UnregisterTaskKind("Leaf");
    BTNodeCatalogue::UnregisterTaskKind("TickLeaf");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }
};

void RunSystemUpdate(benchmark::State& state, const std::string& leaf) {
  TreeWorld trees(leaf);
  trees.system->Update();  // the first step: Root and the Repeater's first descent
  u64 before = 0;
  for (const auto& file : trees.files) before += file->graph.tickCount;
  for (auto _ : state) trees.system->Update();
  u64 after = 0;
  for (const auto& file : trees.files) after += file->graph.tickCount;
  state.SetItemsProcessed(static_cast<int64_t>(after - before));
  state.counters["ticks_per_tree_step"] =
      static_cast<double>(after - before) / (static_cast<double>(state.iterations()) * kTrees);
}
void BM_SystemUpdate(benchmark::State& state) { RunSystemUpdate(state, "Leaf"); }
BENCHMARK(BM_SystemUpdate)->Unit(benchmark::kMicrosecond);
void BM_SystemUpdateTickLeaf(benchmark::State& state) { RunSystemUpdate(state, "TickLeaf"); }
BENCHMARK(BM_SystemUpdateTickLeaf)->Unit(benchmark::kMicrosecond);

// The same trees as plain data and recursive calls.
struct PlainTree {
  std::shared_ptr<Blackboard> board;
  std::string condition = "hp >= 10";
  ConditionParts parts;
  int leafRuns = 0;
};

bool RunLeaf(PlainTree& tree, int& ticks) {
  ++ticks;
  ++tree.leafRuns;
  return true;
}
bool RunConditional(PlainTree& tree, int& ticks) {
  ++ticks;
  SplitCondition(tree.condition, tree.parts);
  if (!EvaluateCondition(tree.board.get(), tree.parts)) return false;
  const bool result = RunLeaf(tree, ticks);
  ++ticks;  // the conditional again, taking its child's result
  return result;
}
bool RunSequence(PlainTree& tree, int& ticks) {
  ++ticks;
  if (!RunConditional(tree, ticks)) return false;
  ++ticks;  // the sequence again, before its second child
  const bool result = RunLeaf(tree, ticks);
  ++ticks;  // the sequence once more, with its result
  return result;
}

void BM_RecursiveBaseline(benchmark::State& state) {
  auto board = std::make_shared<Blackboard>();
  std::any speed = 1.5f, alert = false, hp = 12;
  board->AddKey("speed", 5, std::move(speed));
  board->AddKey("alert", 5, std::move(alert));
  board->AddKey("hp", 2, std::move(hp));
  std::vector<PlainTree> trees(kTrees);
  for (PlainTree& t : trees) t.board = board;
  int ticks = 0;
  for (auto _ : state) {
    for (PlainTree& t : trees) {
      ++ticks;  // the repeater, repeating
      benchmark::DoNotOptimize(RunSequence(t, ticks));
    }
  }
  benchmark::DoNotOptimize(ticks);
  state.SetItemsProcessed(state.iterations() * kTrees * kTicksPerStep);
}
BENCHMARK(BM_RecursiveBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
