// The scancode / virtual-key table: one list of pairs, read forwards through an array indexed by
// scancode and backwards by a walk that takes the first pair of a code.
#include "platform/KeyCodes.h"

#include <array>
#include <cstddef>

namespace Platform {
namespace {

// Translates between SDL scancodes, which name physical key positions, and numeric virtual-key
// codes. Both directions draw on kPairs, so an ordinary key needs just one entry there.
// VirtualKeyFromScancode indexes an array built from that list on first use;
// ScancodeFromVirtualKey scans the list in order and turns to kSidedPairs when nothing matched.
// The two are not exact inverses: keypad Enter gives Key::Return, yet Key::Return gives the main
// Return key. An unmapped input yields 0 one way and SDL_SCANCODE_UNKNOWN the other.
struct KeyPair {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  std::uint32_t virtualKey = 0;
};

// Where several keys give one code, the key listed first is the one a synthesised key presses.
constexpr KeyPair kPairs[] = {
    {SDL_SCANCODE_A, 'A'}, {SDL_SCANCODE_B, 'B'}, {SDL_SCANCODE_C, 'C'}, {SDL_SCANCODE_D, 'D'},
    {SDL_SCANCODE_E, 'E'}, {SDL_SCANCODE_F, 'F'}, {SDL_SCANCODE_G, 'G'}, {SDL_SCANCODE_H, 'H'},
    {SDL_SCANCODE_I, 'I'}, {SDL_SCANCODE_J, 'J'}, {SDL_SCANCODE_K, 'K'}, {SDL_SCANCODE_L, 'L'},
    {SDL_SCANCODE_M, 'M'}, {SDL_SCANCODE_N, 'N'}, {SDL_SCANCODE_O, 'O'}, {SDL_SCANCODE_P, 'P'},
    {SDL_SCANCODE_Q, 'Q'}, {SDL_SCANCODE_R, 'R'}, {SDL_SCANCODE_S, 'S'}, {SDL_SCANCODE_T, 'T'},
    {SDL_SCANCODE_U, 'U'}, {SDL_SCANCODE_V, 'V'}, {SDL_SCANCODE_W, 'W'}, {SDL_SCANCODE_X, 'X'},
    {SDL_SCANCODE_Y, 'Y'}, {SDL_SCANCODE_Z, 'Z'},
    {SDL_SCANCODE_0, '0'}, {SDL_SCANCODE_1, '1'}, {SDL_SCANCODE_2, '2'}, {SDL_SCANCODE_3, '3'},
    {SDL_SCANCODE_4, '4'}, {SDL_SCANCODE_5, '5'}, {SDL_SCANCODE_6, '6'}, {SDL_SCANCODE_7, '7'},
    {SDL_SCANCODE_8, '8'}, {SDL_SCANCODE_9, '9'},
    {SDL_SCANCODE_RETURN, Key::Return},
    {SDL_SCANCODE_KP_ENTER, Key::Return},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Plus},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_NONUSHASH, Key::Backslash},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Apostrophe},
    {SDL_SCANCODE_GRAVE, Key::Grave},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::Oem102},
    {SDL_SCANCODE_CAPSLOCK, Key::CapsLock},
    {SDL_SCANCODE_F1, Key::F1 + 0}, {SDL_SCANCODE_F2, Key::F1 + 1}, {SDL_SCANCODE_F3, Key::F1 + 2},
    {SDL_SCANCODE_F4, Key::F1 + 3}, {SDL_SCANCODE_F5, Key::F1 + 4}, {SDL_SCANCODE_F6, Key::F1 + 5},
    {SDL_SCANCODE_F7, Key::F1 + 6}, {SDL_SCANCODE_F8, Key::F1 + 7}, {SDL_SCANCODE_F9, Key::F1 + 8},
    {SDL_SCANCODE_F10, Key::F1 + 9}, {SDL_SCANCODE_F11, Key::F1 + 10}, {SDL_SCANCODE_F12, Key::F1 + 11},
    {SDL_SCANCODE_F13, Key::F1 + 12}, {SDL_SCANCODE_F14, Key::F1 + 13}, {SDL_SCANCODE_F15, Key::F1 + 14},
    {SDL_SCANCODE_F16, Key::F1 + 15}, {SDL_SCANCODE_F17, Key::F1 + 16}, {SDL_SCANCODE_F18, Key::F1 + 17},
    {SDL_SCANCODE_F19, Key::F1 + 18}, {SDL_SCANCODE_F20, Key::F1 + 19}, {SDL_SCANCODE_F21, Key::F1 + 20},
    {SDL_SCANCODE_F22, Key::F1 + 21}, {SDL_SCANCODE_F23, Key::F1 + 22}, {SDL_SCANCODE_F24, Key::F1 + 23},
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen},
    {SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock},
    {SDL_SCANCODE_PAUSE, Key::Pause},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock},
    {SDL_SCANCODE_KP_DIVIDE, Key::Divide},
    {SDL_SCANCODE_KP_MULTIPLY, Key::Multiply},
    {SDL_SCANCODE_KP_MINUS, Key::Subtract},
    {SDL_SCANCODE_KP_PLUS, Key::Add},
    {SDL_SCANCODE_KP_0, Key::Numpad0 + 0}, {SDL_SCANCODE_KP_1, Key::Numpad0 + 1},
    {SDL_SCANCODE_KP_2, Key::Numpad0 + 2}, {SDL_SCANCODE_KP_3, Key::Numpad0 + 3},
    {SDL_SCANCODE_KP_4, Key::Numpad0 + 4}, {SDL_SCANCODE_KP_5, Key::Numpad0 + 5},
    {SDL_SCANCODE_KP_6, Key::Numpad0 + 6}, {SDL_SCANCODE_KP_7, Key::Numpad0 + 7},
    {SDL_SCANCODE_KP_8, Key::Numpad0 + 8}, {SDL_SCANCODE_KP_9, Key::Numpad0 + 9},
    {SDL_SCANCODE_KP_PERIOD, Key::Decimal},
    {SDL_SCANCODE_KP_COMMA, Key::Separator},
    {SDL_SCANCODE_CLEAR, Key::Clear},
    {SDL_SCANCODE_APPLICATION, Key::Apps},
    {SDL_SCANCODE_EXECUTE, Key::Execute},
    {SDL_SCANCODE_HELP, Key::Help},
    {SDL_SCANCODE_SELECT, Key::Select},
    {SDL_SCANCODE_SLEEP, Key::Sleep},
    {SDL_SCANCODE_LSHIFT, Key::Shift},
    {SDL_SCANCODE_RSHIFT, Key::Shift},
    {SDL_SCANCODE_LCTRL, Key::Control},
    {SDL_SCANCODE_RCTRL, Key::Control},
    {SDL_SCANCODE_LALT, Key::Alt},
    {SDL_SCANCODE_RALT, Key::Alt},
    {SDL_SCANCODE_LGUI, Key::LeftWindows},
    {SDL_SCANCODE_RGUI, Key::RightWindows},
    {SDL_SCANCODE_AC_BACK, Key::BrowserBack},
    {SDL_SCANCODE_AC_FORWARD, Key::BrowserForward},
    {SDL_SCANCODE_AC_REFRESH, Key::BrowserRefresh},
    {SDL_SCANCODE_AC_STOP, Key::BrowserStop},
    {SDL_SCANCODE_AC_SEARCH, Key::BrowserSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, Key::BrowserFavorites},
    {SDL_SCANCODE_AC_HOME, Key::BrowserHome},
    {SDL_SCANCODE_AUDIOMUTE, Key::VolumeMute},
    {SDL_SCANCODE_MUTE, Key::VolumeMute},
    {SDL_SCANCODE_VOLUMEDOWN, Key::VolumeDown},
    {SDL_SCANCODE_VOLUMEUP, Key::VolumeUp},
    {SDL_SCANCODE_AUDIONEXT, Key::MediaNextTrack},
    {SDL_SCANCODE_AUDIOPREV, Key::MediaPreviousTrack},
    {SDL_SCANCODE_AUDIOSTOP, Key::MediaStop},
    {SDL_SCANCODE_AUDIOPLAY, Key::MediaPlayPause},
    {SDL_SCANCODE_MAIL, Key::LaunchMail},
    {SDL_SCANCODE_MEDIASELECT, Key::LaunchMediaSelect},
    {SDL_SCANCODE_COMPUTER, Key::LaunchApp1},
    {SDL_SCANCODE_CALCULATOR, Key::LaunchApp2},
};

// Sided codes a synthesised key may name; key messages never carry them.
constexpr KeyPair kSidedPairs[] = {
    {SDL_SCANCODE_LSHIFT, Key::LeftShift}, {SDL_SCANCODE_RSHIFT, Key::RightShift},
    {SDL_SCANCODE_LCTRL, Key::LeftControl}, {SDL_SCANCODE_RCTRL, Key::RightControl},
    {SDL_SCANCODE_LALT, Key::LeftAlt},     {SDL_SCANCODE_RALT, Key::RightAlt},
};

using ForwardTable = std::array<std::uint32_t, SDL_NUM_SCANCODES>;

// Builds the table on the first call and hands out the same one afterwards; C++ initialises a
// function-local static once even when several threads arrive together, and the table is const
// from then on.
const ForwardTable& Forward() {
  static const ForwardTable table = [] {
    // The braces zero every slot, so a scancode that kPairs leaves out reads as 0, meaning no key.
    ForwardTable t{};
    // A scancode must stand in kPairs only once, since a later entry would overwrite an earlier
    // one here. Repeated virtual keys are fine because they fill different slots. F5, for example,
    // puts Key::F1 + 4 in its own slot.
    for (const KeyPair& p : kPairs) t[static_cast<std::size_t>(p.scancode)] = p.virtualKey;
    return t;
  }();
  return table;
}

}  // namespace

// Left and right modifiers come out as one code: both shift scancodes give Key::Shift, because
// kSidedPairs takes no part in this direction. Letters give their capital whatever the shift
// state, so the A key gives 'A', 65 in ASCII.
std::uint32_t VirtualKeyFromScancode(SDL_Scancode scancode) {
  const int index = static_cast<int>(scancode);
  // The table has SDL_NUM_SCANCODES slots, so the last valid index is one below that; a value
  // outside the range gets 0 instead of reading beyond the array.
  if (index < 0 || index >= SDL_NUM_SCANCODES) return 0;
  return Forward()[static_cast<std::size_t>(index)];
}

// The order of kPairs decides the answer for shared codes: Key::Shift yields SDL_SCANCODE_LSHIFT
// because that pair stands before the right one. Reordering such pairs changes the key chosen here
// but not what VirtualKeyFromScancode returns.
SDL_Scancode ScancodeFromVirtualKey(std::uint32_t virtualKey) {
  // 0 is what VirtualKeyFromScancode returns for an unmapped key, so it goes straight back to
  // unknown without a search.
  if (virtualKey == 0) return SDL_SCANCODE_UNKNOWN;
  for (const KeyPair& p : kPairs) {
    if (p.virtualKey == virtualKey) return p.scancode;
  }
  // Reached only when kPairs has no such code. This lets a caller ask for a particular side:
  // Key::RightControl gives SDL_SCANCODE_RCTRL, while plain Key::Control was already answered
  // above with the left key.
  for (const KeyPair& p : kSidedPairs) {
    if (p.virtualKey == virtualKey) return p.scancode;
  }
  return SDL_SCANCODE_UNKNOWN;
}

}  // namespace Platform
