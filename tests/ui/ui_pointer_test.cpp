// The UI controls and the pointer: the pixel mapping at several camera and picture sizes, the
// game picture in the window, the button, check box and slider over frames of mouse input, the
// state images, the guards (no camera, inactive controls, a handle without a bar), and, on the GL
// test context, the hit areas against the quads the UI pass draws.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/GeometryInstance.h"
#include "graphics/Frame.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Hierarchy.h"
#include "scene/Transform.h"
#include "support/UIWorld.h"
#include "tests/graphics/support/FrameTest.h"
#include "tests/graphics/support/TestResources.h"
#include "ui/UIRows.h"

namespace {

using namespace Quor;
using UITest::UIWorld;
using VantorTest::HandleOf;

constexpr int kUp = 0;
constexpr int kHeld = 1;
constexpr int kPressed = 2;
constexpr int kReleased = 3;

// --- Mapping ---

TEST(UIPointerMapping, OneUIUnitIsThePicturesShareOfTheCamerasWidth) {
  struct Case {
    i32 cameraWidth, cameraHeight;
    f32 pictureWidth, pictureHeight;
    f32 perUnitX, perUnitY;
  };
  const Case cases[] = {
      {1600, 900, 1600, 900, 100, 100},  // the defaults: 16 units across the picture
      {1280, 720, 1280, 720, 100, 100},
      {1600, 900, 1280, 720, 80, 80},  // the default camera drawn smaller
      {1600, 900, 800, 600, 50, 66.6667f},
      {1280, 720, 1600, 900, 125, 125},
  };
  for (const Case& c : cases) {
    UIWorld scene(c.cameraWidth, c.cameraHeight);
    scene.picture = {c.pictureWidth * 0.5f, c.pictureHeight * 0.5f, c.pictureWidth, c.pictureHeight};
    const u64 id = scene.Create<Transform, UIButton>();
    scene.Place(id, 1.0f, -0.5f, 0.0f, 2.0f, 1.0f);
    scene.Frame(0, 0);
    const PointerFrame& p = scene.system->pointer;
    ASSERT_TRUE(p.valid);
    EXPECT_NEAR(p.pixelsPerUnitX, c.perUnitX, 1e-3f) << c.cameraWidth << " on " << c.pictureWidth;
    EXPECT_NEAR(p.pixelsPerUnitY, c.perUnitY, 1e-3f) << c.cameraHeight << " on " << c.pictureHeight;
    const ScreenRect r = scene.system->GetScreenRect(*scene.Get<Transform>(id), 0.0f);
    EXPECT_NEAR(r.min.x, 0.0f, 1e-3f);
    EXPECT_NEAR(r.max.x, 2.0f * c.perUnitX, 1e-3f);
    EXPECT_NEAR(r.min.y, -1.0f * c.perUnitY, 1e-3f);
    EXPECT_NEAR(r.max.y, 0.0f, 1e-3f);
    const ScreenRect wide = scene.system->GetScreenRect(*scene.Get<Transform>(id), 1.5f);
    EXPECT_NEAR(wide.max.x - wide.min.x, 3.0f * c.perUnitX, 1e-3f) << "the aspect widens it";
  }
}

TEST(UIPointerMapping, TheWindowPictureIsTheRenderSizeCentredAsTheCopyPlacesIt) {
  VantorTest::RenderWorld renderer;  // resets the renderer's sizes afterwards
  Vantor::renderResolution = 1;
  Vantor::windowSize = {1000, 801};  // the 16:9 area is 1000 x 558, 121 rows below it
  const PictureArea area = WindowPicture();
  EXPECT_EQ(area.width, 1000.0f);
  EXPECT_EQ(area.height, 558.0f);
  EXPECT_EQ(area.centreX, 500.0f);
  EXPECT_EQ(area.centreY, 801.0f - 121.0f - 279.0f);
  Vantor::renderResolution = 0;
}

TEST(UIPointerMapping, WithoutAUICameraOfSomeSizeOrAnInputNothingIsHitTested) {
  UIWorld scene;
  const u64 id = scene.Create<Transform, UIButton>();
  scene.Frame(0, 0);
  ASSERT_TRUE(scene.Get<UIButton>(id)->IsHovered);

  Vantor::GetCamera(UITest::kUICamera)->width = 0;
  scene.Frame(500, 500, kReleased);
  EXPECT_FALSE(scene.system->pointer.valid);
  EXPECT_TRUE(scene.Get<UIButton>(id)->IsHovered) << "flags keep their values";
  EXPECT_FALSE(scene.Get<UIButton>(id)->IsPressed);

  Vantor::RemoveCamera(UITest::kUICamera);
  scene.Frame(0, 0, kReleased);
  EXPECT_FALSE(scene.system->pointer.valid);
  EXPECT_FALSE(scene.Get<UIButton>(id)->IsPressed);

  UISystemLink empty;
  empty.world = scene.world;
  empty.simulationRuns = [] { return true; };
  UISystem bare(empty);
  EXPECT_FALSE(bare.MakePointerFrame().valid) << "no input";
}

// --- Buttons ---

TEST(UIButtonPointer, HoverHoldAndAClickOnlyInTheFrameOfTheRelease) {
  UIWorld scene;
  const u64 id = scene.Create<Transform, UIButton>();
  scene.Place(id, 0.0f, 0.0f, 0.0f, 2.0f, 1.0f);  // x -100..100, y -50..50 pixels
  const UIButton& b = *scene.Get<UIButton>(id);
  struct Step {
    f32 x, y;
    int left;
    bool hovered, held, pressed;
  };
  const Step steps[] = {
      {300, 0, kUp, false, false, false},     // outside
      {0, 0, kUp, true, false, false},        // over it
      {0, 0, kPressed, true, true, false},    // press
      {10, 10, kHeld, true, true, false},     // held
      {10, 10, kReleased, true, false, true},  // the click
      {10, 10, kUp, true, false, false},      // only that frame
      {100, 0, kReleased, false, false, false},  // on the edge is outside
      {99.5f, 49.5f, kReleased, true, false, true},
      {0, -50, kUp, false, false, false},
  };
  for (const Step& s : steps) {
    scene.Frame(s.x, s.y, s.left);
    EXPECT_EQ(b.IsHovered, s.hovered) << s.x << "," << s.y << " " << s.left;
    EXPECT_EQ(b.IsHeld, s.held) << s.x << "," << s.y << " " << s.left;
    EXPECT_EQ(b.IsPressed, s.pressed) << s.x << "," << s.y << " " << s.left;
  }

  // Paused: nothing changes.
  scene.Frame(0, 0, kReleased);
  ASSERT_TRUE(b.IsPressed);
  scene.running = false;
  scene.Frame(500, 0, kUp);
  EXPECT_TRUE(b.IsPressed && b.IsHovered);
}

TEST(UIButtonPointer, ACoveredOrHiddenButtonIsInertAndItsOwnBackgroundNeverCoversIt) {
  UIWorld scene;
  const u64 button = scene.Create<Transform, UIElement, UIButton>();  // its own background
  scene.Place(button, 0.0f, 0.0f, 0.0f, 2.0f, 1.0f);
  const u64 cover = scene.Create<Transform, UIElement>();
  scene.Place(cover, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f);  // in front, over its right half
  const UIButton& b = *scene.Get<UIButton>(button);

  scene.Frame(-50, 0, kReleased);
  EXPECT_FALSE(b.IsHovered || b.IsPressed) << "covered, even where the cover is not";
  EXPECT_FALSE(b.IsOnTop);

  scene.Get<UIElement>(cover)->SetIsActive(false);  // a hidden item covers nothing
  scene.Frame(-50, 0, kReleased);
  EXPECT_TRUE(b.IsOnTop);
  EXPECT_TRUE(b.IsHovered && b.IsPressed);

  scene.Get<UIElement>(cover)->SetIsActive(true);
  scene.Place(cover, 5.0f, 0.0f, 1.0f, 1.0f, 1.0f);  // moved away: free at once
  scene.Frame(-50, 0, kReleased);
  EXPECT_TRUE(b.IsHovered && b.IsPressed);

  scene.Get<UIButton>(button)->SetIsActive(false);  // hidden: answers nothing
  scene.Frame(-50, 0, kReleased);
  EXPECT_FALSE(b.IsHovered || b.IsHeld || b.IsPressed);
  EXPECT_FALSE(Vantor::GetGeometryInstance(button)->renderInfo.active);
}

TEST(UIButtonPointer, TheStateImageFollowsTheFlagsAndAnImageStillLoadingHoldsTheButton) {
  VantorTest::TestResources resources;
  UIWorld scene;
  const u32 normal = 11, hovered = 12, pressed = 13;
  UIWorld::Register(*resources.AddTexture(1, "Normal", true), normal, 4, 2);
  UIWorld::Register(*resources.AddTexture(2, "Hovered", true), hovered, 4, 2);
  UIWorld::Register(*resources.AddTexture(3, "Pressed", true), pressed, 4, 2);
  const u64 id = scene.Create<Transform, UIButton>();
  UIButton& b = *scene.Get<UIButton>(id);
  b.SetColor({1, 1, 1, 0.5f});
  b.SetNormalState(HandleOf(".tex", 1));
  b.SetHoveredState(HandleOf(".tex", 2));
  b.SetPressedState(HandleOf(".tex", 3));
  b.SetLockRatio(true);
  const Vantor::RenderInfo& info = Vantor::GetGeometryInstance(id)->renderInfo;
  // The image shown in a frame is the one of the flags the frame before left.
  struct Step {
    f32 x;
    int left;
    i32 image;
    f32 alpha;
  };
  const Step steps[] = {
      {500, kUp, static_cast<i32>(normal), 1.0f},
      {0, kUp, static_cast<i32>(normal), 1.0f},       // hovered from here on
      {0, kPressed, static_cast<i32>(hovered), 0.5f},  // held from here on
      {0, kHeld, static_cast<i32>(pressed), 0.5f},
  };
  for (const Step& s : steps) {
    scene.Frame(s.x, 0, s.left);
    EXPECT_EQ(info.textures.diffuse, s.image) << s.x << " " << s.left;
    EXPECT_FLOAT_EQ(info.color.a, s.alpha) << s.x << " " << s.left;
  }
  EXPECT_FLOAT_EQ(info.rootTransform.m[0], 2.0f);
  scene.Frame(90, 0, kReleased);  // lockRatio: 2 units wide, so x 90 is inside
  EXPECT_TRUE(b.IsPressed);

  // Without a hovered image the normal one shows at 0.9.
  b.SetHoveredState(ResourceHandle(".tex"));
  scene.Frame(0, 0, kUp);
  scene.Frame(0, 0, kUp);
  EXPECT_EQ(info.textures.diffuse, static_cast<i32>(normal));
  EXPECT_FLOAT_EQ(info.color.a, 0.9f);

  // A normal image still loading: drawn plain, and the button waits for it.
  const u64 late = scene.Create<Transform, UIButton>();
  scene.Place(late, 0.0f, 3.0f, 0.0f, 1.0f, 1.0f);
  scene.Get<UIButton>(late)->SetNormalState(HandleOf(".tex", resources.AddTexture(4, "Late", false)->guid));
  scene.Frame(0, 300, kReleased);
  EXPECT_TRUE(scene.Get<UIButton>(late)->IsDirty);
  EXPECT_FALSE(scene.Get<UIButton>(late)->IsPressed);
  // Its load fails: plain colour, clean, and it answers the mouse.
  resources.manager.resources[4]->loadFailed = true;
  scene.Frame(0, 300, kReleased);
  EXPECT_TRUE(scene.Get<UIButton>(late)->IsPressed);
  scene.Frame(0, 300, kUp);
  EXPECT_EQ(Vantor::GetGeometryInstance(late)->renderInfo.textures.diffuse, -1);
}

// --- Check boxes ---

TEST(UICheckboxPointer, EachReleaseOverTheBoxTogglesItOnce) {
  VantorTest::TestResources resources;
  UIWorld scene;
  UIWorld::Register(*resources.AddTexture(1, "Unchecked", true), 21, 2, 2);
  UIWorld::Register(*resources.AddTexture(2, "Checked", true), 22, 2, 2);
  const u64 id = scene.Create<Transform, UICheckbox>();
  UICheckbox& c = *scene.Get<UICheckbox>(id);
  c.SetUncheckedState(HandleOf(".tex", 1));
  c.SetCheckedState(HandleOf(".tex", 2));
  struct Step {
    f32 x;
    int left;
    bool checked;
  };
  const Step steps[] = {
      {0, kPressed, false}, {0, kHeld, false}, {0, kReleased, true}, {0, kUp, true},
      {500, kPressed, true}, {500, kHeld, true}, {0, kReleased, false},  // pressed outside, released inside
      {500, kReleased, false},
  };
  for (const Step& s : steps) {
    scene.Frame(s.x, 0, s.left);
    EXPECT_EQ(c.IsChecked, s.checked) << s.x << " " << s.left;
  }
  scene.Frame(500, 0, kUp);
  scene.Frame(500, 0, kUp);
  EXPECT_EQ(Vantor::GetGeometryInstance(id)->renderInfo.textures.diffuse, 21);
  EXPECT_FLOAT_EQ(Vantor::GetGeometryInstance(id)->renderInfo.color.a, 1.0f);
  c.SetIsChecked(true);
  scene.Frame(500, 0, kUp);
  EXPECT_EQ(Vantor::GetGeometryInstance(id)->renderInfo.textures.diffuse, 22);

  c.SetIsActive(false);
  scene.Frame(0, 0, kReleased);
  EXPECT_TRUE(c.IsChecked) << "a hidden box does not toggle";
  EXPECT_FALSE(c.IsHovered);
}

// --- Sliders ---

class UISliderPointer : public ::testing::Test {
protected:
  // A bar 6 units wide at (0, 0) and its handle (z 1, 0.5 units) at the bar's centre.
  void Build(UIWorld& scene) {
    bar = scene.Create<Transform, UISlider>();
    scene.Place(bar, 0.0f, 0.0f, 0.0f, 6.0f, 0.5f);
    handle = scene.Create<Transform, UISlider>();
    scene.Place(handle, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f);
    ASSERT_TRUE(Hierarchy::SetParent(*scene.world, bar, handle));
    UISlider& h = *scene.Get<UISlider>(handle);
    h.SetIsHandle(true);
    h.SetMin(10.0f);
    h.SetMax(20.0f);
  }
  u64 bar = 0;
  u64 handle = 0;
};

TEST_F(UISliderPointer, ADraggedHandleFollowsThePointerWithinTheBarAndSetsItsValue) {
  for (const f32 picture : {1600.0f, 1280.0f}) {
    UIWorld scene;
    scene.picture = {picture * 0.5f, picture * 0.5f * 900.0f / 1600.0f, picture, picture * 900.0f / 1600.0f};
    Build(scene);
    const f32 unit = picture / 16.0f;  // pixels per UI unit
    const UISlider& h = *scene.Get<UISlider>(handle);
    const Transform& t = *scene.Get<Transform>(handle);

    scene.Frame(0, 0, kPressed);
    ASSERT_TRUE(h.IsUsing && h.IsHovered);
    scene.Frame(2.5f * unit, 0, kHeld);  // 250 pixels at the defaults
    EXPECT_NEAR(t.GetPosition().x, 2.5f, 1e-4f) << picture;
    EXPECT_NEAR(t.GetLocalPosition().x, 2.5f / 6.0f, 1e-4f) << "the local position follows (the bar is 6 wide)";
    EXPECT_NEAR(h.Value, 10.0f + 5.5f / 6.0f * 10.0f, 1e-4f);
    scene.Frame(2.5f * unit, 3.0f * unit, kHeld);  // off the handle: still dragging
    EXPECT_TRUE(h.IsUsing);
    EXPECT_FALSE(h.IsHovered);
    scene.Frame(10.0f * unit, 0, kHeld);
    EXPECT_FLOAT_EQ(t.GetPosition().x, 3.0f) << "stopped at the bar's right end";
    EXPECT_FLOAT_EQ(h.Value, 20.0f);
    scene.Frame(-10.0f * unit, 0, kHeld);
    EXPECT_FLOAT_EQ(t.GetPosition().x, -3.0f);
    EXPECT_FLOAT_EQ(h.Value, 10.0f);
    scene.Frame(-10.0f * unit, 0, kReleased);
    EXPECT_FALSE(h.IsUsing);
    scene.Frame(0, 0, kHeld);
    EXPECT_FLOAT_EQ(t.GetPosition().x, -3.0f) << "the drag ended with the release";

    const UISlider& b = *scene.Get<UISlider>(bar);
    scene.Frame(2.0f * unit, 0, kPressed);  // over the bar only
    EXPECT_FALSE(b.IsHovered || b.IsUsing) << "a bar never answers";
    EXPECT_EQ(b.Value, 0.0f);
  }
}

TEST_F(UISliderPointer, ABarWidenedByItsLockRatioWidensTheRange) {
  VantorTest::TestResources resources;
  UIWorld scene;
  Build(scene);
  UIWorld::Register(*resources.AddTexture(1, "Bar", true), 31, 2, 1);
  UISlider& b = *scene.Get<UISlider>(bar);
  b.SetNormalState(HandleOf(".tex", 1));
  b.SetLockRatio(true);
  scene.Frame(0, 0, kPressed);
  scene.Frame(1000, 0, kHeld);
  EXPECT_FLOAT_EQ(scene.Get<Transform>(handle)->GetPosition().x, 6.0f);
  EXPECT_FLOAT_EQ(scene.Get<UISlider>(handle)->Value, 20.0f);
}

TEST_F(UISliderPointer, AHandleWithoutABarOfSomeWidthKeepsItsValue) {
  UIWorld scene;
  Build(scene);
  UISlider& h = *scene.Get<UISlider>(handle);
  h.Value = 12.0f;
  scene.Get<Transform>(bar)->SetScale({0.0f, 0.5f, 1.0f});  // a bar of width 0
  scene.Frame(0, 0, kPressed);
  scene.Frame(100, 0, kHeld);
  EXPECT_EQ(h.Value, 12.0f);
  EXPECT_FLOAT_EQ(scene.Get<Transform>(handle)->GetPosition().x, 0.0f) << "held at the bar's x";

  ASSERT_TRUE(scene.Remove<UISlider>(bar));  // a parent without a slider
  scene.Frame(300, 0, kHeld);
  EXPECT_EQ(h.Value, 12.0f);
  EXPECT_FALSE(std::isnan(h.Value));

  h.SetIsActive(false);
  scene.Frame(300, 0, kHeld);
  EXPECT_FALSE(h.IsUsing || h.IsHovered) << "a hidden handle lets go";
}

// --- On the GL test context: the hit area is the drawn quad ---

class UIHitAreaTest : public VantorTest::FrameTest {};

TEST_F(UIHitAreaTest, TheHitAreaIsTheDrawnQuadAtAnyPictureAndCameraSize) {
  struct Case {
    i32 w, h;              // the picture
    i32 cameraW, cameraH;  // the UI camera
  };
  // The default camera drawn at its own size, a smaller camera at its size, and the default
  // camera drawn into a smaller picture (80 pixels a unit).
  for (const auto& [w, h, cameraW, cameraH] : {Case{1600, 900, 1600, 900}, Case{1280, 720, 1280, 720},
                                               Case{1280, 720, 1600, 900}}) {
    VantorTest::FrameSetup setup;
    setup.configWidth = setup.windowWidth = w;
    setup.configHeight = setup.windowHeight = h;
    ASSERT_TRUE(Start(setup));
    UIWorld scene(w, h, false);
    Vantor::RenderCamera* camera = Vantor::GetCamera(UITest::kUICamera);
    ASSERT_NE(camera, nullptr);
    camera->width = cameraW;
    camera->height = cameraH;
    const u64 id = scene.Create<Transform, UIButton>();
    scene.Place(id, 1.3f, -0.7f, 0.0f, 2.2f, 1.4f);
    scene.Get<UIButton>(id)->SetColor({0, 1, 0, 1});
    scene.Frame(0, 0);
    Vantor::RenderFrame(false);
    const VantorTest::Image image = ViewImage(Vantor::kGameViewFrameBuffer);
    // The green pixels' box, in pixels from the picture's centre.
    i32 x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (i32 y = 0; y < h; ++y) {
      for (i32 x = 0; x < w; ++x) {
        const u8* p = &image.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        if (p[1] < 200 || p[0] > 50) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
      }
    }
    ASSERT_LT(x0, x1) << "the quad is drawn";
    const ScreenRect r = scene.system->GetScreenRect(*scene.Get<Transform>(id), 0.0f);
    EXPECT_NEAR(r.min.x, x0 - w / 2.0f, 1.0f) << w << " by camera " << cameraW;
    EXPECT_NEAR(r.max.x, x1 - w / 2.0f, 1.0f) << w << " by camera " << cameraW;
    EXPECT_NEAR(r.min.y, y0 - h / 2.0f, 1.0f) << h << " by camera " << cameraW;
    EXPECT_NEAR(r.max.y, y1 - h / 2.0f, 1.0f) << h << " by camera " << cameraW;
    EXPECT_NEAR(r.max.x - r.min.x, 2.2f * 100.0f * w / cameraW, 1.0f) << "the quad's width on screen";
    // Just inside the drawn corner it hits, just outside it does not.
    scene.Frame(x1 - w / 2.0f - 1.5f, y1 - h / 2.0f - 1.5f, kReleased);
    EXPECT_TRUE(scene.Get<UIButton>(id)->IsPressed) << w << " by camera " << cameraW;
    scene.Frame(x1 - w / 2.0f + 1.5f, y1 - h / 2.0f - 1.5f, kReleased);
    EXPECT_FALSE(scene.Get<UIButton>(id)->IsPressed) << w << " by camera " << cameraW;
  }
}

}  // namespace
