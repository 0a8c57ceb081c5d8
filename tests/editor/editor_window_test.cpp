// The editor in the program's own window under the virtual display: the engine started on a copy
// of the demo project with Config "Editor" on and the editor plugged in as the program does it.
// The editor's frame is read back from the window (menu bar and window colours over the black
// clear), SDL key events fed to the window's message handler reach ImGui (Ctrl+S saves through
// the SDL back-end) and the engine (F1 hides the editor, after which no ImGui frame is started),
// the hierarchy shows the demo scene, and the dock layout lands in "imgui.ini" at shutdown. In
// the viewport a click on a cube's pixels selects it, Delete takes it out of the picture and
// Ctrl+Z brings it back; the Game window shows framebuffer 0 upright.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "core/Event.h"
#include "core/Scheduler.h"
#include "core/WindowEvents.h"
#include "ecs/Tags.h"
#include "editor/EditorSystem.h"
#include "editor/EditorImGui.h"
#include "editor/EntityCommands.h"
#include "editor/ImGameScene.h"
#include "editor/ImHierarchy.h"
#include "editor/ImViewScene.h"
#include "graphics/FrameBuffer.h"
#include "graphics/LightsCameras.h"
#include "graphics/MeshRenderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/SelectionEvents.h"
#include "scene/Transform.h"
#include "engine/Engine.h"
#include "engine/Window.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditorWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (the CI runs the tests under xvfb-run)";
    previous = fs::current_path();
    root = fs::temp_directory_path() / ("quor_editor_window_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(QUOR_DEMO_ASSETS, root / "Assets", fs::copy_options::recursive);
    fs::remove_all(root / "Assets/Prefab/Temp");
    fs::current_path(root);
    // The program as the editor.
    std::string config = ReadText("Assets/Config/Config.ini");
    const std::size_t at = config.find("\"Editor\": false");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, 15, "\"Editor\": true");
    std::ofstream("Assets/Config/Config.ini", std::ios::binary | std::ios::trunc) << config;

    Quor::RegisterEditor();
    EnginePlatform platform = EnginePlatform::Program();
    platform.runConverter = [] { return true; };  // the demo holds no source image or model
    platform.openConsole = [](DebugConsole&) {};
    engine = std::make_unique<QuorEngine>(scheduler, std::move(platform));
    ASSERT_TRUE(engine->Init());
    ASSERT_TRUE(engine->config.Editor);
    Core::Event::Subscribe<WindowInactiveEvent>(&KeepActive, this);
    for (const auto& system : engine->World()->systemList.systems) {
      if (auto* found = dynamic_cast<Quor::EditorSystem*>(system.get())) editor = found;
    }
    window = dynamic_cast<Window*>(engine->window.get());
  }
  void TearDown() override {
    Core::Event::Unsubscribe<WindowInactiveEvent>(&KeepActive, this);
    if (engine != nullptr) engine->Shutdown();
    engine.reset();
    if (!previous.empty()) fs::current_path(previous);
    std::error_code error;
    if (!root.empty()) fs::remove_all(root, error);
  }
  static bool KeepActive(void* self, WindowInactiveEvent) {
    static_cast<EditorWindowTest*>(self)->engine->appActive = true;
    return false;
  }

  // One more editor frame drawn into the window's back buffer, read back before it is presented:
  // RGBA rows from the bottom.
  std::vector<u8> Picture() {
    editor->DrawFrame();
    const i32 w = window->GetWidth();
    const i32 h = window->GetHeight();
    std::vector<u8> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pixels;
  }
  // The grey level at (x, y) counted from the top left.
  int Grey(const std::vector<u8>& pixels, int x, int y) {
    const i32 w = window->GetWidth();
    const i32 h = window->GetHeight();
    const u8* p = &pixels[(static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
    return (p[0] + p[1] + p[2]) / 3;
  }
  // A key event for the window's next message pump (the frame's own order: input update, pump,
  // the engine's keys, the systems).
  void KeyEvent(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.keysym.mod = mod;
    event.key.windowID = SDL_GetWindowID(*window->GetNativeHandle());
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  Core::Scheduler scheduler{2};
  std::unique_ptr<QuorEngine> engine;
  Quor::EditorSystem* editor = nullptr;
  Window* window = nullptr;
  fs::path previous;
  fs::path root;
};

TEST_F(EditorWindowTest, TheEditorDrawsOverTheFrameTakesKeysThroughSdlAndKeepsItsLayout) {
  ASSERT_NE(editor, nullptr) << "RegisterEditor plugs the editor system in";
  ASSERT_NE(window, nullptr);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(engine->RunFrame());
  ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
  EXPECT_FALSE(ImGui::GetIO().BackendPlatformName == nullptr) << "the SDL2 back-end runs";

  // The menu bar strip and a docked window's background, in the theme's greys.
  const std::vector<u8> shown = Picture();
  ASSERT_FALSE(shown.empty());
  const int menuGrey = Grey(shown, window->GetWidth() / 2, 5);
  EXPECT_NEAR(menuGrey, 85, 6) << "MenuBarBg 0.335";
  const Quor::Editor::ImWindow* inspector = editor->FindWindow("Inspector");
  ASSERT_NE(inspector, nullptr);
  const int right = window->GetWidth() - 20;
  const int middle = window->GetHeight() / 3;
  EXPECT_NEAR(Grey(shown, right, middle), 64, 6) << "the Inspector's WindowBg 0.25";

  // The hierarchy shows the demo scene's entities under its sub-scenes.
  auto* hierarchy = static_cast<Quor::Editor::ImHierarchy*>(editor->FindWindow("Hierarchy"));
  ASSERT_NE(hierarchy, nullptr);
  EXPECT_GT(hierarchy->CountEntities(), 0u);
  const auto tree = hierarchy->BuildTree();
  ASSERT_TRUE(tree);
  std::size_t roots = 0;
  for (const auto& subscene : tree->children) roots += subscene->children.size();
  EXPECT_GT(roots, 0u);

  // Ctrl+S through the SDL back-end saves the scene.
  editor->MarkModified();
  KeyEvent(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
  KeyEvent(SDL_SCANCODE_S, true, KMOD_LCTRL);
  ASSERT_TRUE(engine->RunFrame());
  KeyEvent(SDL_SCANCODE_S, false, KMOD_LCTRL);
  KeyEvent(SDL_SCANCODE_LCTRL, false);
  ASSERT_TRUE(engine->RunFrame());
  EXPECT_FALSE(editor->modified) << "Ctrl+S reached ImGui and saved";

  // F1 reaches the engine: the editor is hidden and no ImGui frame is started any more.
  KeyEvent(SDL_SCANCODE_F1, true);
  ASSERT_TRUE(engine->RunFrame());
  KeyEvent(SDL_SCANCODE_F1, false);
  ASSERT_TRUE(engine->RunFrame());
  EXPECT_FALSE(engine->config.Editor);
  const int frames = ImGui::GetFrameCount();
  ASSERT_TRUE(engine->RunFrame());
  EXPECT_EQ(ImGui::GetFrameCount(), frames);

  engine->Shutdown();
  engine.reset();
  const std::string ini = ReadText("imgui.ini");
  EXPECT_NE(ini.find("[QuorDock][Layout]"), std::string::npos);
  EXPECT_NE(ini.find("Window=Right,Inspector"), std::string::npos);
}

// A mouse click through SDL: the window raised, the pointer warped onto the window point, one
// frame with the button down (the back-end takes the press from the event), one with it up.
// The pointer is the display's, which the other test programs' windows share: true when ImGui
// saw the mouse on the point in the press frame (else the click went elsewhere and is retried).
bool ClickAt(QuorEngine& engine, Window& window, ImVec2 at) {
  SDL_Window* native = *window.GetNativeHandle();
  SDL_RaiseWindow(native);
  SDL_WarpMouseInWindow(native, static_cast<int>(at.x), static_cast<int>(at.y));
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  bool seen = false;
  for (const bool down : {true, false}) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = static_cast<int>(at.x);
    event.button.y = static_cast<int>(at.y);
    event.button.windowID = SDL_GetWindowID(native);
    SDL_PushEvent(&event);
    engine.RunFrame();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (down) seen = std::fabs(mouse.x - static_cast<float>(static_cast<int>(at.x))) < 1.0f &&
                     std::fabs(mouse.y - static_cast<float>(static_cast<int>(at.y))) < 1.0f;
  }
  return seen;
}

TEST_F(EditorWindowTest, ACubeClickedInTheViewportIsDeletedAndComesBackWithUndo) {
  ASSERT_NE(editor, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(engine->RunFrame());
  // The editor camera 2 units above the demo's ground (a ray from inside the ground's box would
  // hit it first), the cube 3.5 units in front of it.
  Vantor::RenderCamera* cam = Vantor::GetCamera(Vantor::GetFrameBufferCamera(Vantor::kEditorViewFrameBuffer));
  ASSERT_NE(cam, nullptr);
  cam->eye = Core::Math::Vec3(0.0f, 2.0f, 10.0f);
  cam->target = Core::Math::Vec3(0.0f, 2.0f, 0.0f);
  cam->viewChanged = 1;
  const Core::Math::Vec3 at(0.0f, 2.0f, 6.5f);
  u64 cube = 0;
  auto create = std::make_shared<Quor::Editor::CreateEntityCmd<Quor::MeshRenderer>>([&](u64 id) {
    Zolt::World::GetComponent<Quor::Transform>(engine->World(), id)->SetPosition(at);
    Zolt::World::GetComponent<Quor::MeshRenderer>(engine->World(), id)->Mesh = VT::MeshID::CUBE;
    cube = id;
  });
  Quor::Editor::PostCommand(create);
  ASSERT_NE(cube, 0u);
  Core::Event::Publish(SelectEntityEvent{Core::GUID(0), false, false});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(engine->RunFrame());

  auto* view = static_cast<Quor::Editor::ImViewScene*>(editor->FindWindow("Viewport"));
  ASSERT_NE(view, nullptr);
  const Core::Math::Mat4x4 clip = Vantor::MultiplyColumnMajor(cam->GetProjectionMatrix(), Vantor::LookAt(cam->eye, cam->target));
  const Core::Math::Vec4 c = Vantor::TransformColumnMajor(clip, Core::Math::Vec4(at.x, at.y, at.z, 1.0f));
  const ImVec2 onCube(view->imagePosition.x + (c.x / c.w * 0.5f + 0.5f) * view->imageSize.x,
                      view->imagePosition.y + (0.5f - c.y / c.w * 0.5f) * view->imageSize.y);
  const int x = static_cast<int>(onCube.x);
  const int y = static_cast<int>(onCube.y);
  const int withCube = Grey(Picture(), x, y);

  bool clicked = false;
  for (int attempt = 0; attempt < 10 && !clicked; ++attempt) clicked = ClickAt(*engine, *window, onCube);
  ASSERT_TRUE(clicked) << "the pointer reached the window";
  EXPECT_TRUE(Zolt::World::HasComponent<Tag_Selected>(engine->World(), cube)) << "the click on its pixels picked it";

  KeyEvent(SDL_SCANCODE_DELETE, true);
  ASSERT_TRUE(engine->RunFrame());
  KeyEvent(SDL_SCANCODE_DELETE, false);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(engine->RunFrame());
  ASSERT_FALSE(engine->World()->entityManager.EntityExists(cube));
  const int without = Grey(Picture(), x, y);
  EXPECT_GT(std::abs(withCube - without), 10) << "the cube left the picture";

  KeyEvent(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
  KeyEvent(SDL_SCANCODE_Z, true, KMOD_LCTRL);
  ASSERT_TRUE(engine->RunFrame());
  KeyEvent(SDL_SCANCODE_Z, false, KMOD_LCTRL);
  KeyEvent(SDL_SCANCODE_LCTRL, false);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(engine->RunFrame());
  ASSERT_TRUE(engine->World()->entityManager.EntityExists(cube)) << "back under its id";
  EXPECT_NEAR(Grey(Picture(), x, y), withCube, 3) << "and back in the picture";

  // The Game window shows framebuffer 0 upright: its pixels are the texture's, rows flipped.
  Quor::EditorImGui::FocusWindow("Game");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(engine->RunFrame());
  auto* game = static_cast<Quor::Editor::ImGameScene*>(editor->FindWindow("Game"));
  ASSERT_NE(game, nullptr);
  ASSERT_GT(game->imageSize.x, 0.0f);
  const std::vector<u8> shown = Picture();
  const auto& frame = Vantor::frameBuffers.at(Vantor::kGameViewFrameBuffer);
  ASSERT_TRUE(frame && !frame->colorAttachments.empty());
  std::vector<float> texels(static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) * 4);
  glBindTexture(GL_TEXTURE_2D, frame->colorAttachments[0].texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
  int compared = 0;
  for (const float u : {0.25f, 0.5f, 0.75f}) {
    for (const float v : {0.3f, 0.7f}) {
      const int tx = static_cast<int>(u * static_cast<float>(frame->width));
      const int ty = static_cast<int>(v * static_cast<float>(frame->height));  // rows from the bottom
      const float* t = &texels[(static_cast<std::size_t>(ty) * static_cast<std::size_t>(frame->width) + static_cast<std::size_t>(tx)) * 4];
      const int texGrey = static_cast<int>((std::clamp(t[0], 0.0f, 1.0f) + std::clamp(t[1], 0.0f, 1.0f) + std::clamp(t[2], 0.0f, 1.0f)) / 3.0f * 255.0f);
      const int sx = static_cast<int>(game->imagePosition.x + u * game->imageSize.x);
      const int sy = static_cast<int>(game->imagePosition.y + (1.0f - v) * game->imageSize.y);
      EXPECT_NEAR(Grey(shown, sx, sy), texGrey, 12) << u << ", " << v;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 6);
}

}  // namespace
