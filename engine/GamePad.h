// Game pads as the engine's Input sees them: the XInput state and vibration records of pads 0 to
// 3, and the seam that reads them (IGamePadSource). The program reads SDL game controllers
// (SdlGamePadSource); tests give the Input a scripted source.
#pragma once
#include "core/Types.h"

// Number of pads, by user index 0 to 3.
inline constexpr u32 kGamePadCount = 4;
// Answers of a pad source: the read or write worked / no pad at that index (XInput's
// ERROR_DEVICE_NOT_CONNECTED).
inline constexpr u32 kGamePadSuccess = 0;
inline constexpr u32 kGamePadNotConnected = 1167;

// Button bits of GamePadRawState::buttons (bits 10 and 11 are never set).
namespace GamePadButton {
inline constexpr u16 DPadUp = 0x0001;
inline constexpr u16 DPadDown = 0x0002;
inline constexpr u16 DPadLeft = 0x0004;
inline constexpr u16 DPadRight = 0x0008;
inline constexpr u16 Start = 0x0010;
inline constexpr u16 Back = 0x0020;
inline constexpr u16 LeftThumb = 0x0040;
inline constexpr u16 RightThumb = 0x0080;
inline constexpr u16 LeftShoulder = 0x0100;
inline constexpr u16 RightShoulder = 0x0200;
inline constexpr u16 A = 0x1000;
inline constexpr u16 B = 0x2000;
inline constexpr u16 X = 0x4000;
inline constexpr u16 Y = 0x8000;
}  // namespace GamePadButton

// One read of a pad, as XInputGetState gives it.
struct GamePadRawState {
  u32 packetNumber = 0;  // changes whenever anything below changes
  u16 buttons = 0;       // GamePadButton bits
  u8 leftTrigger = 0;    // 0 .. 255
  u8 rightTrigger = 0;   // 0 .. 255
  i16 thumbLX = 0;       // left stick, -32768 .. 32767, right positive
  i16 thumbLY = 0;       // left stick, up positive
  i16 thumbRX = 0;       // right stick
  i16 thumbRY = 0;

  bool operator==(const GamePadRawState& o) const {
    return packetNumber == o.packetNumber && buttons == o.buttons && leftTrigger == o.leftTrigger &&
           rightTrigger == o.rightTrigger && thumbLX == o.thumbLX && thumbLY == o.thumbLY &&
           thumbRX == o.thumbRX && thumbRY == o.thumbRY;
  }
};

// Motor speeds of a pad, as XInputSetState takes them.
struct GamePadVibration {
  u16 leftMotorSpeed = 0;   // the low-frequency motor
  u16 rightMotorSpeed = 0;  // the high-frequency motor
};

// Where the Input reads its pads. Main thread only.
class IGamePadSource {
public:
  virtual ~IGamePadSource() = default;
  // Looks for pads again (a pad was plugged in or removed); pads keep their index while attached.
  virtual void Refresh() = 0;
  // Reads pad `pad` (below kGamePadCount): kGamePadSuccess and `out` filled, or kGamePadNotConnected.
  virtual u32 GetState(u32 pad, GamePadRawState& out) = 0;
  // Sets the motor speeds of pad `pad` until changed: kGamePadSuccess or kGamePadNotConnected.
  virtual u32 SetState(u32 pad, const GamePadVibration& vibration) = 0;
};
