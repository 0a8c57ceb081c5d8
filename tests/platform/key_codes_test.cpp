// The scancode / virtual-key table: the codes the engine relies on, the generic modifier codes,
// keys without a code, and the way back used by synthesised keys.
#include "platform/KeyCodes.h"

#include <SDL_keyboard.h>

#include <gtest/gtest.h>

namespace {

// One row of the table test. A virtualKey of 0 means that the scancode is expected to have no
// code.
struct KeyCase {
  SDL_Scancode scancode;
  std::uint32_t virtualKey;
};

// Several keys share a code: both shifts give 16, and Return and keypad Enter both give 13. The
// table therefore cannot be inverted one to one. The last row holds keys that must give 0.
const KeyCase kKeys[] = {
    {SDL_SCANCODE_F1, 112},          {SDL_SCANCODE_F12, 123},       {SDL_SCANCODE_F24, 135},
    {SDL_SCANCODE_W, 87},            {SDL_SCANCODE_A, 65},          {SDL_SCANCODE_Z, 90},
    {SDL_SCANCODE_0, 48},            {SDL_SCANCODE_1, 49},          {SDL_SCANCODE_9, 57},
    {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},     {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},        {SDL_SCANCODE_LALT, 18},       {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_KP_ENTER, 13},   {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_BACKSPACE, 8},     {SDL_SCANCODE_TAB, 9},         {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_UP, 38},         {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_KP_0, 96},       {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_DIVIDE, 111}, {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_GRAVE, 192},       {SDL_SCANCODE_SEMICOLON, 186}, {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
    {SDL_SCANCODE_UNKNOWN, 0},       {SDL_SCANCODE_INTERNATIONAL1, 0}, {SDL_SCANCODE_KP_EQUALS, 0},
};

TEST(KeyCodesTest, ScancodesGiveTheirVirtualKeys) {
  for (const KeyCase& c : kKeys) {
    EXPECT_EQ(Platform::VirtualKeyFromScancode(c.scancode), c.virtualKey) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(KeyCodesTest, OutOfRangeScancodesHaveNoCode) {
  // One value below the range and one just past its end. Both must give 0, the same answer as for
  // a key without a code.
  EXPECT_EQ(Platform::VirtualKeyFromScancode(static_cast<SDL_Scancode>(-1)), 0u);
  EXPECT_EQ(Platform::VirtualKeyFromScancode(SDL_NUM_SCANCODES), 0u);
}

// Every code a key gives fits the engine's key table and leads back to a key giving the same code.
TEST(KeyCodesTest, EveryCodeFitsAndLeadsBackToItsKey) {
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const std::uint32_t vk = Platform::VirtualKeyFromScancode(static_cast<SDL_Scancode>(s));
    // Keys without a code have no way back, so there is nothing to compare.
    if (vk == 0) continue;
    EXPECT_LT(vk, 255u);
    const SDL_Scancode back = Platform::ScancodeFromVirtualKey(vk);
    // Compares codes, not scancodes. Right shift gives 16, 16 leads back to left shift, and left
    // shift gives 16 again, so the check holds although the key differs.
    EXPECT_EQ(Platform::VirtualKeyFromScancode(back), vk) << "scancode " << s;
  }
}

TEST(KeyCodesTest, WayBackPrefersTheMainKeyAndKnowsTheSidedCodes) {
  // Shift and RightShift lead to different keys, so they must be different codes, even though both
  // shift scancodes give 16.
  EXPECT_EQ(Platform::ScancodeFromVirtualKey(Platform::Key::Shift), SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(Platform::ScancodeFromVirtualKey(Platform::Key::Return), SDL_SCANCODE_RETURN);
  EXPECT_EQ(Platform::ScancodeFromVirtualKey(Platform::Key::RightShift), SDL_SCANCODE_RSHIFT);
  EXPECT_EQ(Platform::ScancodeFromVirtualKey(Platform::Key::RightAlt), SDL_SCANCODE_RALT);
  // Letter codes equal the ASCII capitals, 'W' being 87, so a character literal can be passed.
  EXPECT_EQ(Platform::ScancodeFromVirtualKey('W'), SDL_SCANCODE_W);
  // Codes that lead to no key, among them 0, which stands for "no code", and 1000, far above the
  // codes that keys give.
  for (std::uint32_t none : {0u, 1u, 2u, 4u, 7u, 255u, 1000u}) {
    EXPECT_EQ(Platform::ScancodeFromVirtualKey(none), SDL_SCANCODE_UNKNOWN) << none;
  }
}

}  // namespace
