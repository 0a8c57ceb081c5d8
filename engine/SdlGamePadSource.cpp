// SDL game controllers in the XInput shape.
#include "engine/SdlGamePadSource.h"

#include <SDL.h>

namespace {

// Rumble asked of SDL per start; renewed well before it runs out.
constexpr u32 kRumbleMilliseconds = 60000;
// Half of kRumbleMilliseconds, so a pad has 30 seconds of slack after the renewal falls due before
// its rumble runs out. The check runs only inside GetState, so the pad must be polled within that
// time.
constexpr u64 kRumbleRenewMilliseconds = 30000;

struct ButtonBit {
  SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
  u16 bit = 0;
};

// A button without a row here, such as SDL's guide button, never reaches the XInput record.
constexpr ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, GamePadButton::DPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GamePadButton::DPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamePadButton::DPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamePadButton::DPadRight},
    {SDL_CONTROLLER_BUTTON_START, GamePadButton::Start},
    {SDL_CONTROLLER_BUTTON_BACK, GamePadButton::Back},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, GamePadButton::LeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, GamePadButton::RightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamePadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GamePadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_A, GamePadButton::A},
    {SDL_CONTROLLER_BUTTON_B, GamePadButton::B},
    {SDL_CONTROLLER_BUTTON_X, GamePadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, GamePadButton::Y},
};

// SDL's Y axis grows downwards and XInput's upwards. The negation is done in i32 because -(-32768)
// is 32768, one more than i16 holds; it is cut to 32767. The other end, 32767, becomes -32767.
i16 UpPositive(i16 sdlY) {
  const i32 flipped = -static_cast<i32>(sdlY);
  return static_cast<i16>(flipped > 32767 ? 32767 : flipped);
}

// Shifting by 7 divides by 128: 32767 gives 255, 128 gives 1 and anything below 128 gives 0.
// Negative values are caught first, because their shifted value would wrap to a large u8.
u8 Trigger(i16 sdlTrigger) { return sdlTrigger <= 0 ? 0 : static_cast<u8>(sdlTrigger >> 7); }

// Gives the copy the other record's packet number, so that the comparison is decided by the
// remaining fields alone.
bool SameInputs(const GamePadRawState& a, const GamePadRawState& b) {
  GamePadRawState x = a;
  x.packetNumber = b.packetNumber;
  return x == b;
}

}  // namespace

// Uses no SDL calls or slot state, only the values passed in; GetState fills in the packet number
// afterwards.
GamePadRawState MapControllerValues(const SdlControllerValues& values) {
  GamePadRawState s;
  for (const ButtonBit& b : kButtonBits) {
    if (values.buttons[b.button]) s.buttons = static_cast<u16>(s.buttons | b.bit);
  }
  s.thumbLX = values.axes[SDL_CONTROLLER_AXIS_LEFTX];
  s.thumbLY = UpPositive(values.axes[SDL_CONTROLLER_AXIS_LEFTY]);
  s.thumbRX = values.axes[SDL_CONTROLLER_AXIS_RIGHTX];
  s.thumbRY = UpPositive(values.axes[SDL_CONTROLLER_AXIS_RIGHTY]);
  s.leftTrigger = Trigger(values.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
  s.rightTrigger = Trigger(values.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
  return s;
}

SdlGamePadSource::~SdlGamePadSource() {
  for (Slot& slot : m_Slots) Free(slot);
}

// The reset also clears the last read and the vibration, so the next controller at this index
// starts again from packet number 0 and does not inherit a rumble.
void SdlGamePadSource::Free(Slot& slot) {
  if (slot.controller != nullptr) SDL_GameControllerClose(slot.controller);
  slot = Slot{};
}

void SdlGamePadSource::Refresh() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
  // Detached controllers are freed before the device scan, so a new controller can take an index
  // that was given up in this same call.
  for (Slot& slot : m_Slots) {
    if (slot.controller != nullptr && !SDL_GameControllerGetAttached(slot.controller)) Free(slot);
  }
  const int count = SDL_NumJoysticks();
  for (int device = 0; device < count; ++device) {
    if (!SDL_IsGameController(device)) continue;
    // A device index can shift when controllers come and go, while the instance id stays with one
    // connection. The id is therefore what tells whether a device already has a slot.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    bool known = false;
    Slot* free = nullptr;
    for (Slot& slot : m_Slots) {
      if (slot.controller != nullptr && slot.id == id) known = true;
      if (slot.controller == nullptr && free == nullptr) free = &slot;
    }
    // With all four indices taken, further controllers are passed over; they are considered again
    // at the next Refresh.
    if (known || free == nullptr) continue;
    SDL_GameController* controller = SDL_GameControllerOpen(device);
    // The slot has not been written yet, so a failed open leaves it free for the next device.
    if (controller == nullptr) continue;
    free->controller = controller;
    free->id = id;
  }
}

u32 SdlGamePadSource::GetState(u32 pad, GamePadRawState& out) {
  if (pad >= kGamePadCount) return kGamePadNotConnected;
  Slot& slot = m_Slots[pad];
  if (slot.controller == nullptr) return kGamePadNotConnected;
  // A controller can be unplugged between two Refresh calls; its index is freed here at once
  // rather than reporting stale input.
  if (!SDL_GameControllerGetAttached(slot.controller)) {
    Free(slot);
    return kGamePadNotConnected;
  }
  SdlControllerValues values;
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    values.buttons[b] = SDL_GameControllerGetButton(slot.controller, static_cast<SDL_GameControllerButton>(b)) != 0;
  }
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
    values.axes[a] = SDL_GameControllerGetAxis(slot.controller, static_cast<SDL_GameControllerAxis>(a));
  }
  GamePadRawState now = MapControllerValues(values);
  // The old number is carried over first and raised only when an input differs. If the last read
  // had number 7, an identical read returns 7 again and one with a newly pressed button returns 8.
  now.packetNumber = slot.last.packetNumber;
  if (!SameInputs(now, slot.last)) now.packetNumber = slot.last.packetNumber + 1;
  slot.last = now;
  out = now;
  const bool vibrating = slot.vibration.leftMotorSpeed != 0 || slot.vibration.rightMotorSpeed != 0;
  // A rumble started at tick 1000 is started again by the first read at tick 31000 or later, which
  // also restarts the count.
  if (vibrating && SDL_GetTicks64() - slot.rumbleStartTicks >= kRumbleRenewMilliseconds) Rumble(slot);
  return kGamePadSuccess;
}

u32 SdlGamePadSource::SetState(u32 pad, const GamePadVibration& vibration) {
  if (pad >= kGamePadCount) return kGamePadNotConnected;
  Slot& slot = m_Slots[pad];
  if (slot.controller == nullptr || !SDL_GameControllerGetAttached(slot.controller)) return kGamePadNotConnected;
  // Kept in the slot because GetState repeats these speeds when it renews the rumble.
  slot.vibration = vibration;
  Rumble(slot);
  return kGamePadSuccess;
}

void SdlGamePadSource::Rumble(Slot& slot) {
  const bool stop = slot.vibration.leftMotorSpeed == 0 && slot.vibration.rightMotorSpeed == 0;
  // A pad without motors refuses; XInput accepts the speeds all the same, so the answer is ignored.
  SDL_GameControllerRumble(slot.controller, slot.vibration.leftMotorSpeed, slot.vibration.rightMotorSpeed,
                           stop ? 0 : kRumbleMilliseconds);
  slot.rumbleStartTicks = SDL_GetTicks64();
}
