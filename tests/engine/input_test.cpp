// The Input state machines over scripted message sequences (keys, mouse buttons), game pads
// through a scripted pad source (press/held/release, sticks, triggers, unplugging, vibration),
// the viewport mapping, and arguments out of range as scripts may pass them.
#include "engine/Input.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A pad source the test scripts: which pads are attached and what they report.
class FakePads final : public IGamePadSource {
public:
  struct Pad {
    bool attached = false;
    GamePadRawState state;
    GamePadVibration vibration;
    // Counts calls, including those answered with "not connected", so a test can tell a pad that
    // was not asked from one that did not answer.
    int reads = 0;
    int writes = 0;
  };
  // Indexed by the pad number without a check, so the Input has to refuse numbers from 4 up before
  // it calls the source.
  Pad pads[kGamePadCount];
  int refreshes = 0;

  // Only counts. What is plugged in is decided by `attached`, which the tests flip directly.
  void Refresh() override { ++refreshes; }
  u32 GetState(u32 pad, GamePadRawState& out) override {
    ++pads[pad].reads;
    // `out` is left as it was when the pad is away.
    if (!pads[pad].attached) return kGamePadNotConnected;
    out = pads[pad].state;
    return kGamePadSuccess;
  }
  u32 SetState(u32 pad, const GamePadVibration& v) override {
    // Counted before the attached check, so an attempt to reach an absent pad shows up although
    // its vibration is not stored.
    ++pads[pad].writes;
    if (!pads[pad].attached) return kGamePadNotConnected;
    pads[pad].vibration = v;
    return kGamePadSuccess;
  }
  // Changes what pad `pad` reports, with a new packet number as XInput gives.
  void Set(u32 pad, u16 buttons, i16 lx = 0, i16 ly = 0, i16 rx = 0, i16 ry = 0, u8 lt = 0, u8 rt = 0) {
    GamePadRawState& s = pads[pad].state;
    s.buttons = buttons;
    s.thumbLX = lx, s.thumbLY = ly, s.thumbRX = rx, s.thumbRY = ry;
    s.leftTrigger = lt, s.rightTrigger = rt;
    // The new number is what makes the Input take over the values. A test that writes `state`
    // directly leaves it alone and so plays a pad that reports no change.
    ++s.packetNumber;
  }
};

// --- Keys and mouse buttons: one frame is Update, then the frame's messages. ---------------

enum class Act { KeyDown, KeyUp, ButtonDown, ButtonUp };

// States as the queries below read them: 0 is up, 1 held, 2 pressed in this frame, 3 released in
// this frame.
struct Step {
  std::vector<Act> messages;  // handled in order within the frame
  i32 expected = 0;           // the state after the frame's messages
};

struct StateCase {
  const char* name;
  bool mouse;  // the mouse button 0 instead of the key 'W'
  // One Input runs through all the frames, so each expected state builds on the one before.
  std::vector<Step> frames;
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails,
// instead of the object's bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// A test name made of the case's description: its letters and digits, words joined by "_".
std::string TestName(const char* description) {
  // A run of other characters becomes one "_", with none at either end: "held key: pressed" gives
  // "held_key_pressed". GoogleTest needs parameter names that are unique within the suite and hold
  // no spaces or punctuation.
  std::string name;
  for (const char* c = description; *c != 0; ++c) {
    const bool alnum = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (alnum) {
      name += *c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

class InputStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(InputStateTest, FollowsTheFrames) {
  const StateCase& c = GetParam();
  Input input;
  input.Init();
  int frame = 0;
  for (const Step& step : c.frames) {
    // Update comes first because it ages the previous frame's states: 2 becomes 1 and 3 becomes 0.
    // After the messages it would turn a fresh press into a held key before anyone could read it.
    input.Update();
    for (Act a : step.messages) {
      switch (a) {
        case Act::KeyDown: input.OnKeyDown('W'); break;
        case Act::KeyUp: input.OnKeyUp('W'); break;
        case Act::ButtonDown: input.OnMouseButtonDown(0); break;
        case Act::ButtonUp: input.OnMouseButtonUp(0); break;
      }
    }
    const i32 state = c.mouse ? input.GetMouseButtonState(0) : input.GetKeyState('W');
    EXPECT_EQ(state, step.expected) << "frame " << frame;
    // The three queries are compared with the state just read, not with the script, so a wrong
    // state and a query that disagrees with its state fail separately.
    const bool pressed = c.mouse ? input.GetMouseButtonPressed(0) : input.GetKeyPressed('W');
    const bool down = c.mouse ? input.GetMouseButtonDown(0) : input.GetKeyDown('W');
    const bool up = c.mouse ? input.GetMouseButtonUp(0) : input.GetKeyUp('W');
    EXPECT_EQ(pressed, state == 2) << "frame " << frame;
    // For keys and mouse buttons "down" includes the frame of the press. Pad buttons differ:
    // theirs is true from the next frame on.
    EXPECT_EQ(down, state == 1 || state == 2) << "frame " << frame;
    EXPECT_EQ(up, state == 3) << "frame " << frame;
    ++frame;
  }
}

using A = Act;
// In the first script the press gives 2; the next Update makes it 1, and auto-repeat messages
// leave it there instead of pressing again. The release gives 3 and the Update after it 0. In the
// third script the key goes down again while its state is 3. That message is dropped, so the next
// frame reads 0 and only a further key-down message gives 2.
INSTANTIATE_TEST_SUITE_P(
    Scripts, InputStateTest,
    ::testing::Values(
        StateCase{"held key: pressed, held through auto-repeat, released, up", false,
                  {{{A::KeyDown}, 2}, {{A::KeyDown}, 1}, {{}, 1}, {{A::KeyDown, A::KeyDown}, 1}, {{A::KeyUp}, 3},
                   {{}, 0}}},
        StateCase{"press and release in one frame reads released, then up", false,
                  {{{A::KeyDown, A::KeyUp}, 3}, {{}, 0}}},
        StateCase{"release then press in one frame loses the press", false,
                  {{{A::KeyDown}, 2}, {{A::KeyUp, A::KeyDown}, 3}, {{}, 0}, {{A::KeyDown}, 2}}},
        StateCase{"a release without a press reads released", false, {{{A::KeyUp}, 3}, {{}, 0}}},
        StateCase{"mouse button pressed and released in one frame", true,
                  {{{A::ButtonDown, A::ButtonUp}, 3}, {{}, 0}}},
        StateCase{"mouse button held", true, {{{A::ButtonDown}, 2}, {{}, 1}, {{A::ButtonUp}, 3}, {{}, 0}}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return TestName(info.param.name); });

TEST(InputTest, KeysAndButtonsAreIndependent) {
  Input input;
  input.Init();
  input.OnKeyDown('A');
  input.OnMouseButtonDown(4);
  // No Update has run, so the press is visible as soon as its message is handled.
  EXPECT_TRUE(input.GetKeyPressed('A'));
  EXPECT_FALSE(input.GetKeyDown('B'));
  EXPECT_TRUE(input.GetMouseButtonPressed(4));
  EXPECT_FALSE(input.GetMouseButtonDown(3));
}

// Codes from scripts are not checked by the caller: every one out of range answers false or
// nothing and touches no state (AddressSanitizer would see a stray write or read).
TEST(InputTest, ArgumentsOutOfRangeAreRefused) {
  FakePads* pads = new FakePads;
  pads->pads[0].attached = true;
  // The Input takes ownership of the source; `pads` was only kept to attach pad 0 before this.
  Input input(nullptr, std::unique_ptr<IGamePadSource>(pads));
  input.Init();
  // 255 is already refused, so 254 is the highest code that can be valid. 0xFFFFFFFF is what a
  // script's -1 becomes.
  const u32 badKeys[] = {255, 256, 1000, 0xFFFFFFFFu};
  for (u32 k : badKeys) {
    input.OnKeyDown(k);
    input.OnKeyUp(k);
    input.SetKeyDown(k);
    input.SetKeyReleased(k);
    EXPECT_FALSE(input.GetKeyPressed(k));
    EXPECT_FALSE(input.GetKeyDown(k));
    EXPECT_FALSE(input.GetKeyUp(k));
  }
  // Buttons run from 0 to 4. Button 4 is accepted in the test above.
  const u32 badButtons[] = {5, 6, 100, 0xFFFFFFFFu};
  for (u32 b : badButtons) {
    input.OnMouseButtonDown(b);
    input.OnMouseButtonUp(b);
    input.SetMouseDown(b);
    EXPECT_FALSE(input.GetMouseButtonPressed(b));
    EXPECT_FALSE(input.GetMouseButtonDown(b));
    EXPECT_FALSE(input.GetMouseButtonUp(b));
  }
  // A stray press would have aged to 1 by the sweep below and show up there.
  input.Update();
  for (u32 k = 0; k < kKeyCount; ++k) EXPECT_EQ(input.GetKeyState(k), 0) << k;
  for (u32 b = 0; b < kMouseButtonCount; ++b) EXPECT_EQ(input.GetMouseButtonState(b), 0) << b;

  // Pad 0 has to be connected, or the refusals of bad button and axis numbers below would pass
  // merely because the pad is absent.
  ASSERT_TRUE(input.GetGamePadConnected(0));
  // The fake source does not check its index, so letting one of these numbers through would read
  // or write beyond its array.
  for (u32 pad : {4u, 5u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(input.GetGamePadConnected(pad));
    EXPECT_FALSE(input.GetGamePadButtonPressed(pad, 0));
    EXPECT_EQ(input.GetGamePadAnalogMagnitude(pad, 0), 0.0f);
    input.GamePadVibrate(pad, 1, 1);
    EXPECT_FALSE(input.GetGamePadVibrating(pad));
  }
  for (u32 button : {16u, 17u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(input.GetGamePadButtonPressed(0, button));
    EXPECT_FALSE(input.GetGamePadButtonDown(0, button));
    EXPECT_FALSE(input.GetGamePadButtonUp(0, button));
  }
  // Magnitudes exist for 0 to 3: left stick, right stick, left trigger, right trigger. Directions
  // exist for the two sticks only, so 2 is already out of range there.
  EXPECT_EQ(input.GetGamePadAnalogMagnitude(0, 4), 0.0f);
  EXPECT_EQ(input.GetGamePadAnalogDirection(0, 2), (Float2{}));
}

// --- Game pads --------------------------------------------------------------------------

class GamePadTest : public ::testing::Test {
protected:
  void SetUp() override {
    pads = new FakePads;
    // Has to happen before Init, which is when the Input looks for pads.
    pads->pads[0].attached = true;
    input = std::make_unique<Input>(nullptr, std::unique_ptr<IGamePadSource>(pads));
    input->Init();
  }
  // Valid only as long as `input` lives.
  FakePads* pads = nullptr;  // owned by the input
  std::unique_ptr<Input> input;
};

TEST_F(GamePadTest, InitFindsTheAttachedPadsOnly) {
  EXPECT_GE(pads->refreshes, 1);
  EXPECT_TRUE(input->GetGamePadConnected(0));
  EXPECT_FALSE(input->GetGamePadConnected(1));
  EXPECT_FALSE(input->GetGamePadConnected(3));
}

TEST_F(GamePadTest, ButtonIsPressedThenDownThenUp) {
  // Queries take the bit's index, not its mask: A is 0x1000, which is 1 << 12, hence the 12 below.
  pads->Set(0, GamePadButton::A);
  input->Update();
  EXPECT_TRUE(input->GetGamePadButtonPressed(0, 12));
  EXPECT_FALSE(input->GetGamePadButtonDown(0, 12));  // held means state 1 only
  // The packet has not changed, yet the state has to move from pressed to held: ageing does not
  // depend on new data.
  input->Update();
  EXPECT_FALSE(input->GetGamePadButtonPressed(0, 12));
  EXPECT_TRUE(input->GetGamePadButtonDown(0, 12));
  pads->Set(0, 0);
  input->Update();
  EXPECT_TRUE(input->GetGamePadButtonUp(0, 12));
  EXPECT_FALSE(input->GetGamePadButtonDown(0, 12));
  input->Update();
  EXPECT_FALSE(input->GetGamePadButtonUp(0, 12));
}

TEST_F(GamePadTest, AnUnchangedPacketChangesNothingButTheFrameAdvance) {
  pads->Set(0, GamePadButton::B);
  input->Update();
  pads->pads[0].state.buttons = 0;  // same packet number: the read is treated as unchanged
  input->Update();
  // The pad now reports no buttons, but B stays held because its packet number did not move.
  EXPECT_TRUE(input->GetGamePadButtonDown(0, 13));
}

TEST_F(GamePadTest, UnusedBitsNeverChange) {
  // Sets every bit, including 10 and 11 (0x0400 and 0x0800), which stand for no button. Their
  // neighbour 9 and the top bit 15 must still register.
  pads->Set(0, 0xFFFF);
  input->Update();
  EXPECT_FALSE(input->GetGamePadButtonPressed(0, 10));
  EXPECT_FALSE(input->GetGamePadButtonPressed(0, 11));
  EXPECT_TRUE(input->GetGamePadButtonPressed(0, 9));
  EXPECT_TRUE(input->GetGamePadButtonPressed(0, 15));
}

// Raw stick values and what the Input makes of them: a direction of length 1, or zero at the
// centre, and a magnitude from 0 to 1 counted from the edge of the dead zone.
struct StickCase {
  i16 lx, ly, rx, ry;
  Float2 leftDirection;
  f32 leftMagnitude;
  Float2 rightDirection;
  f32 rightMagnitude;
};

TEST_F(GamePadTest, SticksGiveDirectionAndMagnitudePastTheDeadZone) {
  // Each component of a unit vector on the diagonal, about 0.7071.
  const f32 d = std::sqrt(0.5f);
  // The dead zones are 7849 on the left and 8689 on the right. The last row gives (20308 - 7849) /
  // (32767 - 7849) = 12459 / 24918 = 0.5. In the fourth, the left stick's diagonal is about 46341
  // long and is held at 1. A stick inside its dead zone still has a direction; only its magnitude
  // is 0.
  const StickCase cases[] = {
      {32767, 0, 0, 0, {1, 0}, 1.0f, {0, 0}, 0.0f},
      {7000, 0, 0, 7000, {1, 0}, 0.0f, {0, 1}, 0.0f},       // inside the dead zones
      {0, 7849, 0, 8689, {0, 1}, 0.0f, {0, 1}, 0.0f},       // exactly at them
      {-32768, -32768, 0, -32768, {-d, -d}, 1.0f, {0, -1}, 1.0f},
      {0, 0, 0, 0, {0, 0}, 0.0f, {0, 0}, 0.0f},             // the centre has no direction
      {0, 20308, 0, 0, {0, 1}, 0.5f, {0, 0}, 0.0f},         // halfway past the left dead zone
  };
  for (const StickCase& c : cases) {
    // Set raises the packet number for each row. Without that the Input would go on answering with
    // the row before.
    pads->Set(0, 0, c.lx, c.ly, c.rx, c.ry);
    input->Update();
    const Float2 l = input->GetGamePadAnalogDirection(0, 0);
    const Float2 r = input->GetGamePadAnalogDirection(0, 1);
    EXPECT_NEAR(l.x, c.leftDirection.x, 1e-5f) << c.lx << "," << c.ly;
    EXPECT_NEAR(l.y, c.leftDirection.y, 1e-5f) << c.lx << "," << c.ly;
    EXPECT_NEAR(r.x, c.rightDirection.x, 1e-5f) << c.rx << "," << c.ry;
    EXPECT_NEAR(r.y, c.rightDirection.y, 1e-5f) << c.rx << "," << c.ry;
    EXPECT_NEAR(input->GetGamePadAnalogMagnitude(0, 0), c.leftMagnitude, 1e-4f) << c.lx << "," << c.ly;
    EXPECT_NEAR(input->GetGamePadAnalogMagnitude(0, 1), c.rightMagnitude, 1e-4f) << c.rx << "," << c.ry;
  }
}

TEST_F(GamePadTest, TriggersCountPastTheThreshold) {
  pads->Set(0, 0, 0, 0, 0, 0, 255, 0);
  input->Update();
  EXPECT_FLOAT_EQ(input->GetGamePadAnalogMagnitude(0, 2), 1.0f);
  EXPECT_FLOAT_EQ(input->GetGamePadAnalogMagnitude(0, 3), 0.0f);
  // A trigger counts from 30: 30 itself gives 0, and 31 gives (31 - 30) / (255 - 30) = 1 / 225.
  // The left one also has to fall back from full to 0.
  pads->Set(0, 0, 0, 0, 0, 0, 30, 31);
  input->Update();
  EXPECT_FLOAT_EQ(input->GetGamePadAnalogMagnitude(0, 2), 0.0f);
  EXPECT_FLOAT_EQ(input->GetGamePadAnalogMagnitude(0, 3), 1.0f / 225.0f);
}

TEST_F(GamePadTest, UnpluggedPadReadsNothingUntilADeviceChangeFindsIt) {
  pads->Set(0, GamePadButton::A, 32767, 0, 0, 0, 255, 0);
  input->Update();
  input->GamePadVibrate(0, 100, 200);
  pads->pads[0].attached = false;
  // The failed read is how the Input learns that the pad is gone. It then drops all it kept of it:
  // buttons, sticks and the stored vibration.
  input->Update();
  EXPECT_FALSE(input->GetGamePadConnected(0));
  EXPECT_FALSE(input->GetGamePadButtonDown(0, 12));
  EXPECT_EQ(input->GetGamePadAnalogMagnitude(0, 0), 0.0f);
  EXPECT_EQ(input->GetGamePadAnalogDirection(0, 0), (Float2{}));
  EXPECT_FALSE(input->GetGamePadVibrating(0));
  EXPECT_EQ(input->GetGamePadVibrationLeftMotor(0), 0);

  // The fake counts refused reads too, so an equal count proves that the source was not asked at
  // all.
  const int readsBefore = pads->pads[0].reads;
  pads->pads[0].attached = true;
  input->Update();  // not connected pads are not read
  EXPECT_EQ(pads->pads[0].reads, readsBefore);
  EXPECT_FALSE(input->GetGamePadConnected(0));
  // Asks about the absent pads again; Update alone does not bring one back.
  input->PollGamePadConnections();
  EXPECT_TRUE(input->GetGamePadConnected(0));
}

// A pad plugged in again starts clean: a button held before it went away does not read as held
// (its record would otherwise keep state 1 until the pad's packet next changed).
TEST_F(GamePadTest, APadFoundAgainStartsClean) {
  pads->Set(0, GamePadButton::A);
  // Two updates take A from pressed to held, the state that must not survive the unplugging.
  input->Update();
  input->Update();
  ASSERT_TRUE(input->GetGamePadButtonDown(0, 12));
  input->GamePadVibrate(0, 100, 200);
  pads->pads[0].attached = false;
  input->Update();
  pads->pads[0].attached = true;
  // The returning pad reports no buttons, so a held A below could only come from the old record.
  pads->pads[0].state = GamePadRawState{};
  pads->pads[0].state.packetNumber = 7;
  input->PollGamePadConnections();
  input->Update();
  EXPECT_TRUE(input->GetGamePadConnected(0));
  EXPECT_FALSE(input->GetGamePadButtonDown(0, 12));
  // Starting clean also means no release: the button goes to up without passing through state 3.
  EXPECT_FALSE(input->GetGamePadButtonUp(0, 12));
  EXPECT_FALSE(input->GetGamePadVibrating(0));
}

// A device change for another pad leaves a connected pad's held buttons alone.
TEST_F(GamePadTest, ADeviceChangeKeepsConnectedPadsAsTheyAre) {
  pads->Set(0, GamePadButton::X);
  input->Update();
  input->Update();
  pads->pads[2].attached = true;
  // Finds pad 2. Resetting pad 0 as well would lose X, whose packet has not changed since it was
  // pressed.
  input->PollGamePadConnections();
  input->Update();
  EXPECT_TRUE(input->GetGamePadButtonDown(0, 14));
  EXPECT_TRUE(input->GetGamePadConnected(2));
}

TEST_F(GamePadTest, VibrationIsStoredAndSentToConnectedPadsOnly) {
  // One running motor is enough to count as vibrating.
  input->GamePadVibrate(0, 1000, 0);
  EXPECT_TRUE(input->GetGamePadVibrating(0));
  EXPECT_EQ(input->GetGamePadVibrationLeftMotor(0), 1000);
  EXPECT_EQ(input->GetGamePadVibrationRightMotor(0), 0);
  EXPECT_EQ(pads->pads[0].vibration.leftMotorSpeed, 1000);
  input->GamePadVibrate(0, 0, 0);
  EXPECT_FALSE(input->GetGamePadVibrating(0));
  // The stop is sent as well. If it were only stored, the pad would go on shaking.
  EXPECT_EQ(pads->pads[0].writes, 2);
  // Pad 1 is absent, so the request is neither sent nor remembered.
  input->GamePadVibrate(1, 5, 5);
  EXPECT_EQ(pads->pads[1].writes, 0);
  EXPECT_FALSE(input->GetGamePadVibrating(1));
}

TEST(InputTest, WithoutAPadSourceNoPadIsConnected) {
  // Built without a source, so Init and Update have to do without one.
  Input input;
  input.Init();
  input.Update();
  for (u32 pad = 0; pad < kGamePadCount; ++pad) EXPECT_FALSE(input.GetGamePadConnected(pad));
}

// --- Viewport mapping -------------------------------------------------------------------

TEST(InputViewportTest, DisabledMappingLeavesPositionsAlone) {
  Input input;
  // Until SetViewport turns the mapping on, positions pass through as they are, even negative
  // ones.
  EXPECT_EQ(input.WindowToViewport({-5, 7000}), (Float2{-5, 7000}));
  EXPECT_EQ(input.ViewportToWindow({12, 34}), (Float2{12, 34}));
}

TEST(InputViewportTest, MapsBetweenTheViewAndItsTarget) {
  Input input;
  // After the switch come the view's corner (100, 50) and size 200 x 100 in the window, then the
  // target's size 400 x 200. Each window unit is two target units: (200, 100) maps to ((200 - 100)
  // * 2, (100 - 50) * 2) = (200, 100).
  input.SetViewport(true, 100, 50, 200, 100, 400, 200);
  struct Case {
    Float2 window;
    Float2 view;
  };
  // The last pair is the far corner: the right and bottom edges belong to the view.
  const Case inside[] = {{{100, 50}, {0, 0}}, {{200, 100}, {200, 100}}, {{300, 150}, {400, 200}}};
  for (const Case& c : inside) {
    EXPECT_EQ(input.WindowToViewport(c.window), c.view);
    EXPECT_EQ(input.ViewportToWindow(c.view), c.window);
  }
  // One point just past each edge: left, top, right, bottom. The answer is the origin, which is
  // also what the view's own top-left corner maps to, so a caller cannot tell the two apart by the
  // result.
  const Float2 outside[] = {{99, 60}, {150, 49}, {301, 60}, {150, 151}};
  for (const Float2& p : outside) EXPECT_EQ(input.WindowToViewport(p), (Float2{})) << p.x << "," << p.y;
  const Float2 outsideTarget[] = {{-1, 0}, {0, -1}, {401, 0}, {0, 201}};
  for (const Float2& p : outsideTarget) EXPECT_EQ(input.ViewportToWindow(p), (Float2{})) << p.x << "," << p.y;
}

// A collapsed view (the editor's game window folded away) holds no point instead of dividing by 0.
TEST(InputViewportTest, AnEmptyViewMapsToTheOrigin) {
  Input input;
  input.SetViewport(true, 10, 10, 0, 0, 0, 0);
  // The point equals the corner of the empty view, so a test of inclusive bounds alone would let
  // it in, and 0 / 0 would give NaN, which compares unequal to the origin.
  const Float2 a = input.WindowToViewport({10, 10});
  const Float2 b = input.ViewportToWindow({0, 0});
  EXPECT_EQ(a, (Float2{}));
  EXPECT_EQ(b, (Float2{}));
}

TEST(InputTest, MouseTrackingIsArmedByMovesAndClearedByLeaving) {
  Input input;
  input.Init();
  EXPECT_FALSE(input.GetTrackingArmed());
  input.TrackMouse();
  EXPECT_TRUE(input.GetTrackingArmed());
  // Leaving clears the flag, so a later move can arm the tracking again.
  input.OnMouseLeave();
  EXPECT_FALSE(input.GetTrackingArmed());
}

}  // namespace
