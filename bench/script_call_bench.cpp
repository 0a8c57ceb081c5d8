// An internal call round trip: a C# loop calling a float-to-float native function through the
// engine's guarded registration (AddInternalCall<Fn>), against the same function registered
// bare with mono_add_internal_call, and a C++ virtual call loop for scale. Items are calls.
#include <benchmark/benchmark.h>
#include <mono/metadata/loader.h>

#include <filesystem>
#include <memory>

#include "scripting/MonoWrapper.h"
#include "scripting/api/InternalCalls.h"

namespace {

constexpr int kCallsPerLoop = 1000;

float Twice(float x) { return x + x; }

// The runtime with the benchmark assembly loaded, from a temporary working folder.
struct ScriptBench {
  MonoMethod* guarded = nullptr;
  MonoMethod* bare = nullptr;

  ScriptBench() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "quor_script_call_bench";
    fs::create_directories(folder);
    fs::copy_file(QUOR_BENCH_ASSEMBLY, folder / "QuorScripts.dll", fs::copy_options::overwrite_existing);
    fs::current_path(folder);
    if (!Quor::MonoWrapper::StartRuntime()) return;
    Quor::AddInternalCall<&Twice>("Guarded", "Calls", "QuorBench");
    mono_add_internal_call("QuorBench.Calls::Bare", reinterpret_cast<const void*>(&Twice));
    Quor::CompileScripts();
    MonoClass* calls = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorBench", "Calls");
    if (calls == nullptr) return;
    guarded = mono_class_get_method_from_name(calls, "LoopGuarded", 1);
    bare = mono_class_get_method_from_name(calls, "LoopBare", 1);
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
BENCHMARK(BM_CppVirtualCall);
