// Game pads read from SDL game controllers, in the shape of XInput: the first four controllers
// take indices 0 to 3 and keep them while attached (a new one takes the lowest free index); the
// buttons, sticks and triggers become the XInput record, with the stick Y axes turned up-positive;
// a packet number counts the changes; vibration goes through SDL_GameControllerRumble.
//
// SDL's rumble stops by itself after at most about a minute, while XInput vibration lasts until
// changed, so a running vibration is renewed from GetState every 30 seconds.
#pragma once
#include <SDL_gamecontroller.h>

#include "engine/GamePad.h"

// The raw values of one SDL game controller, as read by the SDL source.
struct SdlControllerValues {
  bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};  // by SDL_GameControllerButton
  i16 axes[SDL_CONTROLLER_AXIS_MAX] = {};        // by SDL_GameControllerAxis, SDL's ranges
};

// The XInput record of `values` (packet number 0): button bits, sticks with Y negated (and
// -32768 kept inside i16), triggers 0..32767 cut to 0..255.
GamePadRawState MapControllerValues(const SdlControllerValues& values);

// The program's pad source. Needs SDL's game-controller subsystem; without it no pad is found.
class SdlGamePadSource final : public IGamePadSource {
public:
  SdlGamePadSource() = default;
  ~SdlGamePadSource() override;
  SdlGamePadSource(const SdlGamePadSource&) = delete;
  SdlGamePadSource& operator=(const SdlGamePadSource&) = delete;

  // Closes controllers that are gone and opens new ones into free indices.
  void Refresh() override;
  // Reads the controller at `pad`; kGamePadNotConnected when there is none or it was detached.
  u32 GetState(u32 pad, GamePadRawState& out) override;
  // Starts (or, with two zero speeds, stops) the rumble of the controller at `pad`.
  u32 SetState(u32 pad, const GamePadVibration& vibration) override;

private:
  // One index's controller.
  struct Slot {
    SDL_GameController* controller = nullptr;  // null when the index is free
    SDL_JoystickID id = -1;                    // the controller's instance id
    GamePadRawState last;                      // the last read, packet number included
    GamePadVibration vibration;                // the speeds last set
    u64 rumbleStartTicks = 0;                  // SDL ticks when the rumble was last (re)started
  };

  void Free(Slot& slot);
  void Rumble(Slot& slot);

  Slot m_Slots[kGamePadCount];  // by pad index
};
