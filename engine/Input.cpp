// The key, button and pad state machines, the viewport mapping, and the SDL cursor and event
// calls of the engine's Input.
#include "engine/Input.h"

#include <SDL.h>

#include <cmath>
#include <limits>
#include <utility>

#include "core/Log.h"
#include "platform/KeyCodes.h"

namespace {

// The recommended XInput dead zones of the two sticks and the trigger threshold.
constexpr u16 kLeftStickDeadZone = 7849;
constexpr u16 kRightStickDeadZone = 8689;
constexpr u16 kTriggerThreshold = 30;

// A press and release cycle runs kUp, kPressed, kHeld, kReleased, kUp. GetKeyState and
// GetMouseButtonState return these numbers as they are, so changing them changes what callers see.
constexpr i32 kUp = 0;
constexpr i32 kHeld = 1;
constexpr i32 kPressed = 2;
constexpr i32 kReleased = 3;

// The pad-button bits the update looks at: every bit but 10 and 11.
constexpr bool IsUsedPadBit(u32 bit) { return bit != 10 && bit != 11; }

// Pressed becomes held; anything else that changed becomes up. Empties `changed`.
void Advance(i32* states, std::vector<u32>& changed) {
  // A key pressed and released between two updates is listed twice. That is harmless: the first
  // visit turns kReleased into kUp, the second leaves it kUp. A kPressed index is listed only
  // once, since Press accepts only kUp.
  for (u32 index : changed) states[index] = states[index] == kPressed ? kHeld : kUp;
  changed.clear();
}

void Press(i32* states, std::vector<u32>& changed, u32 index) {
  if (states[index] != kUp) return;  // held, pressed or released this frame: auto-repeat and the like
  states[index] = kPressed;
  changed.push_back(index);
}

// Takes effect from any state, even without an earlier press, and lists the index so that the next
// Advance returns it to kUp.
void Release(i32* states, std::vector<u32>& changed, u32 index) {
  states[index] = kReleased;
  changed.push_back(index);
}

// Direction and magnitude of one stick.
void Stick(i16 rawX, i16 rawY, u16 deadZone, Float2& direction, f32& magnitude) {
  const f32 x = static_cast<f32>(rawX);
  const f32 y = static_cast<f32>(rawY);
  const f32 m = std::sqrt(x * x + y * y);
  // The centre has no direction and would divide by zero. Inside the dead zone the direction is
  // still a unit vector; only the magnitude drops to 0.
  direction = m > 0.0f ? Float2{x / m, y / m} : Float2{};
  const f32 zone = static_cast<f32>(deadZone);
  // Rescales so that the value starts at 0 on the edge of the zone instead of jumping. With zone
  // 7849, a length of 20000 gives 12151 / 24918, about 0.49. A diagonal can be longer than 32767,
  // so the length is capped to keep the result at most 1.
  magnitude = m > zone ? (std::fmin(m, 32767.0f) - zone) / (32767.0f - zone) : 0.0f;
}

// Same rescaling as for the sticks: with threshold 30, a raw 30 gives 0, 31 gives 1 / 225 and 255
// gives 1.
f32 Trigger(u8 raw, u16 threshold) {
  const f32 t = static_cast<f32>(raw);
  const f32 limit = static_cast<f32>(threshold);
  return raw > threshold ? (std::fmin(t, 255.0f) - limit) / (255.0f - limit) : 0.0f;
}

// Guards a float to int cast, which is undefined for NaN, infinity and values out of range. The
// largest int rounds up to 2147483648 as a float, so the upper comparison has to be strict.
bool FitsInt(f32 v) {
  return std::isfinite(v) && v > static_cast<f32>(std::numeric_limits<int>::min()) &&
         v < static_cast<f32>(std::numeric_limits<int>::max());
}

}  // namespace

Input::Input(SDL_Window* engineWindow, std::unique_ptr<IGamePadSource> pads)
    : window(engineWindow), padSource(std::move(pads)) {}

void Input::Init() {
  leftStickDeadZone = kLeftStickDeadZone;
  rightStickDeadZone = kRightStickDeadZone;
  leftTriggerThreshold = kTriggerThreshold;
  rightTriggerThreshold = kTriggerThreshold;
  for (i32& k : keys) k = kUp;
  for (i32& b : mouseButtons) b = kUp;
  changedKeys.clear();
  changedMouseButtons.clear();
  trackingArmed = false;
  // Fills in which pads are connected; until a poll has found a pad, Update does not read it.
  PollGamePadConnections();
  Core::Log::App()->info("Input Initialized!");
}

void Input::Shutdown() {}

void Input::Update() {
  // Advancing comes before the replay of the queue below. In the other order a synthesised press
  // would turn from kPressed to kHeld at once, and GetKeyPressed would never report it.
  Advance(mouseButtons, changedMouseButtons);
  Advance(keys, changedKeys);
  for (u32 i = 0; i < kGamePadCount; ++i) {
    if (gamePads[i].connected) UpdateGamePad(gamePads[i], i);
  }
  // The synthesised presses and releases since the last Update, in their order: this frame's
  // systems see them as they would see the window's messages.
  std::vector<SyntheticInput> queued;
  // Takes the whole queue and leaves the member empty, so each entry is replayed once.
  queued.swap(synthetic);
  for (const SyntheticInput& s : queued) {
    if (s.key) {
      // Goes through the same handlers as real input, so the rules of Press and Release hold here
      // too: a synthesised press of a key that is already held changes nothing.
      s.down ? OnKeyDown(s.code) : OnKeyUp(s.code);
    } else {
      s.down ? OnMouseButtonDown(s.code) : OnMouseButtonUp(s.code);
    }
  }
}

void Input::UpdateGamePad(GamePadState& pad, u32 index) {
  // Runs before the early returns below, so a pressed button becomes held even when the pad
  // reports nothing new. It also lets a button released right after its press pass the kHeld test
  // further down.
  Advance(pad.buttons, pad.changedButtons);
  GamePadRawState read;
  const u32 result = padSource ? padSource->GetState(index, read) : kGamePadNotConnected;
  if (result == kGamePadNotConnected) {
    // From here on Update skips this pad until PollGamePadConnections finds it again.
    pad.connected = false;
    return;
  }
  // An unchanged packet number means the pad's input is the same as at the last read. On an error
  // other than a missing pad, the last sticks and triggers stay in place.
  if (result != kGamePadSuccess || read.packetNumber == pad.state.packetNumber) return;
  pad.state = read;
  for (u32 bit = 0; bit < kGamePadButtonCount; ++bit) {
    if (!IsUsedPadBit(bit)) continue;
    // Bit 12, for example, tests mask 0x1000.
    const bool set = (read.buttons & (1u << bit)) != 0;
    if (set && pad.buttons[bit] == kUp) {
      pad.buttons[bit] = kPressed;
      pad.changedButtons.push_back(bit);
    } else if (!set && pad.buttons[bit] == kHeld) {
      pad.buttons[bit] = kReleased;
      pad.changedButtons.push_back(bit);
    }
  }
  Stick(read.thumbLX, read.thumbLY, leftStickDeadZone, pad.leftStick, pad.leftStickMagnitude);
  Stick(read.thumbRX, read.thumbRY, rightStickDeadZone, pad.rightStick, pad.rightStickMagnitude);
  pad.leftTrigger = Trigger(read.leftTrigger, leftTriggerThreshold);
  pad.rightTrigger = Trigger(read.rightTrigger, rightTriggerThreshold);
}

void Input::PollGamePadConnections() {
  // Lets the source update itself before the pads are queried one by one.
  if (padSource) padSource->Refresh();
  for (u32 i = 0; i < kGamePadCount; ++i) {
    GamePadState& pad = gamePads[i];
    pad.state = GamePadRawState{};
    const bool found = padSource && padSource->GetState(i, pad.state) == kGamePadSuccess;
    if (found && !pad.connected) {
      // A pad that comes back starts clean: nothing from before its absence reads as held.
      const GamePadRawState read = pad.state;
      // Replaces the whole record, including the read just stored in it, which is why that read is
      // saved first and put back after.
      pad = GamePadState{};
      pad.state = read;
    }
    pad.connected = found;
  }
}

void Input::TrackMouse() { trackingArmed = true; }

void Input::OnMouseLeave() { trackingArmed = false; }

void Input::OnMouseButtonDown(u32 button) {
  if (button < kMouseButtonCount) Press(mouseButtons, changedMouseButtons, button);
}

void Input::OnMouseButtonUp(u32 button) {
  if (button < kMouseButtonCount) Release(mouseButtons, changedMouseButtons, button);
}

void Input::OnKeyDown(u32 key) {
  if (key < kKeyCount) Press(keys, changedKeys, key);
}

void Input::OnKeyUp(u32 key) {
  if (key < kKeyCount) Release(keys, changedKeys, key);
}

// A code out of range reads as up, so the key queries built on this need no range check of their
// own.
i32 Input::GetKeyState(u32 key) const { return key < kKeyCount ? keys[key] : kUp; }

i32 Input::GetMouseButtonState(u32 button) const {
  return button < kMouseButtonCount ? mouseButtons[button] : kUp;
}

bool Input::GetKeyPressed(u32 key) { return GetKeyState(key) == kPressed; }

// True on the frame of the press as well as while held, so GetKeyPressed and GetKeyDown both hold
// on that first frame.
bool Input::GetKeyDown(u32 key) {
  const i32 s = GetKeyState(key);
  return s == kHeld || s == kPressed;
}

bool Input::GetKeyUp(u32 key) { return GetKeyState(key) == kReleased; }

bool Input::GetMouseButtonPressed(u32 button) { return GetMouseButtonState(button) == kPressed; }

bool Input::GetMouseButtonDown(u32 button) {
  const i32 s = GetMouseButtonState(button);
  return s == kHeld || s == kPressed;
}

bool Input::GetMouseButtonUp(u32 button) { return GetMouseButtonState(button) == kReleased; }

Float2 Input::CursorInWindow() const {
  // Without a window or the video subsystem the cursor reads as (0, 0).
  if (window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return {};
  int gx = 0;
  int gy = 0;
  int wx = 0;
  int wy = 0;
  // Subtracts the window's position from the desktop position: 500 on the desktop with the window
  // at 420 gives 80. A cursor left of or above the window gives negative values.
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window, &wx, &wy);
  return {static_cast<f32>(gx - wx), static_cast<f32>(gy - wy)};
}

Float2 Input::GetMousePosition() { return WindowToViewport(CursorInWindow()); }

void Input::SetMouseControl(bool allowed) { mouseControl = allowed; }

// Takes viewport coordinates, the same space that GetMousePosition returns, and does nothing while
// mouse control is off.
void Input::SetMousePosition(Float2 position) {
  if (!mouseControl || window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  const Float2 p = ViewportToWindow(position);
  // The mapped position can be NaN or huge when the caller's value is, so it is tested before the
  // casts, which drop the fraction.
  if (!FitsInt(p.x) || !FitsInt(p.y)) return;
  SDL_WarpMouseInWindow(window, static_cast<int>(p.x), static_cast<int>(p.y));
}

void Input::PushMouseButton(u32 button, bool down) {
  if (button >= kMouseButtonCount) return;
  // Buttons 3 and 4 pass the range check above and end up as 2.
  const u32 b = button == 0 ? 0 : button == 1 ? 1 : 2;  // any other button is the middle one
  synthetic.push_back({false, b, down});
}

void Input::PushKey(u32 key, bool down) {
  if (key >= kKeyCount) return;
  // The code as the keyboard reports that key (left and right Shift give Shift, ...); a code no
  // key gives changes nothing.
  const SDL_Scancode scancode = Platform::ScancodeFromVirtualKey(key);
  if (scancode == SDL_SCANCODE_UNKNOWN) return;
  const u32 reported = Platform::VirtualKeyFromScancode(scancode);
  if (reported == 0) return;
  synthetic.push_back({true, reported, down});
}

// Synthesised input changes this input's state only, at its next Update (where the window's
// messages of a frame come in too): it reaches no other program and no window message, so
// neither the editor's UI nor its shortcuts see it.
void Input::SetMouseDown(u32 button) { PushMouseButton(button, true); }

void Input::SetMouseReleased(u32 button) { PushMouseButton(button, false); }

void Input::SetKeyDown(u32 key) { PushKey(key, true); }

void Input::SetKeyReleased(u32 key) { PushKey(key, false); }

// The shared gate of the pad queries: a null result makes them answer false, zero or (0, 0), even
// though the record of a disconnected pad still holds its last values.
GamePadState* Input::ConnectedPad(u32 pad) {
  return pad < kGamePadCount && gamePads[pad].connected ? &gamePads[pad] : nullptr;
}

bool Input::GetGamePadConnected(u32 pad) { return ConnectedPad(pad) != nullptr; }

bool Input::GetGamePadButtonPressed(u32 pad, u32 button) {
  const GamePadState* p = ConnectedPad(pad);
  return p != nullptr && button < kGamePadButtonCount && p->buttons[button] == kPressed;
}

// True from the update after the press while the button stays held. On the frame of the press
// itself only GetGamePadButtonPressed is true, unlike GetKeyDown for keys.
bool Input::GetGamePadButtonDown(u32 pad, u32 button) {
  const GamePadState* p = ConnectedPad(pad);
  return p != nullptr && button < kGamePadButtonCount && p->buttons[button] == kHeld;
}

bool Input::GetGamePadButtonUp(u32 pad, u32 button) {
  const GamePadState* p = ConnectedPad(pad);
  return p != nullptr && button < kGamePadButtonCount && p->buttons[button] == kReleased;
}

Float2 Input::GetGamePadAnalogDirection(u32 pad, u32 stick) {
  const GamePadState* p = ConnectedPad(pad);
  if (p == nullptr) return {};
  if (stick == 0) return p->leftStick;
  if (stick == 1) return p->rightStick;
  return {};
}

f32 Input::GetGamePadAnalogMagnitude(u32 pad, u32 analog) {
  const GamePadState* p = ConnectedPad(pad);
  if (p == nullptr) return 0.0f;
  // 0 and 1 are the sticks, numbered as in GetGamePadAnalogDirection; 2 and 3 are the triggers.
  switch (analog) {
    case 0: return p->leftStickMagnitude;
    case 1: return p->rightStickMagnitude;
    case 2: return p->leftTrigger;
    case 3: return p->rightTrigger;
    default: return 0.0f;
  }
}

void Input::GamePadVibrate(u32 pad, u16 leftSpeed, u16 rightSpeed) {
  GamePadState* p = ConnectedPad(pad);
  if (p == nullptr) return;
  // The speeds are kept here because the vibration queries answer from this record, not from the
  // device. They therefore report what was last requested.
  p->vibration.leftMotorSpeed = leftSpeed;
  p->vibration.rightMotorSpeed = rightSpeed;
  if (padSource) padSource->SetState(pad, p->vibration);
}

bool Input::GetGamePadVibrating(u32 pad) {
  const GamePadState* p = ConnectedPad(pad);
  return p != nullptr && (p->vibration.leftMotorSpeed != 0 || p->vibration.rightMotorSpeed != 0);
}

u16 Input::GetGamePadVibrationLeftMotor(u32 pad) {
  const GamePadState* p = ConnectedPad(pad);
  return p != nullptr ? p->vibration.leftMotorSpeed : 0;
}

u16 Input::GetGamePadVibrationRightMotor(u32 pad) {
  const GamePadState* p = ConnectedPad(pad);
  return p != nullptr ? p->vibration.rightMotorSpeed : 0;
}

void Input::SetViewport(bool enabled, f32 x, f32 y, f32 width, f32 height, f32 targetW, f32 targetH) {
  viewportEnabled = enabled;
  viewportX = x;
  viewportY = y;
  viewportWidth = width;
  viewportHeight = height;
  targetWidth = targetW;
  targetHeight = targetH;
}

Float2 Input::WindowToViewport(Float2 position) {
  if (!viewportEnabled) return position;
  // A collapsed view holds no point (and would divide by zero).
  if (!(viewportWidth > 0.0f) || !(viewportHeight > 0.0f)) return {};
  // With the view at x = 100, 400 wide and a target 800 wide, a cursor at 300 gives 200 / 400 *
  // 800 = 400.
  const f32 u = (position.x - viewportX) / viewportWidth * targetWidth;
  const f32 v = (position.y - viewportY) / viewportHeight * targetHeight;
  // A point outside the view gives (0, 0), which callers cannot tell from the top left corner.
  if (u < 0.0f || v < 0.0f || u > targetWidth || v > targetHeight) return {};
  return {u, v};
}

Float2 Input::ViewportToWindow(Float2 position) {
  if (!viewportEnabled) return position;
  const f32 u = position.x;
  const f32 v = position.y;
  if (u < 0.0f || v < 0.0f || u > targetWidth || v > targetHeight) return {};
  if (!(targetWidth > 0.0f) || !(targetHeight > 0.0f)) return {};
  // The inverse of WindowToViewport: with the same numbers, 400 / 800 * 400 + 100 = 300.
  return {u / targetWidth * viewportWidth + viewportX, v / targetHeight * viewportHeight + viewportY};
}
