// Test helpers for the editor: ImGui driven without any window (the layer started without
// back-ends; display size, delta time, mouse and keys given to ImGui's IO), a fake program window
// that records its title and close, and two fixtures: HeadlessImGui for the layer's widgets alone
// and EditorProject for the whole editor system on a real world, scene manager and registry.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/IInput.h"
#include "core/Types.h"
#include "editor/EditorSystem.h"
#include "editor/PopUp.h"
#include "engine/IWindow.h"
#include "tests/resources/support/AssetsFolder.h"
#include "tests/scene/support/SceneProject.h"

namespace EditorTest {

// Mouse and keys through ImGui's IO (the state holds until changed).
void MouseTo(ImVec2 position);
void MouseButton(int button, bool down);
// A key by virtual-key code (platform/KeyCodes.h); Ctrl, Shift and Alt also set ImGui's flags.
void Key(u32 virtualKey, bool down);
void Ctrl(bool down);
void Shift(bool down);
// Characters for the active text field.
void Type(const char* text);
// Every key and button up, the mouse away.
void ReleaseAll();

// A program window that records what the editor asks of it.
class RecordingWindow final : public IWindow {
public:
  void PollMessages() override {}
  void Close() override { ++closes; }
  bool IsOpen() const override { return closes == 0; }
  void SetTitle(const std::string& text) override { title = text; }
  void SetVSync(bool) override {}
  bool GetVSync() const override { return false; }
  void SetFullscreen(bool) override {}
  bool IsFullscreen() const override { return false; }
  i32 GetWidth() const override { return width; }
  i32 GetHeight() const override { return height; }
  void SetSize(i32 w, i32 h) override { width = w; height = h; }
  void ShowCursor(bool show) override { cursorShown = show; }
  void SetCursor(const char*) override {}
  void SetIcon(const std::string&) override {}
  f64 GetTimeSeconds() const override { return 0.0; }
  SDL_Window** GetNativeHandle() override { return &handle; }
  std::unique_ptr<IInput>* GetInput() override { return nullptr; }
  void Maximize() override {}
  bool GetOuterSize(i32&, i32&) const override { return false; }
  void SetEditorShownFlag(const bool*) override {}
  void SetEventHook(WindowEventHook h, void*) override { hooked = h != nullptr; }

  std::string title;        // the last title set
  int closes = 0;           // Close calls
  bool hooked = false;      // an event hook is installed
  bool cursorShown = true;  // the last ShowCursor
  i32 width = 1600;         // client size
  i32 height = 900;
  SDL_Window* handle = nullptr;  // no native window: the layer runs without back-ends
};

// The ImGui layer started without back-ends in a temporary working folder, with the dock
// layout at its defaults and the item probe on.
class HeadlessImGui : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // One frame: the layer's frame start, `body`, the render.
  void Frame(const std::function<void()>& body = {});
  // Frames with the mouse moved to `at`, then pressed, then released (a click).
  void Click(ImVec2 at, const std::function<void()>& body = {}, int button = 0);

  std::unique_ptr<TestSupport::AssetsFolder> folder;  // the working folder
};

// The editor system on a scene project: a scene "Main" with one sub-scene, loaded and current;
// the system built on the project's world, scene manager and registry with a recording window,
// initialised (the layer without back-ends), the editor shown, the item probe on.
class EditorProject : public SceneTest::SceneProject {
protected:
  void SetUp() override;
  void TearDown() override;
  // One editor frame (`before` runs first, to set the input).
  void Frame(const std::function<void()>& before = {});
  // A click at the centre of the probe's rectangle `label` (hover, press, release frames).
  void ClickItem(const std::string& label, int button = 0);
  // Frames with the mouse over `at`, pressed, released.
  void Click(ImVec2 at, int button = 0);
  // The overlay's window of the table.
  Quor::Editor::PopUpOverlay& Overlay();
  // Presses and releases Enter (or Escape) over two frames: answers the shown pop-up.
  void Answer(bool ok);
  // The scene manager's end-of-frame switch.
  void FinishFrame() { scenes->ProcessSceneChange(); }

  u64 mainScene = 0;                       // the scene "Main"
  RecordingWindow window;                  // the program window
  std::string title = "Quor";              // Config "Title"
  std::unique_ptr<Quor::EditorSystem> editor;  // the system under test
};

}  // namespace EditorTest
