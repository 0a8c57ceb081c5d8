// Test helpers for the editor's view windows (Game, Viewport, Controller) and the gizmo: the
// editor system on a scene project, as EditorProject has it, with an input that records the
// mouse mapping and answers scripted key presses, a spatial tree, and the renderer's tables set
// up as the renderer leaves them without a GL context: framebuffers 0 and 1 listed (no GL
// objects) with an editor camera record (1600 x 900) on framebuffer 1. Mouse helpers press, drag
// and release through ImGui's IO over whole frames.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/IInput.h"
#include "editor/EditorSystem.h"
#include "scene/DATManager.h"
#include "tests/editor/support/EditorFrames.h"
#include "tests/scene/support/SceneProject.h"

namespace Vantor {
struct RenderCamera;
}  // namespace Vantor

namespace Quor::Editor {
class ImController;
class ImGameScene;
class ImViewScene;
}  // namespace Quor::Editor

namespace EditorTest {

// An input with scripted key presses that records the mapping calls.
class ScriptedInput final : public IInput {
public:
  struct ViewportCall {
    bool enabled = false;
    f32 x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, targetWidth = 0.0f, targetHeight = 0.0f;
  };
  std::set<u32> pressed;                 // keys pressed this frame (virtual keys)
  std::vector<ViewportCall> viewports;   // every SetViewport, in order
  std::vector<bool> mouseControl;        // every SetMouseControl, in order

  void PollGamePadConnections() override {}
  void TrackMouse() override {}
  void OnMouseLeave() override {}
  void OnMouseButtonDown(u32) override {}
  void OnMouseButtonUp(u32) override {}
  void OnKeyDown(u32) override {}
  void OnKeyUp(u32) override {}
  void Init() override {}
  void Shutdown() override {}
  void Update() override {}
  Float2 GetMousePosition() override { return {}; }
  void SetMouseControl(bool allowed) override { mouseControl.push_back(allowed); }
  void SetMousePosition(Float2) override {}
  bool GetMouseButtonPressed(u32) override { return false; }
  bool GetMouseButtonDown(u32) override { return false; }
  bool GetMouseButtonUp(u32) override { return false; }
  void SetMouseDown(u32) override {}
  void SetMouseReleased(u32) override {}
  void SetKeyDown(u32) override {}
  void SetKeyReleased(u32) override {}
  bool GetKeyPressed(u32 key) override { return pressed.count(key) != 0; }
  bool GetKeyDown(u32 key) override { return pressed.count(key) != 0; }
  bool GetKeyUp(u32) override { return false; }
  bool GetGamePadConnected(u32) override { return false; }
  bool GetGamePadButtonPressed(u32, u32) override { return false; }
  bool GetGamePadButtonDown(u32, u32) override { return false; }
  bool GetGamePadButtonUp(u32, u32) override { return false; }
  Float2 GetGamePadAnalogDirection(u32, u32) override { return {}; }
  f32 GetGamePadAnalogMagnitude(u32, u32) override { return 0.0f; }
  void GamePadVibrate(u32, u16, u16) override {}
  bool GetGamePadVibrating(u32) override { return false; }
  u16 GetGamePadVibrationLeftMotor(u32) override { return 0; }
  u16 GetGamePadVibrationRightMotor(u32) override { return 0; }
  void SetViewport(bool enabled, f32 x, f32 y, f32 w, f32 h, f32 tw, f32 th) override {
    viewports.push_back({enabled, x, y, w, h, tw, th});
  }
  Float2 WindowToViewport(Float2 position) override { return position; }
  Float2 ViewportToWindow(Float2 position) override { return position; }
};

class ViewProject : public SceneTest::SceneProject {
protected:
  void SetUp() override;
  void TearDown() override;

  // One editor frame (`before` runs first); the scripted key presses last one frame.
  void Frame(const std::function<void()>& before = {});
  // Frames: the mouse to `from`, pressed, moved to `to` in `steps` frames, released.
  void Drag(ImVec2 from, ImVec2 to, int steps = 4, int button = 0);
  // Frames: the mouse to `at`, pressed, released.
  void Click(ImVec2 at, int button = 0);
  // A click at the centre of the probe's rectangle `label`.
  void ClickItem(const std::string& label);
  // Presses a key (a virtual key through ImGui's IO) for one frame, then releases it.
  void Tap(u32 virtualKey);

  Quor::Editor::ImViewScene& Viewport();
  Quor::Editor::ImGameScene& Game();
  Quor::Editor::ImController& Controller();
  // The editor camera's record.
  Vantor::RenderCamera& Camera();
  // The screen position of a world point in the viewport's picture (the camera's view and
  // projection over the picture's rectangle).
  ImVec2 OnScreen(const Core::Math::Vec3& world);
  // Selects the entities (their Tag_Selected).
  void Select(std::initializer_list<u64> ids);

  u64 mainScene = 0;
  u64 editorCamera = 0;                         // the camera record on framebuffer 1
  RecordingWindow window;                       // the program window, 1600 x 900
  ScriptedInput input;                          // the engine's input
  Quor::DATManager tree;                        // the spatial tree
  std::string title = "Quor";
  std::unique_ptr<Quor::EditorSystem> editor;   // the system under test
};

}  // namespace EditorTest
