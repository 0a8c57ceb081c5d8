// The UI stacking: which pairs cover (a true overlap with area, in front by z, the lower entity
// id at equal z, never within one entity, never an inactive item), and the verdicts the frame
// gives controls in a world: recomputed every running frame, kept while paused, a handle over
// its bar, a button on its own background.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/Transform.h"
#include "support/UIWorld.h"

namespace {

using namespace Quor;
using UITest::UIWorld;

// An item of entity `entity` centred at (x, y), w x h, at depth z.
StackItem Item(u64 entity, f32 x, f32 y, f32 w, f32 h, f32 z, bool active = true) {
  StackItem item;
  item.minX = x - w / 2;
  item.maxX = x + w / 2;
  item.minY = y - h / 2;
  item.maxY = y + h / 2;
  item.z = z;
  item.entity = entity;
  item.covers = active;
  return item;
}

TEST(UIStackingPairs, AnItemCoversAControlWhenItTrulyOverlapsItInFront) {
  struct Case {
    const char* name;
    StackItem other;
    bool covers;
  };
  const StackItem own = Item(5, 0, 0, 2, 2, 0);
  const Case cases[] = {
      {"in front, overlapping", Item(9, 0.5f, 0.5f, 2, 2, 1), true},
      {"behind, overlapping", Item(9, 0.5f, 0.5f, 2, 2, -1), false},
      {"equal z, lower id: drawn over it", Item(3, 0.5f, 0, 2, 2, 0), true},
      {"equal z, higher id: drawn under it", Item(9, 0.5f, 0, 2, 2, 0), false},
      {"the same rectangle, in front", Item(9, 0, 0, 2, 2, 1), true},
      {"containing it", Item(9, 0, 0, 10, 10, 1), true},
      {"inside it", Item(9, 0, 0, 0.2f, 0.2f, 1), true},
      {"crossing it, no corner inside", Item(9, 0, 0, 0.5f, 6, 1), true},
      {"sharing an edge only", Item(9, 2, 0, 2, 2, 1), false},
      {"sharing a corner only", Item(9, 2, 2, 2, 2, 1), false},
      {"apart", Item(9, 5, 0, 1, 1, 1), false},
      {"of its own entity", Item(5, 0, 0, 4, 4, 1), false},
      {"inactive", Item(9, 0, 0, 2, 2, 1, false), false},
      {"of size 0", Item(9, 0, 0, 0, 0, 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(UISystem::Covers(c.other, own), c.covers) << c.name;
}

TEST(UIStacking, VerdictsAreTakenAfreshEveryRunningFrameAndKeptWhilePaused) {
  UIWorld scene;
  const u64 button = scene.Create<Transform, UIButton>();
  scene.Place(button, 0, 0, 0, 2, 1);
  const u64 panel = scene.Create<Transform, UIElement>();
  scene.Place(panel, 0.9f, 0, 1, 1, 1);
  const UIButton& b = *scene.Get<UIButton>(button);
  scene.Frame(0, 0);
  EXPECT_FALSE(b.IsOnTop);
  EXPECT_FALSE(b.IsHovered) << "covered in the very frame the cover came";

  scene.running = false;
  scene.Place(panel, 9, 0, 1, 1, 1);
  scene.Frame(0, 0);
  EXPECT_FALSE(b.IsOnTop) << "no stacking while paused";
  scene.running = true;
  scene.Frame(0, 0);
  EXPECT_TRUE(b.IsOnTop) << "free once the cover moved away";
  EXPECT_TRUE(b.IsHovered);

  scene.Place(panel, 0, 0, -1, 4, 4);  // behind
  scene.Frame(0, 0);
  EXPECT_TRUE(b.IsOnTop);
  ASSERT_TRUE(scene.Add<Zolt::Disabled>(button));
  scene.Place(panel, 0, 0, 1, 4, 4);  // in front, but the button is disabled
  scene.Frame(0, 0);
  EXPECT_TRUE(b.IsOnTop) << "a disabled entity takes no part";
  ASSERT_TRUE(scene.Remove<Zolt::Disabled>(button));
  scene.Frame(0, 0);
  EXPECT_FALSE(b.IsOnTop);
  ASSERT_TRUE(scene.Add<Zolt::Disabled>(panel));
  scene.Frame(0, 0);
  EXPECT_TRUE(b.IsOnTop) << "nor does a disabled cover";
}

TEST(UIStacking, OverlappingControlsOnlyTheFrontOneAnswers) {
  UIWorld scene;
  // A check box in front of a button in front of a slider bar with its handle on top of all.
  const u64 button = scene.Create<Transform, UIButton>();
  scene.Place(button, 0, 0, 1, 2, 2);
  const u64 box = scene.Create<Transform, UICheckbox>();
  scene.Place(box, 0.5f, 0, 2, 1, 1);
  const u64 bar = scene.Create<Transform, UISlider>();
  scene.Place(bar, 0, -0.5f, 0, 6, 0.5f);
  const u64 handle = scene.Create<Transform, UISlider>();
  scene.Place(handle, -1.5f, -0.5f, 3, 0.5f, 0.5f);
  scene.Get<UISlider>(handle)->isHandle = true;
  scene.Frame(50, 0, 3);
  EXPECT_TRUE(scene.Get<UICheckbox>(box)->IsChecked);
  EXPECT_FALSE(scene.Get<UIButton>(button)->IsPressed) << "under the box";
  EXPECT_FALSE(scene.Get<UIButton>(button)->IsOnTop);
  EXPECT_TRUE(scene.Get<UISlider>(handle)->IsOnTop) << "a handle above its bar";
  EXPECT_FALSE(scene.Get<UISlider>(bar)->IsOnTop);
  scene.Frame(-80, 80, 3);  // where only the button is, but the box still overlaps it
  EXPECT_FALSE(scene.Get<UIButton>(button)->IsPressed);

  scene.Place(box, 5, 0, 2, 1, 1);
  scene.Frame(-80, 80, 3);
  EXPECT_TRUE(scene.Get<UIButton>(button)->IsPressed);
}

TEST(UIStacking, ANaNDepthSortsFarthestAndCoversNothing) {
  UIWorld scene;
  const u64 button = scene.Create<Transform, UIButton>();
  scene.Place(button, 0, 0, 0, 2, 2);
  const u64 odd = scene.Create<Transform, UIElement>();
  scene.Place(odd, 0, 0, std::numeric_limits<f32>::quiet_NaN(), 2, 2);
  const u64 other = scene.Create<Transform, UIButton>();
  scene.Place(other, 0, 0, std::numeric_limits<f32>::quiet_NaN(), 1, 1);
  scene.Frame(0, 0);
  EXPECT_TRUE(scene.Get<UIButton>(button)->IsOnTop);
  EXPECT_FALSE(scene.Get<UIButton>(other)->IsOnTop);
}

}  // namespace
