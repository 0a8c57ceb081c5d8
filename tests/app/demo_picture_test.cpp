// The demo project's picture, drawn by the whole engine: the real window and renderer under a
// display, the demo's files read by the scene manager, its entities turned into renderer records
// by the camera, light and render systems, and the frame drawn into the game view. The checks
// compare frames of the same scene with one thing changed, so they hold for any driver: the sun
// makes the picture brighter than the ambient light alone does, switching the sun's shadow off
// brightens a patch of ground (the shadows the meshes cast), and hiding the UI's title and button
// takes their pixels away, and the mouse moved and clicked through the engine's own input (the
// cursor warped over the button, the button's press and release sent through the window's
// messages) hovers, holds and clicks the button. A wrong light direction, a camera looking away,
// lost component values, a UI that draws nothing or a UI deaf to the engine's mouse all fail here.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "core/Event.h"
#include "core/Scheduler.h"
#include "core/WindowEvents.h"
#include "engine/Engine.h"
#include "graphics/Light.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Transform.h"
#include "ui/UIButton.h"
#include "ui/UISystemLink.h"
#include "ui/UIText.h"

namespace fs = std::filesystem;

namespace {

constexpr u64 kSunId = 7130250000000001002ull;     // the demo's "Directional Light"
constexpr u64 kTitleId = 7130250000000001009ull;   // its "Title" text, top left
constexpr u64 kButtonId = 7130250000000001010ull;  // its "Button", top right

class DemoPictureTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (the CI runs the tests under xvfb-run)";
    previous = fs::current_path();
    root = fs::temp_directory_path() / ("quor_demo_picture_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(QUOR_DEMO_ASSETS, root / "Assets", fs::copy_options::recursive);
    fs::remove_all(root / "Assets/Prefab/Temp");
    fs::current_path(root);

    EnginePlatform platform = EnginePlatform::Program();
    platform.runConverter = [] { return true; };  // the demo holds no source image or model
    platform.openConsole = [](DebugConsole&) {};
    engine = std::make_unique<QuorEngine>(scheduler, std::move(platform));
    ASSERT_TRUE(engine->Init());
    Core::Event::Subscribe<WindowInactiveEvent>(&KeepActive, this);
  }
  void TearDown() override {
    Core::Event::Unsubscribe<WindowInactiveEvent>(&KeepActive, this);
    if (engine != nullptr) engine->Shutdown();
    engine.reset();
    if (!previous.empty()) fs::current_path(previous);
    std::error_code error;
    if (!root.empty()) fs::remove_all(root, error);
  }

  // Runs frames (the first ones load and upload what the scene needs) and reads the game view
  // back as RGBA bytes.
  std::vector<u8> Picture() {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(engine->RunFrame());
    auto found = Vantor::frameBuffers.find(Vantor::kGameViewFrameBuffer);
    if (found == Vantor::frameBuffers.end() || found->second == nullptr) {
      ADD_FAILURE() << "no game view";
      return {};
    }
    const Vantor::FrameBuffer& view = *found->second;
    width = view.width;
    height = view.height;
    std::vector<u8> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, view.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pixels;
  }
  // Other tests' windows on the same display may take the focus, and an inactive application
  // runs no system: after the engine's own handler, this one makes the application active again.
  static bool KeepActive(void* self, WindowInactiveEvent) {
    static_cast<DemoPictureTest*>(self)->engine->appActive = true;
    return false;
  }
  Quor::Light* Sun() { return engine->World()->entityManager.GetComponent<Quor::Light>(kSunId); }
  template <typename T>
  T* Get(u64 id) {
    return engine->World()->entityManager.GetComponent<T>(id);
  }
  // Pixels of the top fifth of the picture, in its left (or right) third, that differ by at
  // least `step` (sum of channels) between the two pictures.
  size_t ChangedAtTheTop(const std::vector<u8>& a, const std::vector<u8>& b, bool left, int step) const {
    size_t count = 0;
    for (i32 y = height * 4 / 5; y < height; ++y) {
      for (i32 x = left ? 0 : width * 2 / 3; x < (left ? width / 3 : width); ++x) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        if (i + 3 >= a.size() || i + 3 >= b.size()) continue;
        if (std::abs((a[i] + a[i + 1] + a[i + 2]) - (b[i] + b[i + 1] + b[i + 2])) >= step) ++count;
      }
    }
    return count;
  }

  static double Mean(const std::vector<u8>& pixels) {
    double sum = 0.0;
    for (size_t i = 0; i < pixels.size(); i += 4) sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
    return pixels.empty() ? 0.0 : sum / static_cast<double>(pixels.size() / 4 * 3);
  }
  // Pixels at least `step` brighter (sum of channels) in `after` than in `before`.
  static size_t Brightened(const std::vector<u8>& before, const std::vector<u8>& after, int step) {
    size_t count = 0;
    for (size_t i = 0; i + 3 < before.size() && i + 3 < after.size(); i += 4) {
      const int b = before[i] + before[i + 1] + before[i + 2];
      const int a = after[i] + after[i + 1] + after[i + 2];
      if (a - b >= step) ++count;
    }
    return count;
  }

  Core::Scheduler scheduler{2};
  std::unique_ptr<QuorEngine> engine;
  fs::path previous;
  fs::path root;
  i32 width = 0;
  i32 height = 0;
};

TEST_F(DemoPictureTest, TheSunLightsTheSceneAndItsShadowsLieOnTheGround) {
  Quor::Light* sun = Sun();
  ASSERT_NE(sun, nullptr);
  const std::vector<u8> shadowed = Picture();
  ASSERT_FALSE(shadowed.empty());
  const size_t pixels = shadowed.size() / 4;

  // The ground and meshes fill much of the view, lit well above the grey background.
  const u8* top = &shadowed[(static_cast<size_t>(height - 1) * width + width / 2) * 4];
  const u8* bottom = &shadowed[(static_cast<size_t>(height / 8) * width + width / 2) * 4];
  EXPECT_GT(bottom[0] + bottom[1] + bottom[2], top[0] + top[1] + top[2] + 60) << "lit ground below, background above";

  sun = Sun();
  sun->SetCreateShadow(false);
  const std::vector<u8> unshadowed = Picture();
  const size_t shadow = Brightened(shadowed, unshadowed, 60);
  EXPECT_GT(shadow, pixels / 500) << "the meshes' shadows";
  EXPECT_LT(shadow, pixels / 10) << "only the shadows brighten";

  sun = Sun();
  sun->SetIntensity(0.0f);
  const std::vector<u8> ambientOnly = Picture();
  EXPECT_GT(Mean(unshadowed), Mean(ambientOnly) + 20.0) << "the sun faces the ground and the camera's side of the meshes";
}

TEST_F(DemoPictureTest, TheTitleAndTheButtonAreDrawnOverTheScene) {
  ASSERT_NE(Get<Quor::UIText>(kTitleId), nullptr);
  ASSERT_NE(Get<Quor::UIButton>(kButtonId), nullptr);
  const std::vector<u8> shown = Picture();
  ASSERT_FALSE(shown.empty());
  Get<Quor::UIText>(kTitleId)->SetIsActive(false);
  Get<Quor::UIButton>(kButtonId)->SetIsActive(false);
  const std::vector<u8> hidden = Picture();
  const size_t pixels = shown.size() / 4;
  EXPECT_GT(ChangedAtTheTop(shown, hidden, true, 150), pixels / 2000) << "the title's glyphs";
  EXPECT_GT(ChangedAtTheTop(shown, hidden, false, 60), pixels / 500) << "the button";
  EXPECT_LT(Brightened(hidden, shown, 60), pixels / 25) << "only the UI's pixels change";
}

TEST_F(DemoPictureTest, TheButtonAnswersTheMouseThroughTheEnginesInput) {
  IInput* input = engine->GetInput();
  ASSERT_NE(input, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(engine->RunFrame());  // loaded, drawn and playing
  Quor::UIButton* button = Get<Quor::UIButton>(kButtonId);
  Quor::Transform* transform = Get<Quor::Transform>(kButtonId);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(transform, nullptr);
  ASSERT_FALSE(engine->sceneManager.paused) << "the game plays";
  const Vantor::RenderCamera* camera = Vantor::GetCamera(Vantor::GetFrameBufferCamera(Vantor::kGameViewFrameBuffer));
  ASSERT_NE(camera, nullptr);
  ASSERT_GT(camera->width, 0);

  // The button moved where the display's pointer reaches (the window may be larger than the
  // virtual screen), and its centre in window pixels, from the picture the renderer copies
  // into the window.
  transform->SetPosition({2.0f, -1.0f, transform->GetPosition().z});
  const Quor::PictureArea picture = Quor::WindowPicture();
  const f32 pixelsPerUnit = picture.width * 100.0f / static_cast<f32>(camera->width);
  const Core::Math::Vec3 centre = transform->GetPosition();
  const Float2 over = {picture.centreX + centre.x * pixelsPerUnit, picture.centreY - centre.y * pixelsPerUnit};
  const Float2 away = {picture.centreX, picture.centreY};
  input->SetMouseControl(true);
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(engine->RunFrame());
  };

  input->SetMousePosition(away);
  frames(2);
  EXPECT_FALSE(button->IsHovered);
  input->SetMousePosition(over);
  frames(2);
  const Float2 read = input->GetMousePosition();
  if (std::fabs(read.x - over.x) > 1.0f || std::fabs(read.y - over.y) > 1.0f) {
    GTEST_SKIP() << "the display does not move the cursor (" << read.x << ", " << read.y << ")";
  }
  EXPECT_TRUE(button->IsHovered) << "the cursor over the button";
  EXPECT_FALSE(button->IsPressed);

  input->SetMouseDown(0);  // through the window's messages: seen in the next frame
  frames(1);
  EXPECT_TRUE(button->IsHeld);
  EXPECT_FALSE(button->IsPressed);
  frames(1);
  EXPECT_TRUE(button->IsHeld) << "still held";
  input->SetMouseReleased(0);
  frames(1);
  EXPECT_TRUE(button->IsPressed) << "the click, in the frame of the release";
  EXPECT_FALSE(button->IsHeld);
  frames(1);
  EXPECT_FALSE(button->IsPressed) << "for that frame only";

  // Pressed away from it and released over it: no hold, and a click only where released.
  input->SetMousePosition(away);
  frames(1);
  input->SetMouseDown(0);
  frames(1);
  EXPECT_FALSE(button->IsHeld);
  EXPECT_FALSE(button->IsHovered);
  input->SetMouseReleased(0);
  frames(1);
  EXPECT_FALSE(button->IsPressed);
}

}  // namespace
