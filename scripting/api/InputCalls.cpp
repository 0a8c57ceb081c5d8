// The internal calls of the C# classes Input, Time and Debug: the engine's keyboard, mouse and
// game-pad state, the frame and fixed-step times and the time scale, a log line and a debug line.
#include "core/Event.h"
#include "core/IInput.h"
#include "core/Log.h"
#include "graphics/DebugDrawEvents.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "scripting/ScriptingLink.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

// Passes script queries and commands on to the engine through the scripting link and gives neutral
// results when the link has nothing to offer. The Input calls ask the link for the input object on
// each use and test it for null first, so they keep no pointer between calls. Script integers pass
// through Code, and the three key queries go through MouseButtonOfKey before that. The Time calls
// read or write the engine's own values through the link's pointers, while Log and DrawLine go to
// the log and the event bus without touching the link. The Register functions bind all of these to
// their C# names and must run before a script makes such a call.
IInput* In() { return ScriptLink().Input(); }

// The virtual-key codes of the mouse buttons, which the key queries answer from the mouse.
bool MouseButtonOfKey(i32 key, u32& button) {
  switch (key) {
    case 1: button = 0; return true;
    case 2: button = 1; return true;
    case 4: button = 2; return true;
    default: return false;
  }
}

// Folds all negative values into the single code 4294967295, where a plain cast would turn -5 into
// 4294967291, a different large code for each input.
u32 Code(i32 value) { return value < 0 ? ~0u : static_cast<u32>(value); }

// Key 2 is answered by mouse button 1, while key 65 goes to the keyboard as 65. The mouse test
// comes first and takes the raw signed value; Code is applied only on the keyboard path.
bool GetKeyPressed(i32 key) {
  IInput* in = In();
  if (in == nullptr) return false;
  u32 button = 0;
  return MouseButtonOfKey(key, button) ? in->GetMouseButtonPressed(button) : in->GetKeyPressed(Code(key));
}
bool GetKeyDown(i32 key) {
  IInput* in = In();
  if (in == nullptr) return false;
  u32 button = 0;
  return MouseButtonOfKey(key, button) ? in->GetMouseButtonDown(button) : in->GetKeyDown(Code(key));
}
bool GetKeyUp(i32 key) {
  IInput* in = In();
  if (in == nullptr) return false;
  u32 button = 0;
  return MouseButtonOfKey(key, button) ? in->GetMouseButtonUp(button) : in->GetKeyUp(Code(key));
}
bool GetMouseButtonPressed(i32 b) { return In() != nullptr && In()->GetMouseButtonPressed(Code(b)); }
bool GetMouseButtonDown(i32 b) { return In() != nullptr && In()->GetMouseButtonDown(Code(b)); }
bool GetMouseButtonUp(i32 b) { return In() != nullptr && In()->GetMouseButtonUp(Code(b)); }
// A Vector2 object is made even without an input object, so the script still has a value to read.
MonoObject* GetMousePosition() {
  const Float2 p = In() != nullptr ? In()->GetMousePosition() : Float2{};
  return MonoWrapper::MakeVector2({p.x, p.y});
}
void SetMousePosition(f32 x, f32 y) {
  if (In() != nullptr) In()->SetMousePosition({x, y});
}
bool GetGamePadConnected(i32 pad) { return In() != nullptr && In()->GetGamePadConnected(Code(pad)); }
// Pad and button are converted separately, so a negative pad does not alter the button code.
bool GetGamePadButtonPressed(i32 pad, i32 b) {
  return In() != nullptr && In()->GetGamePadButtonPressed(Code(pad), Code(b));
}
bool GetGamePadButtonDown(i32 pad, i32 b) { return In() != nullptr && In()->GetGamePadButtonDown(Code(pad), Code(b)); }
bool GetGamePadButtonUp(i32 pad, i32 b) { return In() != nullptr && In()->GetGamePadButtonUp(Code(pad), Code(b)); }
MonoObject* GetGamePadAnalogDirection(i32 pad, i32 analog) {
  const Float2 d = In() != nullptr ? In()->GetGamePadAnalogDirection(Code(pad), Code(analog)) : Float2{};
  return MonoWrapper::MakeVector2({d.x, d.y});
}
f32 GetGamePadAnalogMagnitude(i32 pad, i32 analog) {
  return In() != nullptr ? In()->GetGamePadAnalogMagnitude(Code(pad), Code(analog)) : 0.0f;
}
// The pad index goes through Code but the speeds do not, so a speed of -1 arrives as 65535.
void GamePadVibrate(i32 pad, i32 left, i32 right) {
  // Both speeds are cut to their low 16 bits (70000 becomes 4464).
  if (In() != nullptr) In()->GamePadVibrate(Code(pad), static_cast<u16>(left), static_cast<u16>(right));
}
bool GetGamePadVibrating(i32 pad) { return In() != nullptr && In()->GetGamePadVibrating(Code(pad)); }
u16 GetGamePadVibrationLeftMotor(i32 pad) { return In() != nullptr ? In()->GetGamePadVibrationLeftMotor(Code(pad)) : 0; }
u16 GetGamePadVibrationRightMotor(i32 pad) {
  return In() != nullptr ? In()->GetGamePadVibrationRightMotor(Code(pad)) : 0;
}
// The code goes to the keyboard state as it is, without the mouse translation of the key queries;
// mouse buttons are set by index through SetMouseDown.
void SetKeyDown(i32 key) {
  if (In() != nullptr) In()->SetKeyDown(Code(key));
}
void SetKeyReleased(i32 key) {
  if (In() != nullptr) In()->SetKeyReleased(Code(key));
}
void SetMouseDown(i32 b) {
  if (In() != nullptr) In()->SetMouseDown(Code(b));
}
void SetMouseReleased(i32 b) {
  if (In() != nullptr) In()->SetMouseReleased(Code(b));
}

f32 GetDeltaTime() { return ScriptLink().deltaTime != nullptr ? *ScriptLink().deltaTime : 0.0f; }
// The plain fixed step: the fixed steps already follow the scaled clock, so scaling the step
// again would move a FixedUpdate script by the square of the time scale.
f32 GetFixedDeltaTime() { return ScriptLink().fixedDeltaTime != nullptr ? *ScriptLink().fixedDeltaTime : 0.0f; }
// Falls back to 1 rather than 0, so a script that multiplies by the scale is unaffected when the
// link has none.
f32 GetTimeScale() { return ScriptLink().timeScale != nullptr ? *ScriptLink().timeScale : 1.0f; }
// Stores the value unchecked, zero and negatives included, in the variable GetTimeScale reads.
// Without a link pointer the value is dropped and GetTimeScale still gives 1.
void SetTimeScale(f32 scale) {
  if (ScriptLink().timeScale != nullptr) *ScriptLink().timeScale = scale;
}

// The message is an argument of the "{0}" format, not the format itself, so braces in a script's
// text are printed as they stand.
void Log(MonoString* message) { Core::Log::App()->info("{0}", MonoWrapper::ToStdString(message)); }
// Both ends are copied into the event, which therefore holds no reference to the script's objects.
void DrawLine(MonoObject* start, MonoObject* end) {
  DrawLineEvent e;
  MonoWrapper::ReadVector3(start, e.start);
  MonoWrapper::ReadVector3(end, e.end);
  Core::Event::Publish(e);
}
void DrawSphere(MonoObject*, f32) {}

}  // namespace

// Mono finds an internal call by its class and method name, so these strings must match the C#
// declarations; unlike the component calls, they carry no "_Internal" suffix.
void RegisterDebugCalls() {
  AddInternalCall<&Log>("Log", "Debug");
  AddInternalCall<&DrawLine>("DrawLine", "Debug");
  AddInternalCall<&DrawSphere>("DrawSphere", "Debug");
}

// The parameter and return types of each function must also agree with its C# declaration, as the
// arguments are passed without conversion.
void RegisterInputCalls() {
  AddInternalCall<&GetKeyPressed>("GetKeyPressed", "Input");
  AddInternalCall<&GetKeyDown>("GetKeyDown", "Input");
  AddInternalCall<&GetKeyUp>("GetKeyUp", "Input");
  AddInternalCall<&GetMouseButtonPressed>("GetMouseButtonPressed", "Input");
  AddInternalCall<&GetMouseButtonDown>("GetMouseButtonDown", "Input");
  AddInternalCall<&GetMouseButtonUp>("GetMouseButtonUp", "Input");
  AddInternalCall<&GetMousePosition>("GetMousePosition", "Input");
  AddInternalCall<&SetMousePosition>("SetMousePosition", "Input");
  AddInternalCall<&GetGamePadConnected>("GetGamePadConnected", "Input");
  AddInternalCall<&GetGamePadButtonPressed>("GetGamePadButtonPressed", "Input");
  AddInternalCall<&GetGamePadButtonDown>("GetGamePadButtonDown", "Input");
  AddInternalCall<&GetGamePadButtonUp>("GetGamePadButtonUp", "Input");
  AddInternalCall<&GetGamePadAnalogDirection>("GetGamePadAnalogDirection", "Input");
  AddInternalCall<&GetGamePadAnalogMagnitude>("GetGamePadAnalogMagnitude", "Input");
  AddInternalCall<&GamePadVibrate>("GamePadVibrate", "Input");
  AddInternalCall<&GetGamePadVibrating>("GetGamePadVibrating", "Input");
  AddInternalCall<&GetGamePadVibrationLeftMotor>("GetGamePadVibrationLeftMotor", "Input");
  AddInternalCall<&GetGamePadVibrationRightMotor>("GetGamePadVibrationRightMotor", "Input");
  AddInternalCall<&SetKeyDown>("SetKeyDown", "Input");
  AddInternalCall<&SetKeyReleased>("SetKeyReleased", "Input");
  AddInternalCall<&SetMouseDown>("SetMouseDown", "Input");
  AddInternalCall<&SetMouseReleased>("SetMouseReleased", "Input");
}

void RegisterTimeCalls() {
  AddInternalCall<&GetDeltaTime>("GetDeltaTime", "Time");
  AddInternalCall<&GetFixedDeltaTime>("GetFixedDeltaTime", "Time");
  AddInternalCall<&GetTimeScale>("GetTimeScale", "Time");
  AddInternalCall<&SetTimeScale>("SetTimeScale", "Time");
}

}  // namespace Quor
