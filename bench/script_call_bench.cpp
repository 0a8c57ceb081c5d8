// An internal call round trip: a C# loop calling a float-to-float native function through the
// engine's guarded registration (AddInternalCall<Fn>), against the same function registered
// bare with mono_add_internal_call, and a C++ virtual call loop for scale. Then the engine's own
// Transform calls: a C# loop setting and getting an entity's position through the wrapper
// (the id resolved through the entity table, the Vector3 read or made by its cached fields),
// beside the same set and get made natively. Items are calls.
#include <benchmark/benchmark.h>
#include <mono/metadata/loader.h>

#include <filesystem>
#include <memory>

#include "ecs/EcsContext.h"
#include "ecs/World.h"
#include "engine/Engine.h"
#include "scene/Hierarchy.h"
#include "scene/SceneReflection.h"
#include "scene/Transform.h"
#include "scripting/MonoWrapper.h"
#include "scripting/Script.h"
#include "scripting/ScriptingLink.h"
#include "scripting/api/InternalCalls.h"

namespace {

constexpr int kCallsPerLoop = 1000;

float Twice(float x) { return x + x; }

// The runtime with the benchmark assembly loaded, from a temporary working folder, and a world
// holding one entity with a Transform, which the scripting link points at.
struct ScriptBench {
  MonoMethod* guarded = nullptr;
  MonoMethod* bare = nullptr;
  MonoMethod* setPosition = nullptr;
  MonoMethod* getPosition = nullptr;
  std::unique_ptr<Zolt::EcsContext> context;
  u64 entity = 0;

  ScriptBench() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "quor_script_call_bench";
    fs::create_directories(folder);
    fs::copy_file(QUOR_BENCH_ASSEMBLY, folder / "QuorScripts.dll", fs::copy_options::overwrite_existing);
    fs::current_path(folder);
    if (!Quor::MonoWrapper::StartRuntime()) return;
    InstallScriptCalls();
    Quor::RegisterInternalCalls();
    Quor::AddInternalCall<&Twice>("Guarded", "Calls", "QuorBench");
    mono_add_internal_call("QuorBench.Calls::Bare", reinterpret_cast<const void*>(&Twice));
    Quor::CompileScripts();
    MonoClass* calls = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorBench", "Calls");
    if (calls == nullptr) return;
    guarded = mono_class_get_method_from_name(calls, "LoopGuarded", 1);
    bare = mono_class_get_method_from_name(calls, "LoopBare", 1);
    setPosition = mono_class_get_method_from_name(calls, "LoopSetPosition", 2);
    getPosition = mono_class_get_method_from_name(calls, "LoopGetPosition", 2);

    Quor::RegisterSceneReflection();
    Quor::RegisterScriptReflection();
    Quor::Hierarchy::InstallWorldHooks();
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    Zolt::World* world = context->ActiveWorld();
    Quor::ScriptingLink link;
    link.world = world;
    Quor::SetScriptLink(link);
    if (Zolt::Archetype* base = world->entityManager.GetBaseArchetype()) {
      entity = base->CreateEntity(0);
      Zolt::World::AddComponent<Quor::Transform>(world, entity);
    }
  }
};

ScriptBench& Bench() {
  static ScriptBench bench;
  return bench;
}

void RunLoop(benchmark::State& state, MonoMethod* loop) {
  if (loop == nullptr) {
    state.SkipWithError("the benchmark assembly did not load");
    return;
  }
  int n = kCallsPerLoop;
  void* args[1] = {&n};
  for (auto _ : state) benchmark::DoNotOptimize(Quor::MonoWrapper::Invoke(loop, nullptr, args));
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_InternalCallGuarded(benchmark::State& state) { RunLoop(state, Bench().guarded); }
void BM_InternalCallBare(benchmark::State& state) { RunLoop(state, Bench().bare); }

void RunEntityLoop(benchmark::State& state, MonoMethod* loop) {
  ScriptBench& bench = Bench();
  if (loop == nullptr || bench.entity == 0) {
    state.SkipWithError("the benchmark assembly or the world did not load");
    return;
  }
  u64 id = bench.entity;
  int n = kCallsPerLoop;
  void* args[2] = {&id, &n};
  for (auto _ : state) benchmark::DoNotOptimize(Quor::MonoWrapper::Invoke(loop, nullptr, args));
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_TransformSetPositionFromScript(benchmark::State& state) { RunEntityLoop(state, Bench().setPosition); }
void BM_TransformGetPositionFromScript(benchmark::State& state) { RunEntityLoop(state, Bench().getPosition); }

// The same set and get made natively: the component looked up by id each time, as a call does.
void BM_TransformSetPositionNative(benchmark::State& state) {
  ScriptBench& bench = Bench();
  Zolt::World* world = bench.context != nullptr ? bench.context->ActiveWorld() : nullptr;
  if (world == nullptr || bench.entity == 0) {
    state.SkipWithError("the world did not load");
    return;
  }
  const Core::Math::Vec3 v{1.0f, 2.0f, 3.0f};
  for (auto _ : state) {
    for (int i = 0; i < kCallsPerLoop; ++i) {
      Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(world, bench.entity);
      t->SetPosition(v);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_TransformGetPositionNative(benchmark::State& state) {
  ScriptBench& bench = Bench();
  Zolt::World* world = bench.context != nullptr ? bench.context->ActiveWorld() : nullptr;
  if (world == nullptr || bench.entity == 0) {
    state.SkipWithError("the world did not load");
    return;
  }
  for (auto _ : state) {
    f32 s = 0.0f;
    for (int i = 0; i < kCallsPerLoop; ++i) {
      const Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(world, bench.entity);
      s += t->Position.x;
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

struct Doubler {
  virtual ~Doubler() = default;
  virtual float Apply(float x) const = 0;
};
struct PlainDoubler final : Doubler {
  float Apply(float x) const override { return x + x; }
};

void BM_CppVirtualCall(benchmark::State& state) {
  std::unique_ptr<Doubler> d = std::make_unique<PlainDoubler>();
  Doubler* volatile target = d.get();
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kCallsPerLoop; ++i) s += target->Apply(1.0f);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

}  // namespace

BENCHMARK(BM_InternalCallGuarded);
BENCHMARK(BM_InternalCallBare);
BENCHMARK(BM_TransformSetPositionFromScript);
BENCHMARK(BM_TransformGetPositionFromScript);
BENCHMARK(BM_TransformSetPositionNative);
BENCHMARK(BM_TransformGetPositionNative);
BENCHMARK(BM_CppVirtualCall);
