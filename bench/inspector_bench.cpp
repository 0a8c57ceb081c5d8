// One inspector-like frame: ten component-sized reflected values (eight float and vector
// properties each) and a list of 100 three-float elements, each copied into a working value and
// drawn by DrawProperty, as the component drawers do every frame; beside it the baseline, the same
// values drawn with plain ImGui widgets in the same two-column rows. Headless ImGui (no back-ends),
// a frame rendered into ImGui's draw lists.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <rttr/registration>

#include "core/Math.h"
#include "core/Reflection.h"
#include "editor/EditorImGui.h"
#include "editor/PropertyDrawer.h"
#include "editor/Widgets.h"

namespace fs = std::filesystem;

namespace {

using Core::Math::Vec3;

// Four floats, three vectors and a bool. Register and the rows in BM_PlainWidgetsFrame list the
// same eight members, so a member added here has to be added in both places or the two benchmarks
// draw different content.
struct BenchComponent {
  float a = 1.0f, b = 2.0f, c = 3.0f, d = 4.0f;
  Vec3 p{1.0f, 2.0f, 3.0f}, q{4.0f, 5.0f, 6.0f}, r{7.0f, 8.0f, 9.0f};
  bool on = true;
};

struct BenchList {
  std::vector<Vec3> points = std::vector<Vec3>(100, Vec3{1.0f, 2.0f, 3.0f});
};

// Both benchmarks call this, and call_once keeps the types from being registered twice in one
// process.
void Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    Core::RegisterCoreReflection();
    registration::class_<BenchComponent>("BenchComponent")
        .property("a", &BenchComponent::a)
        .property("b", &BenchComponent::b)
        .property("c", &BenchComponent::c)
        .property("d", &BenchComponent::d)
        .property("p", &BenchComponent::p)
        .property("q", &BenchComponent::q)
        .property("r", &BenchComponent::r)
        .property("on", &BenchComponent::on);
    registration::class_<BenchList>("BenchList").property("points", &BenchList::points);
  });
}

// Owns the ImGui set-up for one benchmark, run from a temporary working directory. Begin and End
// must be called in pairs, once per frame.
struct Headless {
  Headless() {
    previous = fs::current_path();
    root = fs::temp_directory_path() / "quor_inspector_bench";
    fs::remove_all(root);
    fs::create_directories(root);
    fs::current_path(root);
    Quor::EditorImGui::Init(nullptr);
    ImGuiIO& io = ImGui::GetIO();
    // With no platform back-end to fill them in, the display size and time step are set by hand.
    // ImGui needs both before NewFrame.
    io.DisplaySize = ImVec2(1600.0f, 900.0f);
    io.DeltaTime = 1.0f / 60.0f;
  }
  ~Headless() {
    // ImGui is shut down while the temporary folder is still the current one. The folder is then
    // left and removed without throwing.
    Quor::EditorImGui::Shutdown();
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(root, error);
  }
  void Begin() {
    ImGui::NewFrame();
    // Position and size are forced every frame, so both benchmarks lay out and clip their rows in
    // the same 400 by 900 area.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(400.0f, 900.0f));
    ImGui::Begin("Inspector");
  }
  void End() {
    ImGui::End();
    // Render closes the frame and builds the draw data, so that work is part of the timing. No
    // back-end then draws it.
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
  fs::path previous;
  fs::path root;
};

void BM_InspectorFrame(benchmark::State& state) {
  Register();
  Headless imgui;
  std::vector<BenchComponent> components(10);
  BenchList list;
  for (auto _ : state) {
    imgui.Begin();
    bool activated = false;
    bool committed = false;
    for (std::size_t i = 0; i < components.size(); ++i) {
      // All ten headers share the label "Component", so the index on the ID stack is what keeps
      // their IDs apart.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::CollapsingHeader("Component", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The variant holds a copy of the component. An edit changes only that copy, and it
        // reaches the vector through the assignment below when DrawProperty reports a change.
        rttr::variant working = components[i];
        if (Quor::Editor::DrawProperty(working, activated, committed, true, false, Quor::Editor::NoMetadata())) {
          components[i] = working.get_value<BenchComponent>();
        }
      }
      ImGui::PopID();
    }
    // Copies all 100 points into the variant every frame, which is part of the measured cost. The
    // copy is dropped at the end of the frame and list keeps its values.
    rttr::variant points = list.points;
    Quor::Editor::DrawSequentialContainer(points, activated, committed, false, Quor::Editor::NoMetadata());
    imgui.End();
  }
}
BENCHMARK(BM_InspectorFrame);

void BM_PlainWidgetsFrame(benchmark::State& state) {
  Register();
  Headless imgui;
  std::vector<BenchComponent> components(10);
  BenchList list;
  const auto floatRow = [](const char* label, float* v) {
    // The row is a named object so that it lives until the lambda returns and encloses the widget
    // drawn after it.
    const Quor::Editor::PropertyRow row(label, true, 100);
    ImGui::DragFloat("##", v, 0.01f, 0.0f, 0.0f, "%.3f");
  };
  const auto vectorRow = [](const char* label, Vec3* v) {
    const Quor::Editor::PropertyRow row(label, true, 100);
    // DragFloat3 takes a pointer to three floats in a row, so this relies on x, y and z lying next
    // to each other in Vec3.
    ImGui::DragFloat3("##", &v->x, 0.05f, 0.0f, 0.0f, "%.2f");
  };
  for (auto _ : state) {
    imgui.Begin();
    for (std::size_t i = 0; i < components.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::CollapsingHeader("Component", ImGuiTreeNodeFlags_DefaultOpen)) {
        // The widgets edit the component in place through this reference, with no working copy and
        // no write-back.
        BenchComponent& c = components[i];
        floatRow("a", &c.a);
        floatRow("b", &c.b);
        floatRow("c", &c.c);
        floatRow("d", &c.d);
        vectorRow("p", &c.p);
        vectorRow("q", &c.q);
        vectorRow("r", &c.r);
        const Quor::Editor::PropertyRow row("on", true, 100);
        ImGui::Checkbox("##", &c.on);
      }
      ImGui::PopID();
    }
    {
      const Quor::Editor::PropertyRow row("Size", true, 100);
      // InputInt works on a local copy, so the row is drawn but the list is not resized.
      int size = static_cast<int>(list.points.size());
      ImGui::InputInt("##", &size, 1, 100);
    }
    for (std::size_t i = 0; i < list.points.size(); ++i) {
      // The header text is built anew for each element in every frame, so its cost is in the
      // baseline too.
      const std::string header = "Element " + std::to_string(i);
      // Each element's drag field has the same "##" label and needs the index to get an ID of its
      // own.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::DragFloat3("##", &list.points[i].x, 0.05f, 0.0f, 0.0f, "%.2f");
      }
      ImGui::PopID();
    }
    imgui.End();
  }
}
BENCHMARK(BM_PlainWidgetsFrame);

}  // namespace
