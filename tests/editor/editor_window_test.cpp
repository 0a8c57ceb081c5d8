// The editor in the program's own window under the virtual display: the engine started on a copy
// of the demo project with Config "Editor" on and the editor plugged in as the program does it.
// The editor's frame is read back from the window (menu bar and window colours over the black
// clear), SDL key events fed to the window's message handler reach ImGui (Ctrl+S saves through
// the SDL back-end) and the engine (F1 hides the editor, after which no ImGui frame is started),
// the hierarchy shows the demo scene, and the dock layout lands in "imgui.ini" at shutdown.
#include <unistd.h>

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
#include "editor/EditorSystem.h"
#include "editor/ImHierarchy.h"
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

}  // namespace
