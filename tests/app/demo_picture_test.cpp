// The demo project's picture, drawn by the whole engine: the real window and renderer under a
// display, the demo's files read by the scene manager, its entities turned into renderer records
// by the camera, light and render systems, and the frame drawn into the game view. The checks
// compare frames of the same scene with one thing changed, so they hold for any driver: the sun
// makes the picture brighter than the ambient light alone does, and switching the sun's shadow
// off brightens a patch of ground (the shadows the meshes cast). A wrong light direction, a camera
// looking away, or lost component values all fail here.
#include <unistd.h>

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
#include "graphics/RendererState.h"

namespace fs = std::filesystem;

namespace {

constexpr u64 kSunId = 7130250000000001002ull;  // the demo's "Directional Light"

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

}  // namespace
