// The engine's Input over SDL: the key and mouse state machine driven by the window's messages,
// the game pads read through an IGamePadSource (SDL game controllers in the program), the cursor
// of the engine window, and synthesised key and button events pushed onto the program's own SDL
// event queue (so they reach this input and the editor's UI through the message pump, and no
// other program).
//
// Key and button rules: a press counts only from up (state 0 -> 2); a release sets 3 from any
// state; Update turns every changed 2 into 1 and every other changed state into 0. So a press and
// a release within one pump read as released (3) for that frame and up afterwards.
//
// Threads: the handlers, Update and every operation that changes a state run on the main thread;
// queries only read and may come from jobs while the systems run (nothing changes then).
#pragma once
#include <memory>
#include <vector>

#include <SDL_video.h>

#include "engine/GamePad.h"
#include "core/IInput.h"

// Number of key states (virtual-key codes 0 to 254) and mouse buttons.
inline constexpr u32 kKeyCount = 255;
inline constexpr u32 kMouseButtonCount = 5;
// Number of pad buttons (bit numbers of the XInput button word).
inline constexpr u32 kGamePadButtonCount = 16;

// Everything the Input keeps of one pad.
struct GamePadState {
  GamePadRawState state;                     // the last read
  GamePadVibration vibration;                // the motor speeds as last set
  i32 buttons[kGamePadButtonCount] = {};     // state per button bit (bits 10 and 11 never used)
  std::vector<u32> changedButtons;           // buttons changed since the last update
  bool connected = false;                    // pad present
  Float2 leftStick;                          // unit direction, (0, 0) at the centre
  Float2 rightStick;
  f32 leftStickMagnitude = 0.0f;             // 0 .. 1 past the dead zone
  f32 rightStickMagnitude = 0.0f;
  f32 leftTrigger = 0.0f;                    // 0 .. 1 past the threshold
  f32 rightTrigger = 0.0f;
};

class Input final : public IInput {
public:
  // An input for the engine window `window` (null: no cursor, synthesised events carry window 0)
  // reading its pads from `pads` (null: no pads).
  explicit Input(SDL_Window* window = nullptr, std::unique_ptr<IGamePadSource> pads = nullptr);
  ~Input() override = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  void PollGamePadConnections() override;
  void TrackMouse() override;
  void OnMouseLeave() override;
  void OnMouseButtonDown(u32 button) override;
  void OnMouseButtonUp(u32 button) override;
  void OnKeyDown(u32 key) override;
  void OnKeyUp(u32 key) override;
  void Init() override;
  void Shutdown() override;
  void Update() override;
  Float2 GetMousePosition() override;
  void SetMouseControl(bool allowed) override;
  void SetMousePosition(Float2 position) override;
  bool GetMouseButtonPressed(u32 button) override;
  bool GetMouseButtonDown(u32 button) override;
  bool GetMouseButtonUp(u32 button) override;
  void SetMouseDown(u32 button) override;
  void SetMouseReleased(u32 button) override;
  void SetKeyDown(u32 key) override;
  void SetKeyReleased(u32 key) override;
  bool GetKeyPressed(u32 key) override;
  bool GetKeyDown(u32 key) override;
  bool GetKeyUp(u32 key) override;
  bool GetGamePadConnected(u32 pad) override;
  bool GetGamePadButtonPressed(u32 pad, u32 button) override;
  bool GetGamePadButtonDown(u32 pad, u32 button) override;
  bool GetGamePadButtonUp(u32 pad, u32 button) override;
  Float2 GetGamePadAnalogDirection(u32 pad, u32 stick) override;
  f32 GetGamePadAnalogMagnitude(u32 pad, u32 analog) override;
  void GamePadVibrate(u32 pad, u16 leftSpeed, u16 rightSpeed) override;
  bool GetGamePadVibrating(u32 pad) override;
  u16 GetGamePadVibrationLeftMotor(u32 pad) override;
  u16 GetGamePadVibrationRightMotor(u32 pad) override;
  void SetViewport(bool enabled, f32 x, f32 y, f32 width, f32 height, f32 targetWidth, f32 targetHeight) override;
  Float2 WindowToViewport(Float2 position) override;
  Float2 ViewportToWindow(Float2 position) override;

  // The state of key `key` (0 for a code out of range), for tests and diagnostics.
  i32 GetKeyState(u32 key) const;
  // The state of mouse button `button` (0 out of range), for tests and diagnostics.
  i32 GetMouseButtonState(u32 button) const;
  // Whether leave tracking is armed, for tests and diagnostics.
  bool GetTrackingArmed() const { return trackingArmed; }

private:
  // The cursor in client coordinates, without the viewport mapping.
  Float2 CursorInWindow() const;
  // A synthesised press or release of a mouse button, queued for the next Update.
  void PushMouseButton(u32 button, bool down);
  // A synthesised press or release of a key (as the keyboard reports it), queued for the next
  // Update.
  void PushKey(u32 key, bool down);

  // One synthesised press or release.
  struct SyntheticInput {
    bool key = false;  // a key (else a mouse button)
    u32 code = 0;      // the key code or the button
    bool down = false;  // a press (else a release)
  };
  // The pad record of a connected pad, else null.
  GamePadState* ConnectedPad(u32 pad);
  // Reads one connected pad and derives buttons, sticks and triggers from the read.
  void UpdateGamePad(GamePadState& pad, u32 index);

  bool viewportEnabled = false;  // viewport mapping on
  f32 viewportX = 0.0f;          // the view rectangle in client coordinates
  f32 viewportY = 0.0f;
  f32 viewportWidth = 0.0f;
  f32 viewportHeight = 0.0f;
  f32 targetWidth = 0.0f;        // the size of the coordinate space inside the view
  f32 targetHeight = 0.0f;
  bool trackingArmed = false;    // a leave notification is wanted (SDL reports leaves anyway)
  i32 mouseButtons[kMouseButtonCount] = {};  // states of buttons 0 .. 4
  i32 keys[kKeyCount] = {};                  // states by virtual-key code 0 .. 254
  std::vector<u32> changedMouseButtons;      // buttons changed since the last Update
  std::vector<u32> changedKeys;              // keys changed since the last Update
  std::vector<SyntheticInput> synthetic;     // synthesised input for the next Update, in order
  u16 leftStickDeadZone = 0;      // 7849 after Init
  u16 rightStickDeadZone = 0;     // 8689 after Init
  u16 leftTriggerThreshold = 0;   // 30 after Init
  u16 rightTriggerThreshold = 0;  // 30 after Init
  GamePadState gamePads[kGamePadCount];  // by pad index 0 .. 3
  bool mouseControl = true;              // SetMousePosition may move the cursor

  SDL_Window* window = nullptr;                 // the engine window (not owned)
  std::unique_ptr<IGamePadSource> padSource;    // where the pads are read
};
