// The "Game" window in headless editor frames: the picture fitted at the engine window's aspect
// (letter- and pillar-boxed, centred, zero for empty regions and minimised windows); the mouse
// mapping sent at play start, switched by F1, re-sent after a resize and cleared at play end,
// never in edit mode and never of size 0; the in-game UI takes the whole mapped window as its
// picture while mapped.
#include <cmath>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "core/WindowEvents.h"
#include "ecs/World.h"
#include "editor/EditorImGui.h"
#include "editor/ImGameScene.h"
#include "engine/EngineEvents.h"
#include "scene/PlayEvents.h"
#include "tests/editor/support/ViewProject.h"
#include "ui/UISystem.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;

TEST(GameViewFit, ThePictureKeepsTheWindowsAspectCentredAndIsZeroWithoutRoom) {
  struct Case {
    ImVec2 region;
    float aspect;
    ImVec2 size, offset;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {{400, 400}, 16.0f / 9.0f, {400, 225}, {0, 87.5f}},
      {{800, 300}, 16.0f / 9.0f, {533.3333f, 300}, {133.3333f, 0}},
      {{1600, 900}, 16.0f / 9.0f, {1600, 900}, {0, 0}},
      {{400, 0}, 16.0f / 9.0f, {0, 0}, {0, 0}},       // an empty region
      {{400, 400}, 0.0f, {0, 0}, {0, 0}},              // a minimised window
      {{400, 400}, nan, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    ImVec2 offset;
    const ImVec2 size = ImGameScene::FitPicture(c.region, c.aspect, &offset);
    EXPECT_NEAR(size.x, c.size.x, 1e-3f);
    EXPECT_NEAR(size.y, c.size.y, 1e-3f);
    EXPECT_NEAR(offset.x, c.offset.x, 1e-3f);
    EXPECT_NEAR(offset.y, c.offset.y, 1e-3f);
  }
}

class GameViewTest : public EditorTest::ViewProject {
protected:
  void SetUp() override {
    ViewProject::SetUp();
    world->systemList.AddSystem(std::make_unique<UISystem>(), "UISystem");
    EditorImGui::FocusWindow("Game");
    Frame();
    Frame();
  }
  UISystem& UI() {
    for (const auto& s : world->systemList.systems) {
      if (auto* ui = dynamic_cast<UISystem*>(s.get())) return *ui;
    }
    throw std::logic_error("no UI system");
  }
  // The last mapping call matches the picture (enabled) or is all zeros (disabled).
  void ExpectMapping(bool enabled, float targetWidth = 1600.0f, float targetHeight = 900.0f) {
    ASSERT_FALSE(input.viewports.empty());
    const auto& v = input.viewports.back();
    EXPECT_EQ(v.enabled, enabled);
    if (enabled) {
      EXPECT_FLOAT_EQ(v.x, Game().imagePosition.x);
      EXPECT_FLOAT_EQ(v.y, Game().imagePosition.y);
      EXPECT_FLOAT_EQ(v.width, Game().imageSize.x);
      EXPECT_FLOAT_EQ(v.height, Game().imageSize.y);
      EXPECT_FLOAT_EQ(v.targetWidth, targetWidth);
      EXPECT_FLOAT_EQ(v.targetHeight, targetHeight);
      const PictureArea p = UI().Picture();
      EXPECT_FLOAT_EQ(p.width, targetWidth) << "the UI's picture is the whole mapped window";
      EXPECT_FLOAT_EQ(p.centreX, targetWidth * 0.5f);
    } else {
      EXPECT_EQ(v.width, 0.0f);
      EXPECT_EQ(v.targetWidth, 0.0f);
    }
  }
};

TEST_F(GameViewTest, TheMappingFollowsPlayF1AndResizesAndNeverHasSizeZero) {
  ASSERT_GT(Game().imageSize.x, 0.0f);
  EXPECT_NEAR(Game().imageSize.x / Game().imageSize.y, 16.0f / 9.0f, 1e-4f);

  // Edit mode: a resize sends nothing.
  Core::Event::Publish(WindowResizeEvent{1600, 900});
  Frame();
  EXPECT_TRUE(input.viewports.empty()) << "no mapping in edit mode";

  Core::Event::Publish(FirstPlay{});
  ExpectMapping(true);
  ASSERT_EQ(input.mouseControl.size(), 1u);
  EXPECT_TRUE(input.mouseControl.back());

  Core::Event::Publish(ToggleShowEditor{false});
  ExpectMapping(false);
  EXPECT_FLOAT_EQ(UI().Picture().width, WindowPicture().width) << "the game fills the window again";
  Core::Event::Publish(ToggleShowEditor{true});
  ExpectMapping(true);

  // A resize during play: the next frame maps onto the new window size.
  window.width = 1280;
  window.height = 720;
  Core::Event::Publish(WindowResizeEvent{1280, 720});
  Frame();
  ExpectMapping(true, 1280.0f, 720.0f);

  // Minimised: a picture of size 0 is never mapped.
  const std::size_t calls = input.viewports.size();
  window.width = 0;
  window.height = 0;
  Core::Event::Publish(WindowResizeEvent{0, 0});
  Frame();
  EXPECT_EQ(Game().imageSize.x, 0.0f);
  EXPECT_EQ(input.viewports.size(), calls);
  window.width = 1600;
  window.height = 900;
  Frame();
  ExpectMapping(true);

  window.cursorShown = false;
  Core::Event::Publish(LastStop{});
  ExpectMapping(false);
  EXPECT_FALSE(input.mouseControl.back());
  EXPECT_TRUE(window.cursorShown);
  Core::Event::Publish(ToggleShowEditor{false});
  Core::Event::Publish(ToggleShowEditor{true});
  ExpectMapping(false);
}

}  // namespace
