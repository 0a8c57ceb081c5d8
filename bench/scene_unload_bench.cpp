// Unloading the entities of a scene: a sub-scene of N entities (3,000, 10,000 and 30,000) filed
// by the scene manager, as flat roots, as one root with N - 1 children, or as chains of 100, then
// taken away either by a scene switch (the scene manager's end-of-frame step: the scene and its
// sub-scene unload, the queued entities are destroyed, the scene loads again) or by destroying
// every root while the scene stays (as the editor deletes a selection), which makes each
// destroyed entity leave its sub-scene's list. "ns_per_entity" is the time divided by N, so a
// linear cost gives the same figure for every N. Every second entity carries Zolt::Static, so the
// entities spread over several archetypes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "ecs/EcsContext.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "engine/Engine.h"
#include "engine/ResourceTypeTable.h"
#include "resources/ResourceManager.h"
#include "scene/Hierarchy.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"

namespace fs = std::filesystem;

namespace {

enum Shape : int { kFlat = 0, kWide = 1, kChains = 2 };

constexpr u32 kChainLength = 100;

// A project folder with one scene and its sub-scene, current in a scene manager.
struct Project {
  Project() {
    Core::Log::SetEnabled(false);
    RegisterEngineReflection();
    root = fs::temp_directory_path() / ("quor_scene_unload_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Assets/Scenes");
    previous = fs::current_path();
    fs::current_path(root);

    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    Quor::Hierarchy::InstallWorldHooks();
    world = context->ActiveWorld();
    resources = std::make_unique<ResourceManager>(scheduler);
    ResourceManager::SetActive(resources.get());
    RegisterResourceTypes(*resources);
    scenes = std::make_unique<SceneManager>(SceneContext{world, resources.get(), &shown, &shown, &timeScale});
    scenes->Init(0);
    scene = scenes->CreateScene("Level");
    scenes->pendingScene = scene;  // the new scene becomes current at the end of a frame
    scenes->ProcessSceneChange();
  }
  ~Project() {
    scenes->Shutdown();
    scenes.reset();
    ResourceManager::SetActive(nullptr);
    resources.reset();
    context.reset();
    fs::current_path(previous);
    fs::remove_all(root);
  }

  // N entities with a Transform in the given shape, filed into the active sub-scene; the roots.
  std::vector<u64> Fill(u32 count, Shape shape) {
    std::vector<u64> roots;
    u64 parent = 0;
    for (u32 i = 0; i < count; ++i) {
      const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
      Zolt::World::AddComponent<Quor::Transform>(world, id);
      // Every second entity is static, so no archetype holds more than half of them (an
      // archetype holds at most 16,384 rows).
      if (i % 2 == 1) Zolt::World::AddComponent<Zolt::Static>(world, id);
      const bool isRoot = shape == kFlat || (shape == kWide && i == 0) || (shape == kChains && i % kChainLength == 0);
      if (isRoot) {
        roots.push_back(id);
      } else {
        Quor::Hierarchy::SetParent(*world, shape == kWide ? roots.front() : parent, id);
      }
      parent = id;
    }
    return roots;
  }

  Core::Scheduler scheduler{1};
  fs::path root;
  fs::path previous;
  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  std::unique_ptr<ResourceManager> resources;
  std::unique_ptr<SceneManager> scenes;
  bool shown = false;
  f32 timeScale = 1.0f;
  u64 scene = 0;
};

void BM_SceneSwitch(benchmark::State& state) {
  Project project;
  const u32 count = static_cast<u32>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<u64> roots = project.Fill(count, static_cast<Shape>(state.range(1)));
    state.ResumeTiming();
    project.scenes->pendingScene = project.scene;  // reload the scene: every entity goes
    project.scenes->ProcessSceneChange();
    state.PauseTiming();
    for (const u64 id : roots) {
      if (project.world->entityManager.EntityExists(id)) state.SkipWithError("an entity was left behind");
    }
    state.ResumeTiming();
  }
  state.counters["ns_per_entity"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DestroyEveryRoot(benchmark::State& state) {
  Project project;
  const u32 count = static_cast<u32>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<u64> roots = project.Fill(count, static_cast<Shape>(state.range(1)));
    state.ResumeTiming();
    for (const u64 id : roots) project.world->entityManager.DestroyEntity(id);
    project.world->entityManager.FlushDestroyedEntities();
  }
  state.counters["ns_per_entity"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"entities", "shape"});
  for (const int shape : {kFlat, kWide, kChains}) {
    for (const int count : {3000, 10000, 30000}) b->Args({count, shape});
  }
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_SceneSwitch)->Name("SceneSwitch")->Apply(Cases);
BENCHMARK(BM_DestroyEveryRoot)->Name("DestroyEveryRoot")->Apply(Cases);

}  // namespace
