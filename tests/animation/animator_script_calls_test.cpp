// The Animator calls from C#: the read table across parameter types (float reads saturate and
// NaN reads as 0 as an int), writes that keep the type, triggers, unknown names that add
// nothing, the state names, and the null wrapper and a gone component. The script side is
// tests/animation/fixtures/AnimatorProbe.cs, going through MonoBehaviour.GetAnimator.
#include "animation/AnimatorScriptCalls.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "../scripting/support/SceneCalls.h"
#include "../scripting/support/ScriptRuntime.h"
#include "animation/Animator.h"
#include "ecs/World.h"
#include "scripting/api/InternalCalls.h"

namespace {

using ::AnimationParameter;
using TestSupport::Str;
using TestSupport::Text;
using TestSupport::Unbox;

// Finds a static method of the C# probe class by name and argument count, so two probe methods may
// share a name only if their counts differ. An argument of a value type is passed as its address
// (&id) and a string as the object itself. A method that isn't found fails the test and gives null
// instead of invoking.
MonoObject* Probe(const char* method, std::vector<void*> args) {
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "AnimatorProbe");
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << method;
  return m != nullptr ? Quor::MonoWrapper::Invoke(m, nullptr, args.empty() ? nullptr : args.data()) : nullptr;
}

// Only the value that belongs to `type` is stored and the others are ignored:
// Param(ParameterType::Int, 0, 7) stores 7 and drops the float. Bool and Trigger both take `b`.
// The defaults give a zero of each kind.
AnimationParameter Param(ParameterType type, f32 f = 0.0f, i32 i = 0, bool b = false) {
  AnimationParameter p;
  p.Type = type;
  if (type == ParameterType::Float) p.Value.SetFloatValue(f);
  if (type == ParameterType::Int) p.Value.SetIntValue(i);
  if (type == ParameterType::Bool || type == ParameterType::Trigger) p.Value.SetBoolValue(b);
  return p;
}

class AnimatorScriptCallsTest : public TestSupport::ScriptWorldTest {
protected:
  // An entity whose animator has started with `parameters` (no controller needed).
  u64 WithAnimator(std::map<std::string, AnimationParameter> parameters) {
    u64 id = Create("Hero");
    EXPECT_TRUE(Zolt::World::AddComponent<Quor::Animator>(world, id));
    Quor::Animator* a = Animator(id);
    // Marked as started by hand so that the given map is what the calls see; a start from a
    // controller would bring in the controller's own parameters and starting state.
    a->started = true;
    a->parameters = std::move(parameters);
    return id;
  }
  Quor::Animator* Animator(u64 id) { return Zolt::World::GetComponent<Quor::Animator>(world, id); }

  // The four readers pass the address of their own copy of `id`, which lives until the invoke
  // returns, and unbox the result as exactly the type the probe returns.
  bool GetBool(u64 id, const char* name) { return Unbox<bool>(Probe("GetBool", {&id, Str(name)})); }
  bool GetTrigger(u64 id, const char* name) { return Unbox<bool>(Probe("GetTrigger", {&id, Str(name)})); }
  i32 GetInt(u64 id, const char* name) { return Unbox<i32>(Probe("GetInt", {&id, Str(name)})); }
  f32 GetFloat(u64 id, const char* name) { return Unbox<f32>(Probe("GetFloat", {&id, Str(name)})); }
};

// One stored parameter and what each getter must give for it. `asBool` serves GetBool and
// GetTrigger alike, and `name` is both the parameter's key and the failure message.
struct ReadCase {
  const char* name;
  AnimationParameter parameter;
  bool asBool;
  i32 asInt;
  f32 asFloat;
};

TEST_F(AnimatorScriptCallsTest, EachTypeReadsAsEveryKindAndATriggerReadsAsItsBool) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // The bool read asks whether the value differs from zero and does not go through the int: 0.25
  // is true although its int read is 0, and NaN is true because it is unequal to 0. The int read
  // cuts towards zero, so -2.7 gives -2, not -3.
  const std::vector<ReadCase> cases = {
      {"BoolSet", Param(ParameterType::Bool, 0, 0, true), true, 1, 1.0f},
      {"BoolClear", Param(ParameterType::Bool), false, 0, 0.0f},
      {"TriggerSet", Param(ParameterType::Trigger, 0, 0, true), true, 1, 1.0f},
      {"IntSeven", Param(ParameterType::Int, 0, 7), true, 7, 7.0f},
      {"IntThree", Param(ParameterType::Int, 0, 3), true, 3, 3.0f},
      {"IntZero", Param(ParameterType::Int), false, 0, 0.0f},
      {"FloatNegative", Param(ParameterType::Float, -2.7f), true, -2, -2.7f},
      {"FloatZero", Param(ParameterType::Float, 0.0f), false, 0, 0.0f},
      {"FloatQuarter", Param(ParameterType::Float, 0.25f), true, 0, 0.25f},
      // Beyond the int range the cast has no defined result: saturated; NaN reads as 0.
      {"FloatHuge", Param(ParameterType::Float, 3.0e10f), true, std::numeric_limits<i32>::max(), 3.0e10f},
      {"FloatHugeNegative", Param(ParameterType::Float, -3.0e10f), true, std::numeric_limits<i32>::min(), -3.0e10f},
      {"FloatNaN", Param(ParameterType::Float, nan), true, 0, nan},
  };
  std::map<std::string, AnimationParameter> parameters;
  // The names are map keys, so each row needs its own; a repeated name would overwrite the earlier
  // row.
  for (const ReadCase& c : cases) parameters[c.name] = c.parameter;
  AnimationParameter unknownType;
  unknownType.Type = static_cast<ParameterType>(9);  // as a damaged file may give it
  // The stored 5 gives the zero reads below their meaning: a getter that ignored the unknown type
  // and read the bytes anyway would return true or 5.
  unknownType.Value.SetIntValue(5);
  parameters["Unknown"] = unknownType;
  u64 id = WithAnimator(parameters);

  for (const ReadCase& c : cases) {
    EXPECT_EQ(GetBool(id, c.name), c.asBool) << c.name;
    EXPECT_EQ(GetTrigger(id, c.name), c.asBool) << c.name;
    EXPECT_EQ(GetInt(id, c.name), c.asInt) << c.name;
    // NaN is unequal to itself, so EXPECT_EQ would fail even on the right result.
    if (std::isnan(c.asFloat)) {
      EXPECT_TRUE(std::isnan(GetFloat(id, c.name))) << c.name;
    } else {
      EXPECT_EQ(GetFloat(id, c.name), c.asFloat) << c.name;
    }
  }
  EXPECT_FALSE(GetBool(id, "Unknown"));
  EXPECT_EQ(GetInt(id, "Unknown"), 0);
  EXPECT_EQ(GetFloat(id, "Unknown"), 0.0f);
  // Reading a trigger does not clear it.
  EXPECT_TRUE(Animator(id)->parameters["TriggerSet"].Value.GetBoolValue());
}

TEST_F(AnimatorScriptCallsTest, GetTriggerIsTheFunctionOfGetBool) {
  TestSupport::SharedRuntime();
  const void* getBool = nullptr;
  const void* getTrigger = nullptr;
  for (const Quor::RegisteredCall& call : Quor::RegisteredInternalCalls()) {
    if (call.name == "Quor.Animator::GetBool_Internal") getBool = call.function;
    if (call.name == "Quor.Animator::GetTrigger_Internal") getTrigger = call.function;
  }
  // Both pointers begin as null, so without this check the comparison below would also pass when
  // neither name was registered.
  ASSERT_NE(getBool, nullptr);
  EXPECT_EQ(getTrigger, getBool);
}

TEST_F(AnimatorScriptCallsTest, WritesStoreTheirOwnKindAndKeepTheTypeAndUnknownNamesAddNothing) {
  u64 id = WithAnimator({{"Grounded", Param(ParameterType::Bool)},
                               {"Speed", Param(ParameterType::Float, 1.5f)},
                               {"Lives", Param(ParameterType::Int, 0, 0x01020300)},
                               {"Jump", Param(ParameterType::Trigger)}});
  // Value arguments go to the probe by address, so each needs a variable that outlives the call.
  f32 half = 0.5f;
  i32 seven = 7;
  bool yes = true;
  Probe("SetFloat", {&id, Str("Grounded"), &half});  // the float's bytes; the first is 0: false
  Probe("SetInt", {&id, Str("Speed"), &seven});
  Probe("SetBool", {&id, Str("Lives"), &yes});        // the first byte only
  Probe("SetTrigger", {&id, Str("Jump")});
  Quor::Animator* a = Animator(id);
  EXPECT_EQ(a->parameters["Grounded"].Type, ParameterType::Bool);
  // All four bytes of the float were stored although the type stayed Bool. 0.5f is 0x3F000000,
  // whose lowest byte is 0, and the bool read looks at that byte alone.
  EXPECT_EQ(a->parameters["Grounded"].Value.GetFloatValue(), 0.5f);
  EXPECT_FALSE(GetBool(id, "Grounded"));
  EXPECT_EQ(a->parameters["Speed"].Type, ParameterType::Float);
  // The raw bytes now hold the int 7 under the type Float, so this reads the value directly; the
  // typed getter would take the same bytes as a float.
  EXPECT_EQ(a->parameters["Speed"].Value.GetIntValue(), 7);
  EXPECT_EQ(a->parameters["Lives"].Type, ParameterType::Int);
  // 0x01020300 with its first byte set to 1 becomes 0x01020301; the three upper bytes show that a
  // bool write leaves them alone.
  EXPECT_EQ(a->parameters["Lives"].Value.GetIntValue(), 0x01020301);
  EXPECT_EQ(a->parameters["Jump"].Type, ParameterType::Trigger);
  EXPECT_TRUE(GetTrigger(id, "Jump"));

  // Names are exact; a missing one is never added.
  Probe("SetInt", {&id, Str("speed"), &seven});
  Probe("SetInt", {&id, Str("Missing"), &seven});
  EXPECT_EQ(a->parameters.size(), 4u);
  EXPECT_EQ(GetInt(id, "Missing"), 0);
  // Checked with count() and after the read above, since operator[] would insert the name itself.
  // It shows that neither the write nor the read added it.
  EXPECT_EQ(a->parameters.count("Missing"), 0u);
}

TEST_F(AnimatorScriptCallsTest, StateNamesAndTheNullWrapperAndAGoneComponent) {
  u64 id = WithAnimator({{"Speed", Param(ParameterType::Int, 0, 4)}});
  Animator(id)->currentState = "Idle";
  Animator(id)->nextState = "Run";
  EXPECT_EQ(Text(Probe("CurrentState", {&id})), "Idle");
  EXPECT_EQ(Text(Probe("NextState", {&id})), "Run");

  // An entity without an animator gives the null wrapper: its calls are silent zero values
  // (the getter itself warns).
  u64 bare = Create("Bare");
  {
    // The block ends this capture before the second one begins. Only GetInt_Internal is looked
    // for, because the getter's own warning is allowed here.
    Support::LogCapture log("%l %n: %v");
    EXPECT_EQ(Text(Probe("CurrentState", {&bare})), "");
    EXPECT_EQ(GetInt(bare, "Speed"), 0);
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("GetInt_Internal"), std::string::npos) << line;
  }

  // A wrapper whose component has gone since: zero values and one warning per call.
  Probe("Keep", {&id});
  // The wrapper was stored on the C# side by the call above, while the component still existed.
  // The Kept calls therefore take no id and reach the removed component through that wrapper.
  ASSERT_TRUE(Zolt::World::RemoveComponent<Quor::Animator>(world, id));
  Support::LogCapture log("%l %n: %v");
  EXPECT_EQ(Unbox<i32>(Probe("KeptInt", {Str("Speed")})), 0);
  EXPECT_EQ(Unbox<i32>(Probe("KeptInt", {Str("Speed")})), 0);
  EXPECT_EQ(Text(Probe("KeptState", {})), "");
  // Three calls leave two lines: the second KeptInt repeats GetInt_Internal and adds no warning,
  // while the state getter is a different call and warns for itself. The assert also guards the
  // two indexed reads below.
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_NE(log.Lines()[0].find("GetInt_Internal"), std::string::npos);
  EXPECT_NE(log.Lines()[1].find("GetCurrentState_Internal"), std::string::npos);
}

}  // namespace
