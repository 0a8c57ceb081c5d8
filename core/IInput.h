// The engine's input interface: keyboard, mouse and four game pads for the current frame. The
// window owns the one Input (engine/Input.h) and feeds it from its message pump; scripts, the
// in-game UI and the editor query it. The interface lives in core so that the subsystems below
// the engine (scripting, the user interface) are handed the engine's input through their links.
//
// Key and button states: 0 up, 1 held, 2 pressed this frame, 3 released this frame. Arguments:
// keys are virtual-key codes 0 to 254 (platform/KeyCodes.h), mouse buttons 0 left, 1 right,
// 2 middle, 3 and 4 extra, pads 0 to 3, pad buttons bit numbers 0 to 15 of the XInput button word,
// sticks 0 left and 1 right, analogs 0 left stick, 1 right stick, 2 left trigger, 3 right trigger.
// Every argument is range-checked, as scripts hand them over unchecked: a query out of range
// answers false, 0 or (0, 0), an operation out of range does nothing.
#pragma once
#include "core/Types.h"

// A pair of floats: a position or a direction.
struct Float2 {
  f32 x = 0.0f;
  f32 y = 0.0f;
  bool operator==(const Float2& o) const { return x == o.x && y == o.y; }
};

class IInput {
public:
  // Looks for game pads again: every pad's record is re-read and `connected` set from the read.
  virtual void PollGamePadConnections() = 0;
  // On every mouse move: asks to be told when the mouse leaves the window.
  virtual void TrackMouse() = 0;
  // The mouse left the window: the next move asks again.
  virtual void OnMouseLeave() = 0;
  // Button message handlers of the window: pressed (only from up) and released (from any state).
  virtual void OnMouseButtonDown(u32 button) = 0;
  virtual void OnMouseButtonUp(u32 button) = 0;
  // Key message handlers of the window: pressed (only from up; repeats change nothing), released.
  virtual void OnKeyDown(u32 key) = 0;
  virtual void OnKeyUp(u32 key) = 0;
  virtual ~IInput() = default;
  // Completes the input at start-up: dead zones, thresholds, states cleared, pads found; logs.
  virtual void Init() = 0;
  // Nothing to stop.
  virtual void Shutdown() = 0;
  // Once per frame before the messages are pumped: pressed becomes held, released becomes up,
  // and the game pads are read.
  virtual void Update() = 0;

  // The cursor in window client coordinates, through the viewport mapping.
  virtual Float2 GetMousePosition() = 0;
  // Allows or forbids SetMousePosition (allowed at construction).
  virtual void SetMouseControl(bool allowed) = 0;
  // Moves the cursor to (x, y) in viewport coordinates, when allowed.
  virtual void SetMousePosition(Float2 position) = 0;
  // Mouse-button queries: state 2; state 1 or 2; state 3.
  virtual bool GetMouseButtonPressed(u32 button) = 0;
  virtual bool GetMouseButtonDown(u32 button) = 0;
  virtual bool GetMouseButtonUp(u32 button) = 0;
  // Synthesised press and release of a mouse button (0 left, 1 right, any other middle), into
  // this input's state at its next Update, where a frame's window messages come in too (no other
  // program, no window message and so no editor shortcut sees it).
  virtual void SetMouseDown(u32 button) = 0;
  virtual void SetMouseReleased(u32 button) = 0;
  // Synthesised press and release of a key (as the keyboard reports it: left or right Shift is
  // Shift), into this input's state at its next Update; a code no key gives changes nothing.
  virtual void SetKeyDown(u32 key) = 0;
  virtual void SetKeyReleased(u32 key) = 0;
  // Key queries: state 2; state 1 or 2; state 3.
  virtual bool GetKeyPressed(u32 key) = 0;
  virtual bool GetKeyDown(u32 key) = 0;
  virtual bool GetKeyUp(u32 key) = 0;

  // Pad below 4 and connected. The other pad operations answer false, 0 or (0, 0), or do
  // nothing, for a pad that fails this test.
  virtual bool GetGamePadConnected(u32 pad) = 0;
  // Pad-button queries: state 2; state 1 only (false in the frame of the press); state 3.
  virtual bool GetGamePadButtonPressed(u32 pad, u32 button) = 0;
  virtual bool GetGamePadButtonDown(u32 pad, u32 button) = 0;
  virtual bool GetGamePadButtonUp(u32 pad, u32 button) = 0;
  // The unit direction of stick 0 (left) or 1 (right); (0, 0) at the centre.
  virtual Float2 GetGamePadAnalogDirection(u32 pad, u32 stick) = 0;
  // 0 to 1 past the dead zone or threshold: 0 left stick, 1 right stick, 2 and 3 the triggers.
  virtual f32 GetGamePadAnalogMagnitude(u32 pad, u32 analog) = 0;
  // Stores both motor speeds and sends them to the pad.
  virtual void GamePadVibrate(u32 pad, u16 leftSpeed, u16 rightSpeed) = 0;
  // Either stored speed non-zero.
  virtual bool GetGamePadVibrating(u32 pad) = 0;
  // The stored speeds.
  virtual u16 GetGamePadVibrationLeftMotor(u32 pad) = 0;
  virtual u16 GetGamePadVibrationRightMotor(u32 pad) = 0;

  // Stores the viewport mapping: the view rectangle in client coordinates and the size of the
  // coordinate space inside it (the editor's game view).
  virtual void SetViewport(bool enabled, f32 x, f32 y, f32 width, f32 height, f32 targetWidth,
                           f32 targetHeight) = 0;
  // Client -> view coordinates ((0, 0) outside the view), and back; unchanged while disabled.
  virtual Float2 WindowToViewport(Float2 position) = 0;
  virtual Float2 ViewportToWindow(Float2 position) = 0;
};
