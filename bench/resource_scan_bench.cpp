// Registering a project of 10,000 small assets (100 folders of 100 ".tex" files): the start-up
// registration without ".meta" files (a new GUID and a ".meta" file written per asset), the same
// with every ".meta" file present (each one read and parsed), a rescan of a registered project
// (the folder walk and path look-ups only), and the shutdown of a registered project whose
// ".meta" files are unchanged (each compared, none written). Figures are files per second.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "engine/ResourceTypeTable.h"
#include "resources/ResourceManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kFiles = kFolders * kFilesPerFolder;

// The project folder, made once and entered; removed at exit.
class Project {
public:
  Project() {
    Core::Log::SetEnabled(false);
    m_Folder = fs::temp_directory_path() / ("quor_scan_bench_" + std::to_string(::getpid()));
    fs::remove_all(m_Folder);
    for (int f = 0; f < kFolders; ++f) {
      const fs::path folder = m_Folder / "Assets" / ("Folder" + std::to_string(f));
      fs::create_directories(folder);
      for (int i = 0; i < kFilesPerFolder; ++i)
        std::ofstream(folder / ("Texture" + std::to_string(i) + ".tex"), std::ios::binary) << "tex";
    }
    m_Previous = fs::current_path();
    fs::current_path(m_Folder);
  }
  ~Project() {
    std::error_code ec;
    fs::current_path(m_Previous, ec);
    fs::remove_all(m_Folder, ec);
  }

  // Removes every ".meta" file.
  static void RemoveMetaFiles() {
    for (const auto& entry : fs::recursive_directory_iterator("Assets"))
      if (entry.path().extension() == ".meta") fs::remove(entry.path());
  }

private:
  fs::path m_Folder;
  fs::path m_Previous;
};

Project& TheProject() {
  static Project project;
  return project;
}

std::unique_ptr<ResourceManager> NewManager(Core::Scheduler& scheduler) {
  auto manager = std::make_unique<ResourceManager>(scheduler);
  RegisterResourceTypes(*manager);
  return manager;
}

void RegisterWithoutMeta(benchmark::State& state) {
  TheProject();
  Core::Scheduler scheduler(0);
  for (auto _ : state) {
    state.PauseTiming();
    Project::RemoveMetaFiles();
    std::unique_ptr<ResourceManager> manager = NewManager(scheduler);
    state.ResumeTiming();
    manager->RegisterAssets();
    state.PauseTiming();
    if (manager->resources.size() != static_cast<std::size_t>(kFiles))
      state.SkipWithError("not every file was registered");
    manager.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(RegisterWithoutMeta)->Unit(benchmark::kMillisecond)->UseRealTime();

void RegisterWithMeta(benchmark::State& state) {
  TheProject();
  Core::Scheduler scheduler(0);
  NewManager(scheduler)->RegisterAssets();  // makes sure every ".meta" file exists
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<ResourceManager> manager = NewManager(scheduler);
    state.ResumeTiming();
    manager->RegisterAssets();
    state.PauseTiming();
    if (manager->resources.size() != static_cast<std::size_t>(kFiles))
      state.SkipWithError("not every file was registered");
    manager.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(RegisterWithMeta)->Unit(benchmark::kMillisecond)->UseRealTime();

void RescanRegistered(benchmark::State& state) {
  TheProject();
  Core::Scheduler scheduler(0);
  std::unique_ptr<ResourceManager> manager = NewManager(scheduler);
  manager->RegisterAssets();
  for (auto _ : state) manager->ScanAssets();
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(RescanRegistered)->Unit(benchmark::kMillisecond)->UseRealTime();

void ShutdownWithUnchangedMeta(benchmark::State& state) {
  TheProject();
  Core::Scheduler scheduler(0);
  NewManager(scheduler)->RegisterAssets();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<ResourceManager> manager = NewManager(scheduler);
    manager->RegisterAssets();
    state.ResumeTiming();
    manager->Shutdown();
    state.PauseTiming();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(ShutdownWithUnchangedMeta)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
