// The one table between SDL's keyboard scancodes and the Windows virtual-key codes the engine
// speaks everywhere (its Input, the editor's shortcuts, the C# API): F1 = 112, 'W' = 87, ...
//
// Scancodes name physical key positions, so a key gives the code its position has on a US
// keyboard whatever the layout in use. Letters and digits are their upper-case ASCII codes.
// Both shift, both control and both alt keys give the generic codes 16, 17 and 18, as key
// messages on Windows carry them; the numeric keypad always gives the numpad codes.
#pragma once
#include <cstdint>

#include <SDL_scancode.h>

namespace Platform {

// Virtual-key codes that are not a letter or a digit (those are 'A'..'Z' and '0'..'9').
namespace Key {
inline constexpr std::uint32_t LeftButton = 0x01;    // mouse buttons, as the C# API asks them
inline constexpr std::uint32_t RightButton = 0x02;
inline constexpr std::uint32_t MiddleButton = 0x04;
inline constexpr std::uint32_t Backspace = 0x08;
inline constexpr std::uint32_t Tab = 0x09;
inline constexpr std::uint32_t Clear = 0x0C;
inline constexpr std::uint32_t Return = 0x0D;
inline constexpr std::uint32_t Shift = 0x10;
inline constexpr std::uint32_t Control = 0x11;
inline constexpr std::uint32_t Alt = 0x12;           // VK_MENU
inline constexpr std::uint32_t Pause = 0x13;
inline constexpr std::uint32_t CapsLock = 0x14;
inline constexpr std::uint32_t Escape = 0x1B;
inline constexpr std::uint32_t Space = 0x20;
inline constexpr std::uint32_t PageUp = 0x21;
inline constexpr std::uint32_t PageDown = 0x22;
inline constexpr std::uint32_t End = 0x23;
inline constexpr std::uint32_t Home = 0x24;
inline constexpr std::uint32_t Left = 0x25;
inline constexpr std::uint32_t Up = 0x26;
inline constexpr std::uint32_t Right = 0x27;
inline constexpr std::uint32_t Down = 0x28;
inline constexpr std::uint32_t Select = 0x29;
inline constexpr std::uint32_t Execute = 0x2B;
inline constexpr std::uint32_t PrintScreen = 0x2C;
inline constexpr std::uint32_t Insert = 0x2D;
inline constexpr std::uint32_t Delete = 0x2E;
inline constexpr std::uint32_t Help = 0x2F;
inline constexpr std::uint32_t LeftWindows = 0x5B;
inline constexpr std::uint32_t RightWindows = 0x5C;
inline constexpr std::uint32_t Apps = 0x5D;
inline constexpr std::uint32_t Sleep = 0x5F;
inline constexpr std::uint32_t Numpad0 = 0x60;       // Numpad0 + n for keypad digit n
inline constexpr std::uint32_t Multiply = 0x6A;
inline constexpr std::uint32_t Add = 0x6B;
inline constexpr std::uint32_t Separator = 0x6C;
inline constexpr std::uint32_t Subtract = 0x6D;
inline constexpr std::uint32_t Decimal = 0x6E;
inline constexpr std::uint32_t Divide = 0x6F;
inline constexpr std::uint32_t F1 = 0x70;            // F1 + n - 1 for Fn, up to F24
inline constexpr std::uint32_t F10 = 0x79;
inline constexpr std::uint32_t F24 = 0x87;
inline constexpr std::uint32_t NumLock = 0x90;
inline constexpr std::uint32_t ScrollLock = 0x91;
inline constexpr std::uint32_t LeftShift = 0xA0;     // the sided codes are accepted when
inline constexpr std::uint32_t RightShift = 0xA1;    // synthesising keys; key messages carry
inline constexpr std::uint32_t LeftControl = 0xA2;   // the generic ones
inline constexpr std::uint32_t RightControl = 0xA3;
inline constexpr std::uint32_t LeftAlt = 0xA4;
inline constexpr std::uint32_t RightAlt = 0xA5;
inline constexpr std::uint32_t BrowserBack = 0xA6;
inline constexpr std::uint32_t BrowserForward = 0xA7;
inline constexpr std::uint32_t BrowserRefresh = 0xA8;
inline constexpr std::uint32_t BrowserStop = 0xA9;
inline constexpr std::uint32_t BrowserSearch = 0xAA;
inline constexpr std::uint32_t BrowserFavorites = 0xAB;
inline constexpr std::uint32_t BrowserHome = 0xAC;
inline constexpr std::uint32_t VolumeMute = 0xAD;
inline constexpr std::uint32_t VolumeDown = 0xAE;
inline constexpr std::uint32_t VolumeUp = 0xAF;
inline constexpr std::uint32_t MediaNextTrack = 0xB0;
inline constexpr std::uint32_t MediaPreviousTrack = 0xB1;
inline constexpr std::uint32_t MediaStop = 0xB2;
inline constexpr std::uint32_t MediaPlayPause = 0xB3;
inline constexpr std::uint32_t LaunchMail = 0xB4;
inline constexpr std::uint32_t LaunchMediaSelect = 0xB5;
inline constexpr std::uint32_t LaunchApp1 = 0xB6;
inline constexpr std::uint32_t LaunchApp2 = 0xB7;
inline constexpr std::uint32_t Semicolon = 0xBA;     // VK_OEM_1, ";:" on a US keyboard
inline constexpr std::uint32_t Plus = 0xBB;          // VK_OEM_PLUS, "=+"
inline constexpr std::uint32_t Comma = 0xBC;         // VK_OEM_COMMA
inline constexpr std::uint32_t Minus = 0xBD;         // VK_OEM_MINUS
inline constexpr std::uint32_t Period = 0xBE;        // VK_OEM_PERIOD
inline constexpr std::uint32_t Slash = 0xBF;         // VK_OEM_2, "/?"
inline constexpr std::uint32_t Grave = 0xC0;         // VK_OEM_3, "`~"
inline constexpr std::uint32_t LeftBracket = 0xDB;   // VK_OEM_4, "[{"
inline constexpr std::uint32_t Backslash = 0xDC;     // VK_OEM_5, "\|"
inline constexpr std::uint32_t RightBracket = 0xDD;  // VK_OEM_6, "]}"
inline constexpr std::uint32_t Apostrophe = 0xDE;    // VK_OEM_7, "'\""
inline constexpr std::uint32_t Oem102 = 0xE2;        // the extra "<>" key of ISO keyboards
}  // namespace Key

// The virtual-key code of the key at `scancode`; 0 for a key that has none.
std::uint32_t VirtualKeyFromScancode(SDL_Scancode scancode);

// A scancode that gives `virtualKey` (the left one for the generic shift, control and alt
// codes; the sided codes 0xA0-0xA5 give their side); SDL_SCANCODE_UNKNOWN when no key does.
SDL_Scancode ScancodeFromVirtualKey(std::uint32_t virtualKey);

}  // namespace Platform
