// The Input, Time and Debug calls from C#: key codes 1, 2 and 4 asking the mouse, game-pad
// "down" from the frame after the press, speeds cut to 16 bits, the plain fixed step at any time
// scale, the time scale, log text kept verbatim, debug lines, and synthetic keys reaching only
// the engine's input, in its next frame.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "../core/support/LogCapture.h"
#include "core/Event.h"
#include "engine/GamePad.h"
#include "engine/Input.h"
#include "graphics/DebugDrawEvents.h"
#include "scripting/MonoWrapper.h"
#include "scripting/ScriptingLink.h"
#include "support/ScriptRuntime.h"

namespace {

// One attached pad whose buttons the test sets.
struct OnePad final : IGamePadSource {
  void Refresh() override {}
  u32 GetState(u32 pad, GamePadRawState& out) override {
    if (pad != 0) return kGamePadNotConnected;
    out = state;
    return kGamePadSuccess;
  }
  u32 SetState(u32 pad, const GamePadVibration&) override { return pad == 0 ? kGamePadSuccess : kGamePadNotConnected; }
  GamePadRawState state;
};

MonoObject* CallApi(const char* method, std::vector<void*> args) {
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Api");
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << method;
  return Quor::MonoWrapper::Invoke(m, nullptr, args.empty() ? nullptr : args.data());
}

template <typename T>
T Result(MonoObject* boxed) {
  return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T{};
}

bool Ask(const char* method, i32 a) { return Result<bool>(CallApi(method, {&a})); }
bool Ask(const char* method, i32 a, i32 b) { return Result<bool>(CallApi(method, {&a, &b})); }

class ApiTest : public ::testing::Test {
protected:
  void SetUp() override {
    pads = new OnePad;
    input = std::make_unique<Input>(nullptr, std::unique_ptr<IGamePadSource>(pads));
    input->Init();
    Quor::ScriptingLink link;
    link.input = [this] { return static_cast<IInput*>(input.get()); };
    link.deltaTime = &delta;
    link.fixedDeltaTime = &fixedStep;
    link.timeScale = &timeScale;
    Quor::SetScriptLink(link);
  }
  void TearDown() override { Quor::SetScriptLink({}); }

  TestSupport::ScriptProject project;
  OnePad* pads = nullptr;
  std::unique_ptr<Input> input;
  f32 delta = 0.5f / 60.0f;
  f32 fixedStep = 1.0f / 60.0f;
  f32 timeScale = 0.5f;
};

TEST_F(ApiTest, KeyCodesOneTwoAndFourAskTheMouseButtonsAndEveryOtherCodeTheKeyboard) {
  struct Row {
    i32 code;
    bool mouse;  // asks the mouse
    u32 index;   // the button or key pressed for it
  };
  const Row rows[] = {{1, true, 0}, {2, true, 1}, {4, true, 2}, {3, false, 3}, {87, false, 87}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    input->Update();
    input->Update();  // everything up
    if (r.mouse) {
      input->OnMouseButtonDown(r.index);
    } else {
      input->OnKeyDown(r.index);
    }
    EXPECT_TRUE(Ask("KeyPressed", r.code));
    EXPECT_TRUE(Ask("KeyDown", r.code));
    input->Update();
    EXPECT_FALSE(Ask("KeyPressed", r.code));
    EXPECT_TRUE(Ask("KeyDown", r.code));
    if (r.mouse) {
      input->OnMouseButtonUp(r.index);
    } else {
      input->OnKeyUp(r.index);
    }
    EXPECT_TRUE(Ask("KeyUp", r.code));
  }
}

TEST_F(ApiTest, APadButtonIsDownOnlyFromTheFrameAfterItsPressAndSpeedsAreCutTo16Bits) {
  pads->state.packetNumber = 1;
  input->Update();
  pads->state.buttons = GamePadButton::A;
  pads->state.packetNumber = 2;
  input->Update();
  EXPECT_TRUE(Ask("PadPressed", 0, 12));  // A is bit 12
  EXPECT_FALSE(Ask("PadDown", 0, 12));    // not in the frame of the press
  input->Update();
  EXPECT_TRUE(Ask("PadDown", 0, 12));
  EXPECT_FALSE(Ask("PadDown", 1, 12));  // no pad 1

  i32 pad = 0;
  i32 left = 70000;
  i32 right = 65535;
  EXPECT_EQ(Result<i32>(CallApi("Vibrate", {&pad, &left, &right})), 4464 * 100000 + 65535);
}

TEST_F(ApiTest, TimeGivesTheScaledFrameDeltaThePlainFixedStepAndTakesAnyScale) {
  EXPECT_FLOAT_EQ(Result<f32>(CallApi("FixedStep", {})), 1.0f / 60.0f);  // not 1/120
  EXPECT_FLOAT_EQ(Result<f32>(CallApi("Delta", {})), 0.5f / 60.0f);
  f32 next = -2.0f;
  EXPECT_FLOAT_EQ(Result<f32>(CallApi("Scale", {&next})), 0.5f);
  EXPECT_FLOAT_EQ(timeScale, -2.0f);
}

struct LineCatcher {
  static bool Take(void* self, DrawLineEvent e) {
    static_cast<LineCatcher*>(self)->lines.push_back(e);
    return false;
  }
  std::vector<DrawLineEvent> lines;
};

TEST_F(ApiTest, LogKeepsItsTextVerbatimDrawLinePublishesStartFirstAndDrawSphereDoesNothing) {
  Support::LogCapture log("%l %n: %v");
  CallApi("Log", {Quor::MonoWrapper::NewString("{0} {")});
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"info APP: {0} {"});

  LineCatcher catcher;
  auto token = Core::Event::SubscribeToken<DrawLineEvent>(&LineCatcher::Take, &catcher);
  CallApi("Line", {});
  CallApi("Sphere", {});
  ASSERT_EQ(catcher.lines.size(), 1u);
  EXPECT_EQ(catcher.lines[0].start.x, 1.0f);
  EXPECT_EQ(catcher.lines[0].end.z, 6.0f);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ApiTest, ASyntheticKeyFromAScriptReachesTheEnginesInputInItsNextFrame) {
  i32 w = 'W';
  CallApi("PressKey", {&w});
  EXPECT_FALSE(input->GetKeyDown('W'));
  input->Update();  // the next frame, as a window message would come in
  EXPECT_TRUE(input->GetKeyPressed('W'));
  EXPECT_TRUE(Ask("KeyPressed", 'W'));
}

}  // namespace
