// One headless frame of a 500-node graph in the node-graph widget (a title, an input and an
// output pin and two widgets per node, 499 links) beside its baseline: 500 plain ImGui child
// regions at the same places holding the same widgets. The difference is what the widget's own
// work costs (channels, pins, links, hit tests).
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/NodeGraph.h"

namespace fs = std::filesystem;
namespace NG = Quor::Editor::NodeGraph;

namespace {

constexpr int kNodes = 500;

struct Layer {
  Layer() {
    previous = fs::current_path();
    root = fs::temp_directory_path() / "quor_node_graph_bench";
    fs::remove_all(root);
    fs::create_directories(root);
    fs::current_path(root);
    Quor::EditorImGui::Layout().ResetToDefaults();
    Quor::EditorImGui::Init(nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1600.0f, 900.0f);
    io.DeltaTime = 1.0f / 60.0f;
    // As the program's OpenGL 3 back-end says: a draw list may pass 65,536 vertices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  }
  ~Layer() {
    Quor::EditorImGui::Shutdown();
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path previous;
  fs::path root;
};

ImVec2 PlaceOf(int i) { return ImVec2(static_cast<float>((i % 25) * 70), static_cast<float>((i / 25) * 45)); }

void BeginWindow() {
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f), ImGuiCond_Always);
  ImGui::Begin("Graph", nullptr, ImGuiWindowFlags_NoScrollbar);
}

void Widgets(float* value, bool* flag) {
  ImGui::SetNextItemWidth(60.0f);
  ImGui::DragFloat("##v", value);
  ImGui::Checkbox("##b", flag);
}

void BM_NodeGraphFrame(benchmark::State& state) {
  Layer layer;
  std::vector<float> values(kNodes, 1.0f);
  std::vector<char> flags(kNodes, 0);
  for (int i = 0; i < kNodes; ++i) NG::SetNodeGridSpacePos(i, PlaceOf(i));
  for (auto _ : state) {
    ImGui::NewFrame();
    BeginWindow();
    NG::BeginNodeEditor();
    for (int i = 0; i < kNodes; ++i) {
      NG::BeginNode(i);
      NG::BeginNodeTitleBar();
      ImGui::TextUnformatted("Sequence");
      NG::EndNodeTitleBar();
      NG::BeginInputAttribute(i);
      NG::EndInputAttribute();
      bool flag = flags[i] != 0;
      Widgets(&values[i], &flag);
      NG::BeginOutputAttribute(i);
      NG::EndOutputAttribute();
      NG::EndNode();
    }
    for (int i = 1; i < kNodes; ++i) NG::Link(i, (i - 1) / 2, i);
    NG::EndNodeEditor();
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_NodeGraphFrame);

void BM_PlainChildRegions(benchmark::State& state) {
  Layer layer;
  std::vector<float> values(kNodes, 1.0f);
  std::vector<char> flags(kNodes, 0);
  for (auto _ : state) {
    ImGui::NewFrame();
    BeginWindow();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    for (int i = 0; i < kNodes; ++i) {
      const ImVec2 at = PlaceOf(i);
      ImGui::SetCursorScreenPos(ImVec2(origin.x + at.x, origin.y + at.y));
      ImGui::PushID(i);
      ImGui::BeginChild("node", ImVec2(66.0f, 80.0f), true);
      ImGui::TextUnformatted("Sequence");
      bool flag = flags[i] != 0;
      Widgets(&values[i], &flag);
      ImGui::EndChild();
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
}
BENCHMARK(BM_PlainChildRegions);

}  // namespace
