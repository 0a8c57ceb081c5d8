// ScriptingSystem::Update over 10,000 scripted entities (the creation pass, then Update and
// LateUpdate on every slot, while the simulation runs), against a C++ virtual Update and
// LateUpdate over 10,000 objects, and against the runtime's own floor: mono_runtime_invoke of the
// already resolved Update and LateUpdate of the same 10,000 objects, with nothing else around it,
// and the floor of the path the system takes: the same methods' unmanaged entry points.
// Items are entities.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <mono/metadata/object.h>

#include "ecs/EcsContext.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "scene/SceneManager.h"
#include "scene/SceneReflection.h"
#include "scripting/MonoWrapper.h"
#include "scripting/Script.h"
#include "scripting/ScriptingSystem.h"

namespace {

// Every benchmark here makes two full passes over kEntities objects per iteration, all Updates and
// then all LateUpdates, and counts an entity once, so time per item covers both calls. The three
// script benchmarks share the world that Bench() builds on first use and skip with an error unless
// it was finished. The two raw ones gather object and method pairs from that world's Script
// components before timing, which leaves only the calls in their loops. The C++ one needs neither
// the world nor the runtime.
constexpr int kEntities = 10000;

// Members are destroyed in reverse order, so the system goes before the scene manager and the
// context whose world its link points at. Keep it declared after them.
struct SystemBench {
  std::unique_ptr<Zolt::EcsContext> context;
  SceneManager scenes;
  std::unique_ptr<Quor::ScriptingSystem> system;
  bool ready = false;

  SystemBench() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "quor_scripting_system_bench";
    fs::create_directories(folder);
    fs::copy_file(QUOR_BENCH_ASSEMBLY, folder / "QuorScripts.dll", fs::copy_options::overwrite_existing);
    fs::current_path(folder);
    Quor::RegisterSceneReflection();
    Quor::RegisterScriptReflection();
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    Zolt::World* world = context->ActiveWorld();
    Quor::ScriptingLink link;
    link.world = world;
    link.sceneManager = &scenes;
    system = std::make_unique<Quor::ScriptingSystem>(link);
    system->Init();
    // An early return leaves ready false, which is how the benchmarks learn that the set-up
    // stopped part way.
    if (Quor::MonoWrapper::scriptImage == nullptr) return;
    Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
    for (int i = 0; i < kEntities; ++i) {
      const u64 id = base->CreateEntity(0);
      Zolt::World::AddComponent<Quor::Script>(world, id);
      Quor::ScriptBase slot;
      slot.className = slot.Instance.className = "UpdateBench";
      // The C# object is created while the slot is still local; the finished slot is then moved
      // into the entity's component. Each entity gets exactly one slot, which the raw benchmarks
      // rely on when they read Scripts[0].
      if (!slot.Instance.Create()) return;
      Zolt::World::GetComponent<Quor::Script>(world, id)->Scripts.push_back(std::move(slot));
    }
    // The system reaches this scene manager through the link; it is unpaused so that the passes
    // are measured as in a running simulation.
    scenes.paused = false;
    ready = true;
  }
};

SystemBench& Bench() {
  static SystemBench bench;
  return bench;
}

void BM_ScriptingSystemUpdate(benchmark::State& state) {
  SystemBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError("the benchmark assembly did not load");
    return;
  }
  for (auto _ : state) bench.system->Update();
  state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_RawMonoInvoke(benchmark::State& state) {
  SystemBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError("the benchmark assembly did not load");
    return;
  }
  struct Target {
    MonoObject* object;
    MonoMethod* update;
    MonoMethod* lateUpdate;
  };
  std::vector<Target> targets;
  // These are the base class's methods. mono_runtime_invoke does no virtual dispatch of its own,
  // so each is resolved against the object below; otherwise the base version would run instead of
  // the override.
  MonoMethod* update = Quor::MonoWrapper::FindMethod("MonoBehaviour", "Update", "Quor");
  MonoMethod* lateUpdate = Quor::MonoWrapper::FindMethod("MonoBehaviour", "LateUpdate", "Quor");
  Zolt::World* world = bench.context->ActiveWorld();
  using Q = Zolt::Query<Zolt::Components<Quor::Script>>;
  world->entityManager.GetQuery<Q>()->ForEach([&](Quor::Script& script) {
    MonoObject* o = script.Scripts[0].Instance.object;
    targets.push_back({o, mono_object_get_virtual_method(o, update), mono_object_get_virtual_method(o, lateUpdate)});
  });
  for (auto _ : state) {
    for (const Target& t : targets) {
      MonoObject* exception = nullptr;
      // The methods take no arguments, hence the null array. With an exception address given, the
      // runtime stores a thrown exception there instead of treating it as unhandled.
      mono_runtime_invoke(t.update, t.object, nullptr, &exception);
    }
    for (const Target& t : targets) {
      MonoObject* exception = nullptr;
      mono_runtime_invoke(t.lateUpdate, t.object, nullptr, &exception);
    }
  }
  // 10,000 items stand for 20,000 invokes.
  state.SetItemsProcessed(state.iterations() * kEntities);
}

// The floor of the entry-point path: the unmanaged entry points of the same resolved methods,
// called on the same objects, with the thread held in the runtime's managed state for the whole
// pass as the system's passes hold it (range 1), or switched in and out around every call (0).
void BM_RawEntryCall(benchmark::State& state) {
  SystemBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError("the benchmark assembly did not load");
    return;
  }
  using Entry = void (*)(MonoObject*, MonoObject**);
  // An entry point takes the object first and the place for an exception last. The cast from the
  // runtime's untyped pointer is unchecked, so Entry has to match the C# signature by hand.
  struct Target {
    MonoObject* object;
    Entry update;
    Entry lateUpdate;
  };
  std::vector<Target> targets;
  MonoMethod* update = Quor::MonoWrapper::FindMethod("MonoBehaviour", "Update", "Quor");
  MonoMethod* lateUpdate = Quor::MonoWrapper::FindMethod("MonoBehaviour", "LateUpdate", "Quor");
  Zolt::World* world = bench.context->ActiveWorld();
  using Q = Zolt::Query<Zolt::Components<Quor::Script>>;
  world->entityManager.GetQuery<Q>()->ForEach([&](Quor::Script& script) {
    MonoObject* o = script.Scripts[0].Instance.object;
    // An entry point belongs to one concrete method, so the override is resolved before its entry
    // point is asked for.
    targets.push_back({o, reinterpret_cast<Entry>(mono_method_get_unmanaged_thunk(mono_object_get_virtual_method(o, update))),
                       reinterpret_cast<Entry>(mono_method_get_unmanaged_thunk(mono_object_get_virtual_method(o, lateUpdate)))});
  });
  const bool held = state.range(0) != 0;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      // Filled only when held is set, and destroyed at the end of each pass, so an iteration
      // enters the managed state twice with range 1, against 20,000 times with range 0.
      std::optional<Quor::MonoWrapper::ManagedRegion> region;
      if (held) region.emplace();
      for (const Target& t : targets) {
        MonoObject* exception = nullptr;
        (pass == 0 ? t.update : t.lateUpdate)(t.object, &exception);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

struct Behaviour {
  virtual ~Behaviour() = default;
  virtual void Update() = 0;
  virtual void LateUpdate() = 0;
};
// LateUpdate undoes Update, so frames goes 0, 1, 0 in each iteration and cannot overflow however
// long the benchmark runs.
struct Counter final : Behaviour {
  int frames = 0;
  void Update() override { ++frames; }
  void LateUpdate() override { --frames; }
};

void BM_CppVirtualUpdate(benchmark::State& state) {
  std::vector<std::unique_ptr<Behaviour>> objects;
  // Each object has its own heap allocation and is called through the base pointer.
  for (int i = 0; i < kEntities; ++i) objects.push_back(std::make_unique<Counter>());
  for (auto _ : state) {
    for (auto& o : objects) o->Update();
    for (auto& o : objects) o->LateUpdate();
    // Makes the counters' memory count as observed; without it the compiler could drop work whose
    // net effect is zero.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

}  // namespace

BENCHMARK(BM_ScriptingSystemUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawMonoInvoke)->Unit(benchmark::kMillisecond);
// Gives two result rows, 0 for a switch around every call and 1 for one region per pass; their
// difference is the cost of switching.
BENCHMARK(BM_RawEntryCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Shown in microseconds, unlike the rows above, so convert before comparing times.
BENCHMARK(BM_CppVirtualUpdate)->Unit(benchmark::kMicrosecond);
