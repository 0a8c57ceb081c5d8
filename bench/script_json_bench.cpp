// A scene save's script values: MonoInstance::WriteJson of 1,000 script slots of ten public
// fields each (the live values read from the C# objects, then written), against the JSON
// archive writing the same document from plain C++ numbers (the cost of the format itself), and
// against the same ten values per slot as bare keyed numbers (a document about a seventh as long).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "core/JsonArchive.h"
#include "scripting/MonoInstance.h"
#include "scripting/MonoWrapper.h"

namespace {

// Three loops each build one JSON array of kSlots objects per iteration, so their items per second
// compare directly. Bench() starts the script runtime and creates the C# objects once, on first
// use; the WriteJson loop serializes them, and the plain baseline uses them only to check, before
// its timing starts, that its own text equals theirs. An empty instance list is the sign that
// start-up failed: the first loop then reports an error, while the two plain loops still run.
constexpr int kSlots = 1000;

// Holds either all kSlots live instances or none, so emptiness is the one test a benchmark needs.
struct SaveBench {
  std::vector<Quor::MonoWrapper::MonoInstance> instances;

  SaveBench() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "quor_script_json_bench";
    fs::create_directories(folder);
    // Without overwrite_existing, copy_file would throw when an earlier run has left its copy in
    // the temporary folder.
    fs::copy_file(QUOR_BENCH_ASSEMBLY, folder / "QuorScripts.dll", fs::copy_options::overwrite_existing);
    fs::current_path(folder);
    if (!Quor::MonoWrapper::StartRuntime()) return;
    Quor::CompileScripts();
    // Sized once up front, so no instance is moved by vector growth after its C# object exists.
    instances.resize(kSlots);
    for (Quor::MonoWrapper::MonoInstance& i : instances) {
      i.className = "SaveBench";
      if (!i.Create()) {
        // One failure also drops the slots already made: SetItemsProcessed counts kSlots per
        // iteration, which a partial list would make wrong.
        instances.clear();
        return;
      }
    }
  }
};

SaveBench& Bench() {
  static SaveBench bench;
  return bench;
}

void BM_WriteJsonOfScriptSlots(benchmark::State& state) {
  SaveBench& bench = Bench();
  if (bench.instances.empty()) {
    state.SkipWithError("the benchmark assembly did not load");
    return;
  }
  for (auto _ : state) {
    // A fresh archive each iteration starts an empty document and puts its construction into the
    // measured time, as the other two loops do.
    Core::JsonArchive archive;
    Core::JsonWriter& w = archive.GetWriter();
    w.StartArray();
    for (Quor::MonoWrapper::MonoInstance& i : bench.instances) {
      w.StartObject();
      i.WriteJson(archive);
      w.EndObject();
    }
    w.EndArray();
    benchmark::DoNotOptimize(archive.GetString().size());
  }
  state.SetItemsProcessed(state.iterations() * kSlots);
}

// The document WriteJson writes, from plain numbers.
void WritePlainDocument(Core::JsonArchive& archive) {
  // Names, types and the switch below run in step on f: f = 4 gives "speed", type 5, value 4.5. A
  // changed field in the C# class has to be followed in all three, in the same order, or the text
  // comparison fails.
  static const char* const kNames[] = {"health", "armor", "level", "score", "speed",
                                       "jump",   "range", "weight", "alive", "spawn"};
  static const int kTypes[] = {3, 3, 3, 3, 5, 5, 5, 6, 0, 8};
  Core::JsonWriter& w = archive.GetWriter();
  w.StartArray();
  for (int s = 0; s < kSlots; ++s) {
    w.StartObject();
    w.Key("monoinstance");
    w.StartObject();
    w.Key("classname");
    w.String("SaveBench");
    w.Key("savedVariables");
    w.StartArray();
    for (int f = 0; f < 10; ++f) {
      w.StartObject();
      w.Key("varname");
      w.String(kNames[f]);
      w.Key("type");
      w.Int(kTypes[f]);
      w.Key("values");
      // The values are wrapped in an array even when there is one, so the last field comes out as
      // an array of three numbers inside this array.
      w.StartArray();
      switch (f) {
        case 0: w.Int(100); break;
        case 1: w.Int(20); break;
        case 2: w.Int(3); break;
        case 3: w.Int(12345); break;
        case 4: w.Double(4.5); break;
        case 5: w.Double(2.25); break;
        case 6: w.Double(30.0); break;
        case 7: w.Double(81.5); break;
        case 8: w.Bool(true); break;
        default: w.StartArray(); w.Double(1.0); w.Double(2.0); w.Double(3.0); w.EndArray(); break;
      }
      w.EndArray();
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    w.EndObject();
  }
  w.EndArray();
}

void BM_SameDocumentFromPlainNumbers(benchmark::State& state) {
  SaveBench& bench = Bench();
  if (!bench.instances.empty()) {  // the baseline writes the very same text
    Core::JsonArchive a;
    Core::JsonArchive b;
    a.GetWriter().StartArray();
    for (Quor::MonoWrapper::MonoInstance& i : bench.instances) {
      a.GetWriter().StartObject();
      i.WriteJson(a);
      a.GetWriter().EndObject();
    }
    a.GetWriter().EndArray();
    WritePlainDocument(b);
    // SkipWithError before the loop makes it run zero iterations, so no return is needed here.
    if (a.GetString() != b.GetString()) state.SkipWithError("the baseline writes another document");
  }
  for (auto _ : state) {
    Core::JsonArchive archive;
    WritePlainDocument(archive);
    benchmark::DoNotOptimize(archive.GetString().size());
  }
  state.SetItemsProcessed(state.iterations() * kSlots);
}

void BM_KeyedNumbersOnly(benchmark::State& state) {
  static const char* const kNames[] = {"health", "armor", "level", "score", "speed",
                                       "jump",   "range", "weight", "alive", "spawn"};
  for (auto _ : state) {
    Core::JsonArchive archive;
    Core::JsonWriter& w = archive.GetWriter();
    w.StartArray();
    for (int s = 0; s < kSlots; ++s) {
      // One flat object per slot, each name used directly as the key; the type numbers and nested
      // objects are left out.
      w.StartObject();
      w.Key(kNames[0]); w.Int(100);
      w.Key(kNames[1]); w.Int(20);
      w.Key(kNames[2]); w.Int(3);
      w.Key(kNames[3]); w.Int(12345);
      w.Key(kNames[4]); w.Double(4.5);
      w.Key(kNames[5]); w.Double(2.25);
      w.Key(kNames[6]); w.Double(30.0);
      w.Key(kNames[7]); w.Double(81.5);
      w.Key(kNames[8]); w.Bool(true);
      w.Key(kNames[9]);
      w.StartArray(); w.Double(1.0); w.Double(2.0); w.Double(3.0); w.EndArray();
      w.EndObject();
    }
    w.EndArray();
    benchmark::DoNotOptimize(archive.GetString().size());
  }
  state.SetItemsProcessed(state.iterations() * kSlots);
}

}  // namespace

BENCHMARK(BM_WriteJsonOfScriptSlots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameDocumentFromPlainNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedNumbersOnly)->Unit(benchmark::kMillisecond);
