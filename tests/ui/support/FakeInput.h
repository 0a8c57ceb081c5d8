// An IInput for the UI tests: the mouse position and the left button's state are set by the
// test; everything else answers nothing.
#pragma once
#include "core/IInput.h"

namespace UITest {

class FakeInput final : public IInput {
public:
  // The left button this frame: 0 up, 1 held, 2 pressed, 3 released.
  void SetLeft(int state) { left = state; }
  // Moves the mouse to (x, y), pixels from the top left.
  void MoveTo(f32 x, f32 y) { mouse = {x, y}; }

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
  Float2 GetMousePosition() override { return mouse; }
  void SetMouseControl(bool) override {}
  void SetMousePosition(Float2) override {}
  bool GetMouseButtonPressed(u32 button) override { return button == 0 && left == 2; }
  bool GetMouseButtonDown(u32 button) override { return button == 0 && (left == 1 || left == 2); }
  bool GetMouseButtonUp(u32 button) override { return button == 0 && left == 3; }
  void SetMouseDown(u32) override {}
  void SetMouseReleased(u32) override {}
  void SetKeyDown(u32) override {}
  void SetKeyReleased(u32) override {}
  bool GetKeyPressed(u32) override { return false; }
  bool GetKeyDown(u32) override { return false; }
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
  void SetViewport(bool, f32, f32, f32, f32, f32, f32) override {}
  Float2 WindowToViewport(Float2 position) override { return position; }
  Float2 ViewportToWindow(Float2 position) override { return position; }

  Float2 mouse;  // where the mouse is
  int left = 0;  // the left button's state
};

}  // namespace UITest
