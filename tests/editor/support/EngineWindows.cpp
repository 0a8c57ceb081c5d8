// The engine-backed editor window fixture.
#include "tests/editor/support/EngineWindows.h"

#include <filesystem>

#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/ItemProbe.h"

namespace EditorTest {

void EngineWindows::SetUp() {
  HeadlessImGui::SetUp();
  // The settings files are written and read through the reflection, as the engine's Init has it.
  RegisterEngineReflection();
  std::filesystem::create_directories("Assets/Config");
  WindowProps props;
  window = std::make_unique<TestSupport::FakeWindow>(&timeline, props);
  engine = std::make_unique<QuorEngine>();
  Quor::EditorLink link;
  link.world = engine->World();
  link.window = window.get();
  link.engine = engine.get();
  editor = std::make_unique<Quor::EditorSystem>(link);
  // The window under test gets the centre region, as large as the layout allows.
  Quor::Editor::DockLayout& layout = Quor::EditorImGui::Layout();
  for (const char* title : {"Profiler", "Output", "Settings"}) layout.SetRegion(title, Quor::Editor::DockRegion::Centre);
  layout.leftFraction = 0.02f;
  layout.rightFraction = 0.02f;
  layout.bottomFraction = 0.02f;
}

void EngineWindows::TearDown() {
  editor.reset();
  engine.reset();
  window.reset();
  HeadlessImGui::TearDown();
}

void EngineWindows::Draw(Quor::Editor::ImWindow& target) {
  Frame([&target] { target.Update(); });
}

void EngineWindows::ClickItem(Quor::Editor::ImWindow& target, const std::string& label) {
  ImVec2 min;
  ImVec2 max;
  ASSERT_TRUE(Quor::Editor::ItemProbe::Find(label, &min, &max)) << "no item \"" << label << "\" was drawn";
  Click(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), [&target] { target.Update(); });
}

}  // namespace EditorTest
