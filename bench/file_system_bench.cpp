// The asset browser's costs beside their baselines, headless (the ImGui layer without back-ends):
// - one frame of the "FileSystem" window showing a folder of 2,000 files against the same frame
//   with 2,000 plain ImGui buttons of the same size and flow in the same child regions;
// - a rebuild of the entry tree over 10,000 files in 100 folders (no registry linked: the walk
//   and the entries) against a bare recursive walk of the same tree.
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "core/FileUtils.h"
#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/ImFileSystem.h"

namespace fs = std::filesystem;

namespace {

// A temporary project folder holding `folders` folders of `files` files each under "Assets".
struct Project {
  Project(int folders, int files) {
    previous = fs::current_path();
    root = fs::temp_directory_path() / "quor_file_system_bench";
    fs::remove_all(root);
    fs::create_directories(root);
    fs::current_path(root);
    for (int f = 0; f < folders; ++f) {
      const std::string folder = "Assets/Folder" + std::to_string(f);
      fs::create_directories(folder);
      for (int i = 0; i < files; ++i) std::ofstream(folder + "/File" + std::to_string(i) + ".txt") << "x";
    }
  }
  ~Project() {
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path previous;
  fs::path root;
};

// The headless layer with a display, for the duration of a benchmark.
struct Layer {
  Layer() {
    Quor::EditorImGui::Layout().ResetToDefaults();
    Quor::EditorImGui::Init(nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1600.0f, 900.0f);
    io.DeltaTime = 1.0f / 60.0f;
  }
  ~Layer() { Quor::EditorImGui::Shutdown(); }
};

void BeginWindow() {
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(1600.0f, 300.0f), ImGuiCond_Always);
  ImGui::Begin("FileSystem", nullptr, ImGuiWindowFlags_NoScrollbar);
}

void BM_FileSystemContentPane(benchmark::State& state) {
  Project project(1, 2000);
  Layer layer;
  Quor::Editor::ImFileSystem browser(nullptr);
  browser.currentFolder = "Assets/Folder0";
  for (auto _ : state) {
    ImGui::NewFrame();
    BeginWindow();
    browser.Draw();
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_FileSystemContentPane);

void BM_PlainButtons(benchmark::State& state) {
  Project project(1, 2000);
  Layer layer;
  std::vector<std::string> labels;
  for (int i = 0; i < 2000; ++i) labels.push_back("File" + std::to_string(i) + ".txt");
  for (auto _ : state) {
    ImGui::NewFrame();
    BeginWindow();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::BeginChild("Folders", ImVec2(width * 0.25f, 0.0f), false);
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("Content", ImVec2(width * 0.5f, 0.0f), false);
    for (const std::string& label : labels) {
      ImGui::Button(label.c_str(), ImVec2(200.0f, 20.0f));
      const float next = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + 200.0f;
      if (next < ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
    }
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("Preview", ImVec2(width * 0.24f, 0.0f), false);
    ImGui::EndChild();
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_PlainButtons);

void BM_FileSystemRebuild(benchmark::State& state) {
  Project project(100, 100);
  Quor::Editor::ImFileSystem browser(nullptr);
  for (auto _ : state) {
    browser.RebuildTree();
    benchmark::DoNotOptimize(browser.entries.size());
  }
}
BENCHMARK(BM_FileSystemRebuild)->Unit(benchmark::kMillisecond);

void BM_BareWalk(benchmark::State& state) {
  Project project(100, 100);
  for (auto _ : state) {
    std::size_t count = 0;
    Core::ForEachFileRecursive("Assets", [&count](const fs::path&) { ++count; });
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

}  // namespace
