// One headless editor frame (the ImGui layer without back-ends: the dock layout, the menu bar,
// the twelve windows of the window table, the render into ImGui's draw lists, the shortcuts)
// beside its baseline: the open ones of the same twelve windows as plain ImGui windows (each
// begun and drawn, none hidden behind a tab) with the same contents and a main menu bar, in a plain ImGui frame. The difference is what the editor's own frame work
// costs (placement, tab strips, splitters, the window base, the "Open..." list check).
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/EditorSystem.h"

namespace fs = std::filesystem;

namespace {

// A temporary working folder, so "imgui.ini" of the run stays out of the tree.
struct WorkFolder {
  WorkFolder() {
    previous = fs::current_path();
    root = fs::temp_directory_path() / "quor_editor_frame_bench";
    fs::remove_all(root);
    fs::create_directories(root);
    fs::current_path(root);
  }
  ~WorkFolder() {
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path previous;
  fs::path root;
};

void BM_EditorFrame(benchmark::State& state) {
  WorkFolder folder;
  Quor::EditorImGui::Layout().ResetToDefaults();
  Quor::EditorSystem editor;
  editor.Init();
  ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 900.0f);
  for (auto _ : state) {
    editor.DrawFrame();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  editor.Shutdown();
}
BENCHMARK(BM_EditorFrame);

void BM_PlainImGuiFrame(benchmark::State& state) {
  WorkFolder folder;
  Quor::EditorImGui::Layout().ResetToDefaults();
  Quor::EditorSystem editor;  // for the titles and contents of the same windows
  editor.Init();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1600.0f, 900.0f);
  io.DeltaTime = 1.0f / 60.0f;
  const char* menus[] = {"Scene", "Edit", "Editor", "Help"};
  for (auto _ : state) {
    ImGui::NewFrame();
    if (ImGui::BeginMainMenuBar()) {
      for (const char* menu : menus) {
        if (ImGui::BeginMenu(menu)) ImGui::EndMenu();
      }
      ImGui::EndMainMenuBar();
    }
    int slot = 0;
    for (const auto& window : editor.Windows()) {
      if (slot++ == 11) break;  // the overlay shows nothing without a pop-up
      if (!window->open) continue;
      ImGui::SetNextWindowPos(ImVec2(20.0f * static_cast<float>(slot), 30.0f), ImGuiCond_Always);
      ImGui::SetNextWindowSize(ImVec2(300.0f, 300.0f), ImGuiCond_Always);
      if (ImGui::Begin(window->Name(), nullptr, window->flags)) window->Draw();
      ImGui::End();
    }
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  editor.Shutdown();
}
BENCHMARK(BM_PlainImGuiFrame);

}  // namespace
