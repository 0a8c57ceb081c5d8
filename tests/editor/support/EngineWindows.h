// Test helper for the editor windows that read the engine (the profiler and the settings
// window): headless ImGui frames in a temporary project folder with "Assets/Config", an engine
// object that is never started (its settings, time block, world and physics world are plain
// members), a fake window with a scripted clock that records what the window is asked, and an
// editor system on them that is not initialised, so a test builds the one window it drives.
#pragma once
#include <memory>

#include "editor/EditorSystem.h"
#include "editor/ImWindow.h"
#include "engine/Engine.h"
#include "tests/editor/support/EditorFrames.h"
#include "tests/engine/support/FakeWindow.h"

namespace EditorTest {

class EngineWindows : public HeadlessImGui {
protected:
  void SetUp() override;
  void TearDown() override;
  // One frame with `window` updated in it (docked in the centre region, which fills the frame).
  void Draw(Quor::Editor::ImWindow& window);
  // Frames with the mouse over the probe's rectangle `label`, pressed, released; `window`
  // updated in each.
  void ClickItem(Quor::Editor::ImWindow& window, const std::string& label);

  TestSupport::Timeline timeline;                       // what the fake window was asked
  std::unique_ptr<TestSupport::FakeWindow> window;      // the program window
  std::unique_ptr<QuorEngine> engine;                   // settings, time block, world, physics
  std::unique_ptr<Quor::EditorSystem> editor;           // the windows' owner
};

}  // namespace EditorTest
