// The parenting walk over 10,000 entities in hierarchies of depth 1 (roots with nine children),
// 4 (binary trees of 31 entities) and 16 (chains of 17), with 0 %, 1 % or 100 % of the roots
// moved before each frame's walk, as the engine's frame does: the roots' setters mark them, then
// ParentingSystem::Update passes their world matrices down. "ns_per_entity" is the frame's time
// divided by the entities of the world (printed with an SI suffix: 25n is 25 ns per entity):
// the 0 % rows are the cost of unchanged hierarchies (one flag per entity, read column by
// column), the 100 % rows that of refreshing every child's parent matrix and world pose.
// NO_WORKERS=1 in the environment keeps the scheduler's workers stopped (the walk then runs on
// the calling thread alone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "ecs/EcsContext.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/ParentingSystem.h"
#include "scene/Transform.h"

namespace {

constexpr u32 kEntities = 10000;

// A world of hierarchies of one shape.
struct Forest {
  Forest(u32 depth, u32 fanout) {
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    world = context->ActiveWorld();
    u32 perTree = 1;
    for (u32 level = 0, width = 1; level < depth; ++level) perTree += (width *= fanout);
    for (u32 made = 0; made + perTree <= kEntities; made += perTree) {
      const u64 root = Create();
      roots.push_back(root);
      std::vector<u64> level{root};
      for (u32 d = 0; d < depth; ++d) {
        std::vector<u64> below;
        for (const u64 p : level) {
          for (u32 k = 0; k < fanout; ++k) {
            const u64 c = Create();
            Zolt::World::GetComponent<Quor::Transform>(world, c)->SetLocalPosition(
                {1.0f, 0.0f, 0.0f});
            Quor::Hierarchy::SetParent(*world, p, c);
            below.push_back(c);
          }
        }
        level.swap(below);
      }
    }
    entities = static_cast<u32>(roots.size()) * perTree;
    system = std::make_unique<Quor::ParentingSystem>(world);
    system->Update();  // every hierarchy placed and clean
  }

  u64 Create() {
    const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
    Zolt::World::AddComponent<Quor::Transform>(world, id);
    return id;
  }

  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  std::vector<u64> roots;
  u32 entities = 0;
  std::unique_ptr<Quor::ParentingSystem> system;
};

void StartWorkersOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  Core::Log::SetEnabled(false);
  Core::Scheduler& s = Core::Scheduler::GetInstance();
  if (std::getenv("NO_WORKERS") == nullptr)
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
}

// Args: depth, percent of roots moved per frame.
void BM_ParentingWalk(benchmark::State& state) {
  StartWorkersOnce();
  const u32 depth = static_cast<u32>(state.range(0));
  const u32 fanout = depth == 1 ? 9 : (depth == 4 ? 2 : 1);
  Forest forest(depth, fanout);
  const std::size_t moved = forest.roots.size() * static_cast<std::size_t>(state.range(1)) / 100;
  std::size_t next = 0;
  float x = 0.0f;
  for (auto _ : state) {
    for (std::size_t i = 0; i < moved; ++i) {
      const u64 root = forest.roots[next];
      next = (next + 1) % forest.roots.size();
      Zolt::World::GetComponent<Quor::Transform>(forest.world, root)->SetPosition({x, 0.0f, 0.0f});
    }
    x += 1.0f;
    forest.system->Update();
  }
  state.counters["entities"] = forest.entities;
  state.counters["roots_moved"] = static_cast<double>(moved);
  state.counters["ns_per_entity"] = benchmark::Counter(
      forest.entities, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParentingWalk)
    ->ArgNames({"depth", "moved%"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 100})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({4, 100})
    ->Args({16, 0})
    ->Args({16, 1})
    ->Args({16, 100})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
