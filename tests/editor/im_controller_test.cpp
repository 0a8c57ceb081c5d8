// The "Controller" tool bar in headless editor frames: its mirror of the gizmo options agrees
// with the viewport's state over a sequence of keys, buttons and events; the play buttons publish
// exactly Play, Stop and Pause (Pause and Step inert while not playing) and Step asks for one
// fixed step; the debug switches publish their start values once and a changed check state
// stays when the pop-up opens again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "editor/GizmoOptions.h"
#include "editor/ImController.h"
#include "editor/ImViewScene.h"
#include "graphics/DebugDrawEvents.h"
#include "scene/PlayEvents.h"
#include "scene/SceneManager.h"
#include "tests/editor/support/ViewProject.h"
#include "editor/ItemProbe.h"
#include <imgui.h>
#include <cstdio>

namespace {

using namespace Quor;
using namespace Quor::Editor;

class ControllerTest : public EditorTest::ViewProject {
protected:
  // Whether the tool bar shows what the viewport's gizmo state holds.
  void ExpectAgreement(const char* step) {
    const GizmoState& g = ImViewScene::Gizmo();
    const ImController& c = Controller();
    ASSERT_EQ(c.tools.count(), 1u) << step;
    const std::size_t tool = g.selectMode ? 0u : static_cast<std::size_t>(g.operation + 1);
    EXPECT_TRUE(c.tools.test(tool)) << step;
    EXPECT_EQ(c.snap, g.snap) << step;
    EXPECT_EQ(c.globalMode, g.mode == 1) << step;
  }
};

TEST_F(ControllerTest, TheToolBarAndTheViewportAgreeOverAnySequenceOfOptions) {
  ExpectAgreement("start: Select, snap off, LOCAL");
  EXPECT_TRUE(Controller().tools.test(0));
  EXPECT_FALSE(Controller().snap);
  EXPECT_FALSE(Controller().globalMode);
  struct Step {
    const char* name;
    const char* button;  // clicked, or null
    u32 key;             // pressed through the engine's input over the focused viewport, or 0
    i32 option;          // published, or -1
  };
  const Step steps[] = {
      {"W key", nullptr, 87, -1},       {"Snap", "Snap", 0, -1},          {"Snap again", "Snap", 0, -1},
      {"GLOBAL", "GLOBAL", 0, -1},      {"GLOBAL is inert now", "GLOBAL", 0, -1}, {"Scale", "Scale", 0, -1},
      {"X key", nullptr, 88, -1},       {"Bounds event", nullptr, 0, 4},  {"Select", "Select", 0, -1},
      {"out of range", nullptr, 0, 9},  {"Rotate", "Rotate", 0, -1},      {"LOCAL from GLOBAL", "LOCAL", 0, -1},
  };
  for (const Step& s : steps) {
    if (s.button != nullptr) ClickItem(std::string("Controller/") + s.button);
    if (s.key != 0) {
      Click(ImVec2(800.0f, 400.0f));  // the viewport has the focus
      input.pressed = {s.key};
      Frame();
    }
    if (s.option >= 0) Core::Event::Publish(ChangeGizmoOptionEvent{s.option});
    Frame();
    ExpectAgreement(s.name);
  }
  EXPECT_TRUE(Controller().tools.test(2));
  EXPECT_FALSE(Controller().globalMode);
}

struct PlayRecord {
  int plays = 0;
  int stops = 0;
  std::vector<bool> pauses;
  static bool Play(void* self, PlayScene) { return ++static_cast<PlayRecord*>(self)->plays, false; }
  static bool Stop(void* self, StopScene) { return ++static_cast<PlayRecord*>(self)->stops, false; }
  static bool Pause(void* self, PauseScene e) {
    static_cast<PlayRecord*>(self)->pauses.push_back(e.paused);
    return false;
  }
};

TEST_F(ControllerTest, PlayPauseAndStepPublishThePlayControlsAndAreInertWhileNotPlaying) {
  PlayRecord record;
  Core::Event::Subscriptions subscriptions;
  subscriptions.Add<PlayScene>(&PlayRecord::Play, &record);
  subscriptions.Add<StopScene>(&PlayRecord::Stop, &record);
  subscriptions.Add<PauseScene>(&PlayRecord::Pause, &record);

  ClickItem("Controller/Pause");
  ClickItem("Controller/Step to next frame");
  EXPECT_TRUE(record.pauses.empty()) << "inert while not playing";
  EXPECT_FALSE(scenes->stepRequest);

  ClickItem("Controller/Play");
  EXPECT_EQ(record.plays, 1);
  ASSERT_TRUE(scenes->playing);
  const std::size_t pausesAtPlay = record.pauses.size();  // the scene manager's own
  scenes->paused = false;
  ClickItem("Controller/Pause");
  ClickItem("Controller/Pause");
  ASSERT_EQ(record.pauses.size(), pausesAtPlay + 2);
  EXPECT_TRUE(record.pauses[pausesAtPlay]);
  EXPECT_FALSE(record.pauses[pausesAtPlay + 1]);
  ClickItem("Controller/Pause");  // paused
  ClickItem("Controller/Step to next frame");
  ASSERT_EQ(record.pauses.size(), pausesAtPlay + 4);
  EXPECT_TRUE(record.pauses.back()) << "Step pauses, also when paused already";
  EXPECT_TRUE(scenes->stepRequest) << "one fixed step is asked for";

  ClickItem("Controller/Play");  // now Stop
  EXPECT_EQ(record.stops, 1);
  EXPECT_FALSE(scenes->playing);
}

struct DebugRecord {
  std::vector<std::pair<int, bool>> events;
  template <int N, typename E>
  static bool On(void* self, E e) {
    static_cast<DebugRecord*>(self)->events.push_back({N, e.value});
    return false;
  }
};

TEST_F(ControllerTest, TheDebugSwitchesPublishTheirStartValuesAndKeepAChangedState) {
  DebugRecord record;
  Core::Event::Subscriptions subscriptions;
  subscriptions.Add<ToggleDebugDraw_DrawDebug>(&DebugRecord::On<0, ToggleDebugDraw_DrawDebug>, &record);
  subscriptions.Add<ToggleDebugDraw_DrawGrid>(&DebugRecord::On<1, ToggleDebugDraw_DrawGrid>, &record);
  subscriptions.Add<ToggleDebugDraw_DrawSelectedOnly>(&DebugRecord::On<2, ToggleDebugDraw_DrawSelectedOnly>, &record);
  subscriptions.Add<ToggleDebugDraw_DrawColliders>(&DebugRecord::On<3, ToggleDebugDraw_DrawColliders>, &record);
  subscriptions.Add<ToggleDebugDraw_DrawBV>(&DebugRecord::On<4, ToggleDebugDraw_DrawBV>, &record);
  subscriptions.Add<ToggleDebugDraw_DrawGizmo>(&DebugRecord::On<5, ToggleDebugDraw_DrawGizmo>, &record);
  subscriptions.Add<ToggleDebugDraw_DrawBroadPhase>(&DebugRecord::On<6, ToggleDebugDraw_DrawBroadPhase>, &record);
  {
    ImController another(editor.get());
    const std::vector<std::pair<int, bool>> start = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, true}, {6, false}};
    EXPECT_EQ(record.events, start);
  }
  record.events.clear();

  ClickItem("Controller/Debug");  // released over it: the pop-up opens
  Frame();             // and has its size
  ClickItem("BV");
  for (int i = 0; i < 30; ++i) Frame();  // past the double-click time
  ClickItem("BV");
  ClickItem("Gizmo");
  const std::vector<std::pair<int, bool>> clicked = {{4, true}, {4, false}, {5, false}};
  EXPECT_EQ(record.events, clicked);
  Click(ImVec2(800.0f, 400.0f));  // closes it
  ClickItem("Controller/Debug");
  Frame();
  const auto& entries = Controller().debugOptions.entries;
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_FALSE(static_cast<const PopupListToggle&>(*entries[5]).value) << "Gizmo stays unchecked";
  EXPECT_FALSE(static_cast<const PopupListToggle&>(*entries[4]).value);
}

}  // namespace
