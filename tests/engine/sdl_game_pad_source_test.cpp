// SDL game controllers in the XInput shape: the value mapping over a table, and SDL's virtual
// controllers (no device or display needed) read through the source and through the Input:
// indices, packet numbers, detaching, rumble.
#include "engine/SdlGamePadSource.h"

#include <SDL.h>

#include <memory>

#include <gtest/gtest.h>

#include "engine/Input.h"

namespace {

TEST(SdlGamePadMappingTest, ButtonsBecomeXInputBits) {
  struct Case {
    SDL_GameControllerButton button;
    u16 bit;
  };
  // GUIDE and MISC1 have no bit in this layout and must leave the mask at 0 instead of borrowing
  // another button's.
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
      {SDL_CONTROLLER_BUTTON_START, 0x0010},        {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
      {SDL_CONTROLLER_BUTTON_A, 0x1000},            {SDL_CONTROLLER_BUTTON_B, 0x2000},
      {SDL_CONTROLLER_BUTTON_X, 0x4000},            {SDL_CONTROLLER_BUTTON_Y, 0x8000},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},             {SDL_CONTROLLER_BUTTON_MISC1, 0},
  };
  for (const Case& c : cases) {
    // New values for each row, so exactly one button is set and the whole mask can be compared
    // with its single bit.
    SdlControllerValues v;
    v.buttons[c.button] = true;
    EXPECT_EQ(MapControllerValues(v).buttons, c.bit) << SDL_GameControllerGetStringForButton(c.button);
  }
}

TEST(SdlGamePadMappingTest, StickYTurnsUpPositiveAndTriggersBecomeBytes) {
  struct Case {
    i16 sdl;
    i16 y;
    u8 trigger;
  };
  // SDL's stick Y grows downwards and XInput's upwards, hence the sign change. Negating -32768
  // gives 32768, one more than an i16 holds, so it is limited to 32767. Triggers shrink from
  // 0..32767 to 0..255: 16384, just over half, becomes 128, and negative values become 0.
  const Case cases[] = {{0, 0, 0}, {-32768, 32767, 0}, {32767, -32767, 255}, {16384, -16384, 128}, {-1, 1, 0}};
  for (const Case& c : cases) {
    SdlControllerValues v;
    // One raw value feeds all four axes, which shows that X keeps its sign while both Y axes turn.
    v.axes[SDL_CONTROLLER_AXIS_LEFTX] = c.sdl;
    v.axes[SDL_CONTROLLER_AXIS_LEFTY] = c.sdl;
    v.axes[SDL_CONTROLLER_AXIS_RIGHTY] = c.sdl;
    v.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = c.sdl;
    const GamePadRawState s = MapControllerValues(v);
    EXPECT_EQ(s.thumbLX, c.sdl);
    EXPECT_EQ(s.thumbLY, c.y) << c.sdl;
    EXPECT_EQ(s.thumbRY, c.y) << c.sdl;
    EXPECT_EQ(s.leftTrigger, c.trigger) << c.sdl;
    // The right trigger was never set, so a value here would mean that the two were mixed up.
    EXPECT_EQ(s.rightTrigger, 0);
  }
}

// SDL's game-controller subsystem with virtual controllers attached by the test.
class VirtualPadTest : public ::testing::Test {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so `started` stays false on machines where SDL cannot
    // provide controllers.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no SDL game controllers: " << SDL_GetError();
    started = true;
  }
  void TearDown() override {
    for (int device : devices) SDL_JoystickDetachVirtual(device);
    // TearDown runs after a skipped SetUp too. The flag keeps it from quitting a subsystem that
    // was not started.
    if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // Attaches a virtual controller; returns its joystick (for setting its values) or null.
  SDL_Joystick* Attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // As many axes and buttons as SDL's controller enums have, because the tests use those enum
    // values as the joystick's axis and button numbers.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Comes back as `self` in OnRumble, which is how the static callback reaches this fixture.
    desc.userdata = this;
    desc.Rumble = &VirtualPadTest::OnRumble;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) return nullptr;
    devices.push_back(device);
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    // Stored even if opening failed and gave null, so that `devices` and `joysticks` keep matching
    // positions; Detach uses one index for both.
    joysticks.push_back(joystick);
    return joystick;
  }
  // Detaches the virtual controller attached `index`-th.
  void Detach(std::size_t index) {
    // The handle is closed before its device goes away. Both entries are then erased, so later
    // ones move down by one: after Detach(0) the former second controller is at position 0 here.
    SDL_JoystickClose(joysticks[index]);
    SDL_JoystickDetachVirtual(devices[index]);
    devices.erase(devices.begin() + static_cast<long>(index));
    joysticks.erase(joysticks.begin() + static_cast<long>(index));
  }
  // Static because SDL takes a plain function pointer. Returning 0 tells SDL that the rumble
  // worked.
  static int OnRumble(void* self, Uint16 low, Uint16 high) {
    auto* t = static_cast<VirtualPadTest*>(self);
    t->rumbleLow = low;
    t->rumbleHigh = high;
    ++t->rumbles;
    return 0;
  }
  bool started = false;
  std::vector<int> devices;
  std::vector<SDL_Joystick*> joysticks;
  Uint16 rumbleLow = 0;
  Uint16 rumbleHigh = 0;
  int rumbles = 0;
};

TEST_F(VirtualPadTest, ReadsAControllerAsAnXInputPad) {
  SDL_Joystick* j = Attach();
  ASSERT_NE(j, nullptr) << SDL_GetError();
  SdlGamePadSource source;
  // Lets the source find the controller; the reads below follow it.
  source.Refresh();
  GamePadRawState s;
  ASSERT_EQ(source.GetState(0, s), kGamePadSuccess);
  EXPECT_EQ(source.GetState(1, s), kGamePadNotConnected);
  // Index 4 is past the last pad and is answered like an empty slot.
  EXPECT_EQ(source.GetState(4, s), kGamePadNotConnected);

  ASSERT_EQ(source.GetState(0, s), kGamePadSuccess);
  const u32 packet = s.packetNumber;
  ASSERT_EQ(source.GetState(0, s), kGamePadSuccess);
  EXPECT_EQ(s.packetNumber, packet);  // nothing changed, same packet

  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
  // -32768 is fully up in SDL's terms, so it has to read as 32767 below.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  // Values set on a virtual joystick reach the controller state only when SDL updates.
  SDL_GameControllerUpdate();
  ASSERT_EQ(source.GetState(0, s), kGamePadSuccess);
  EXPECT_NE(s.packetNumber, packet);
  // Compares the whole mask, so no other button may be set.
  EXPECT_EQ(s.buttons, GamePadButton::A);
  EXPECT_EQ(s.thumbLY, 32767);
  EXPECT_EQ(s.rightTrigger, 255);
}

TEST_F(VirtualPadTest, PadsKeepTheirIndexAndADetachedPadIsGone) {
  ASSERT_NE(Attach(), nullptr);
  ASSERT_NE(Attach(), nullptr);
  SdlGamePadSource source;
  source.Refresh();
  GamePadRawState s;
  ASSERT_EQ(source.GetState(0, s), kGamePadSuccess);
  ASSERT_EQ(source.GetState(1, s), kGamePadSuccess);
  // Marks the second pad with B, so the read after the detaching shows that index 1 is still the
  // same controller.
  SDL_JoystickSetVirtualButton(joysticks[1], SDL_CONTROLLER_BUTTON_B, 1);

  Detach(0);
  SDL_GameControllerUpdate();
  // The loss shows before any Refresh: reading the pad is enough.
  EXPECT_EQ(source.GetState(0, s), kGamePadNotConnected);
  source.Refresh();
  EXPECT_EQ(source.GetState(0, s), kGamePadNotConnected);  // the second pad does not move to 0
  ASSERT_EQ(source.GetState(1, s), kGamePadSuccess);
  EXPECT_EQ(s.buttons, GamePadButton::B);

  ASSERT_NE(Attach(), nullptr);  // a new pad takes the lowest free index
  source.Refresh();
  EXPECT_EQ(source.GetState(0, s), kGamePadSuccess);
}

TEST_F(VirtualPadTest, VibrationGoesToTheControllersRumble) {
  ASSERT_NE(Attach(), nullptr);
  SdlGamePadSource source;
  source.Refresh();
  // The left motor goes to SDL's low-frequency rumble and the right one to the high-frequency
  // rumble.
  EXPECT_EQ(source.SetState(0, GamePadVibration{1000, 2000}), kGamePadSuccess);
  EXPECT_EQ(rumbleLow, 1000);
  EXPECT_EQ(rumbleHigh, 2000);
  // Zero speeds must be passed on too, since that is what stops the motors.
  EXPECT_EQ(source.SetState(0, GamePadVibration{0, 0}), kGamePadSuccess);
  EXPECT_EQ(rumbleLow, 0);
  EXPECT_EQ(rumbleHigh, 0);
  EXPECT_EQ(source.SetState(2, GamePadVibration{1, 1}), kGamePadNotConnected);
}

TEST_F(VirtualPadTest, InputSeesThePadThroughTheSource) {
  SDL_Joystick* j = Attach();
  ASSERT_NE(j, nullptr);
  // Built after Attach, so that Init already finds the controller.
  Input input(nullptr, std::make_unique<SdlGamePadSource>());
  input.Init();
  ASSERT_TRUE(input.GetGamePadConnected(0));
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_Y, 1);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  SDL_GameControllerUpdate();
  input.Update();
  // Y is 0x8000, bit 15.
  EXPECT_TRUE(input.GetGamePadButtonPressed(0, 15));
  EXPECT_FLOAT_EQ(input.GetGamePadAnalogMagnitude(0, 1), 1.0f);
  EXPECT_EQ(input.GetGamePadAnalogDirection(0, 1), (Float2{1, 0}));
  input.GamePadVibrate(0, 300, 400);
  EXPECT_EQ(rumbleLow, 300);
  Detach(0);
  SDL_GameControllerUpdate();
  // No device-change poll is needed here: the failed read inside Update marks the pad as gone.
  input.Update();
  EXPECT_FALSE(input.GetGamePadConnected(0));
}

}  // namespace
