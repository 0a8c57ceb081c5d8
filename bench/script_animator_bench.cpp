// The Animator calls from C#: SetFloat and GetFloat of one parameter by name (the string
// conversion, the entity look-up and the map search of every call) on an animator holding ten
// parameters, against the same number of bare float-to-float internal calls registered straight
// with mono_add_internal_call. Items are calls.
#include <benchmark/benchmark.h>
#include <mono/metadata/loader.h>

#include <filesystem>
#include <memory>
#include <string>

#include "animation/Animator.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "engine/Engine.h"
#include "scripting/MonoWrapper.h"
#include "scripting/ScriptingLink.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/InternalCalls.h"

namespace {

constexpr int kLoops = 1000;

float Twice(float x) { return x + x; }

// The runtime with the benchmark assembly, a world holding one animated entity, and the link.
struct AnimatorBench {
  std::unique_ptr<Zolt::EcsContext> context;
  u64 entity = 0;
  MonoMethod* setGet = nullptr;
  MonoMethod* bare = nullptr;

  AnimatorBench() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "quor_script_animator_bench";
    fs::create_directories(folder);
    fs::copy_file(QUOR_BENCH_ASSEMBLY, folder / "QuorScripts.dll", fs::copy_options::overwrite_existing);
    fs::current_path(folder);
    if (!Quor::MonoWrapper::StartRuntime()) return;
    InstallScriptCalls();
    Quor::RegisterInternalCalls();
    mono_add_internal_call("QuorBench.AnimatorCalls::Bare", reinterpret_cast<const void*>(&Twice));
    Quor::CompileScripts();

    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    Zolt::World* world = context->ActiveWorld();
    entity = world->entityManager.GetBaseArchetype()->CreateEntity(0);
    Zolt::World::AddComponent<Quor::Animator>(world, entity);
    Quor::Animator* animator = Zolt::World::GetComponent<Quor::Animator>(world, entity);
    animator->started = true;
    const char* names[] = {"Aim", "Blend", "Crouch", "Fall", "Grounded", "Jump", "Lean", "Speed", "Turn", "Wave"};
    for (const char* name : names) animator->parameters[name].Type = ParameterType::Float;
    Quor::ScriptingLink link;
    link.world = world;
    Quor::SetScriptLink(link);

    MonoClass* calls = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorBench", "AnimatorCalls");
    if (calls == nullptr) return;
    setGet = mono_class_get_method_from_name(calls, "LoopSetGetFloat", 2);
    bare = mono_class_get_method_from_name(calls, "LoopBare", 1);
  }
};

AnimatorBench& Bench() {
  static AnimatorBench bench;
  return bench;
}

void BM_AnimatorSetGetFloat(benchmark::State& state) {
  AnimatorBench& bench = Bench();
  if (bench.setGet == nullptr) {
    state.SkipWithError("the benchmark assembly did not load");
    return;
  }
  int n = kLoops;
  void* args[2] = {&bench.entity, &n};
  for (auto _ : state) benchmark::DoNotOptimize(Quor::MonoWrapper::Invoke(bench.setGet, nullptr, args));
  state.SetItemsProcessed(state.iterations() * kLoops * 2);
}

void BM_BareInternalCall(benchmark::State& state) {
  AnimatorBench& bench = Bench();
  if (bench.bare == nullptr) {
    state.SkipWithError("the benchmark assembly did not load");
    return;
  }
  int n = kLoops * 2;
  void* args[1] = {&n};
  for (auto _ : state) benchmark::DoNotOptimize(Quor::MonoWrapper::Invoke(bench.bare, nullptr, args));
  state.SetItemsProcessed(state.iterations() * kLoops * 2);
}

}  // namespace

BENCHMARK(BM_AnimatorSetGetFloat);
BENCHMARK(BM_BareInternalCall);
