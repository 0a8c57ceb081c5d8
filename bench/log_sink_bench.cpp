// A log call on "APP" with the log window's sink as its only sink, against spdlog's null sink
// (which formats nothing), from 4 threads and from one. The window's sink formats every message
// with "%+" and CR LF under its mutex and keeps its text bounded (never drawn here, so it trims
// itself, as it does while the editor is hidden).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "core/Log.h"
#include "editor/ImOutput.h"

namespace {

// Gives "APP" the one sink `sink` for the benchmark (thread 0, before the others start).
void UseOnly(const spdlog::sink_ptr& sink) {
  auto& sinks = Core::Log::App()->sinks();
  sinks.clear();
  sinks.push_back(sink);
  Core::Log::App()->set_level(spdlog::level::trace);
}

void LogLines(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) Core::Log::App()->info("frame {} loaded \"{}\" in {:.3f} ms", ++n, "Assets/Models/Crate.model", 1.25);
  state.SetItemsProcessed(state.iterations());
}

void BM_LogToNullSink(benchmark::State& state) {
  if (state.thread_index() == 0) UseOnly(std::make_shared<spdlog::sinks::null_sink_mt>());
  LogLines(state);
}

void BM_LogToWindowSink(benchmark::State& state) {
  if (state.thread_index() == 0) {
    static auto* window = new Quor::Editor::ImOutput(nullptr);  // attaches the sink; never drawn, kept to the end
    (void)window;
    UseOnly(Quor::Editor::ImOutput::Sink());
  }
  LogLines(state);
}

BENCHMARK(BM_LogToNullSink)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LogToWindowSink)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
