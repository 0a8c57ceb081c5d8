// The animators' state machine: the timing rules (rate, wrap without the step, hold, Speed, exit
// time, a duration floats cannot hold), the condition table, transition choice and completion,
// when an animator starts, and what a broken controller does (nothing, and it stays unchanged).
#include "animation/FixedTimeAnimationSystem.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/Animation.h"
#include "animation/AnimatorRules.h"
#include "core/Event.h"
#include "ecs/Tags.h"
#include "scene/PlayEvents.h"
#include "tests/animation/support/AnimatorScene.h"

namespace {

using Quor::Animator;
using Quor::FixedTimeAnimationSystem;
using TestSupport::FloatParameter;
using TestSupport::Parameter;

constexpr u64 kController = 900;

// Opened in binary so that the text compares byte for byte, with no translation of line ends. A
// file that can't be opened gives an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FixedTimeAnimationSystemTest : public ::testing::Test {
protected:
  // The controller begins without states. Each test fills it before the first step or PlayInit,
  // because an animator takes its starting state and its parameter copy when it starts.
  void SetUp() override {
    controller = s.AddController(kController);
    system.Init();
  }
  void TearDown() override { system.Shutdown(); }

  // `steps` fixed steps of the system.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) system.Update();
  }

  TestSupport::AnimatorScene s;
  std::shared_ptr<AnimationController> controller;
  // Built from members of `s`, so it must stay declared after it: members are constructed in order
  // of declaration and destroyed in reverse.
  FixedTimeAnimationSystem system{s.scene.world, s.clock};
};

// One way of playing the same 50-tick clip. The end in seconds is 50 / (25 * speed): 2 s at speed
// 1 and 1 s at speed 2.
struct TimingCase {
  const char* name;
  f64 ticksPerSecond;
  f32 speed;
  bool loop;
  f32 endSeconds;  // the clip's length at this rate
};

TEST_F(FixedTimeAnimationSystemTest, StateTimeRunsWrapsWithoutTheStepOrHoldsPastTheEnd) {
  // A clip of 50 ticks; the step 0.02 s.
  const TimingCase cases[] = {
      {"25 ticks per second, looping", 25.0, 1.0f, true, 2.0f},
      {"25 ticks per second, held", 25.0, 1.0f, false, 2.0f},
      {"a rate of 0 plays at 25", 0.0, 1.0f, true, 2.0f},
      {"Speed 2 halves the time to the end", 25.0, 2.0f, true, 1.0f},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const u64 clip = s.AddClip("Run", 50.0, c.ticksPerSecond);
    // The cases share one controller, so the former case's state and starting name are cleared
    // before the next state is added.
    controller->AnimationStates.clear();
    controller->StartingState.clear();
    s.AddState(*controller, "Run", clip, c.loop).Speed = c.speed;
    const u64 id = s.AnimatedEntity(kController);
    Animator& a = s.AnimatorOf(id);

    // Before the end, every step adds 0.02 s.
    f32 expected = 0.0f;
    int steps = 0;
    // Always 25, also for the case whose clip gives a rate of 0, since that one must play as if it
    // said 25.
    const f32 rate = 25.0f * c.speed;
    // The same test as the end rule: ticks as a float, compared in double, and strictly past the
    // end. A time exactly at the end still gets one more step.
    while (!(static_cast<f64>(expected * rate) > 50.0)) {
      Step();
      // Summed in floats, one step at a time, to gather the same rounding as the state time; steps
      // * 0.02f could differ in the last bit and break the exact comparison.
      expected += 0.02f;
      ++steps;
      ASSERT_EQ(a.stateTime, expected) << "step " << steps;
    }
    // The tolerance is just over half a step, so it fixes the count: 101 steps (2.02 s) at speed 1
    // and 51 (1.02 s) at speed 2. One step fewer would be 0.02 off and fail.
    EXPECT_NEAR(static_cast<f32>(steps) * 0.02f, c.endSeconds + 0.02f, 0.011f) << "one step past the end";
    // The step that starts past the end wraps (the remainder, no 0.02 added) or holds.
    Step();
    // With the sum near 2.02 and a clip of 2 s, a looping state goes back to about 0.02 and a held
    // one stays near 2.02. Adding the step after the wrap would give about 0.04 and fail.
    const f32 after = c.loop ? std::fmod(expected, 50.0f / rate) : expected;
    EXPECT_EQ(a.stateTime, after);
    EXPECT_LT(a.stateTime, c.loop ? 0.02f : c.endSeconds + 0.03f);
    Step();
    EXPECT_EQ(a.stateTime, c.loop ? after + 0.02f : expected) << "then runs on, or keeps holding";
    // Destroyed and flushed within the case, so that the next one steps only its own animator.
    s.scene.world->entityManager.DestroyEntity(id);
    s.scene.world->entityManager.FlushDestroyedEntities();
  }
}

TEST_F(FixedTimeAnimationSystemTest, TheEndIsComparedInDoublePrecision) {
  // A duration between two floats: the time in ticks (a float) is past it, though not past its
  // nearest float, so the state wraps.
  const f32 ticks = 2.0f * 25.0f;
  // Floats near 50 lie about 0.000004 apart, so 50 - 0.0000001 rounds back to 50 as a float. In
  // double the time of 50 ticks is past this end; compared in float, 50 > 50 would be false and
  // the state would run on to 2.02.
  const f64 duration = static_cast<f64>(ticks) - 1e-7;
  ASSERT_EQ(static_cast<f32>(duration), ticks);
  s.AddState(*controller, "Run", s.AddClip("Run", duration, 25.0));
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  Step();  // starts
  a.stateTime = 2.0f;
  Step();
  EXPECT_EQ(a.stateTime, std::fmod(2.0f, static_cast<f32>(duration) / 25.0f));
  EXPECT_LT(a.stateTime, 0.001f);
}

TEST_F(FixedTimeAnimationSystemTest, ExitTimeOneLeavesAtTheFirstStepThatStartsAtTheEnd) {
  s.AddState(*controller, "Jump", s.AddClip("Jump", 50.0, 25.0), false);
  s.AddState(*controller, "Land", s.AddClip("Land", 25.0, 25.0));
  controller->AddTransition("Jump", "Land");
  AnimationTransition& t = controller->AnimationStates["Jump"].Transitions["Land"];
  t.HasExitTime = true;
  // FixedDuration is left unset, so this is a fraction of the clip: 1.0 is all 50 ticks, or 2 s at
  // 25 ticks per second.
  t.ExitTime = 1.0f;
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  int steps = 0;
  f32 timeAtStart = 0.0f;
  // The end is reached after about 100 steps. The cap lets a transition that is never taken fail
  // the check below instead of looping for ever.
  while (a.nextState.empty() && steps < 200) {
    // The time before the step is what counts here: the exit must be decided on a step that begins
    // at or past the end, and the two checks below hold it to the first such step.
    timeAtStart = a.stateTime;
    Step();
    ++steps;
  }
  EXPECT_EQ(a.nextState, "Land");
  // Seconds times 25 gives ticks, and ticks over 50 the fraction played: 2.0 s is 1.0.
  EXPECT_GE(timeAtStart * 25.0f / 50.0f, 1.0f);
  EXPECT_LT((timeAtStart - 0.02f) * 25.0f / 50.0f, 1.0f) << "not a step later";
}

// One parameter against one operand, with the expected answer for each of the four predicates. The
// index into `holds` is the predicate's number.
struct ConditionCase {
  const char* name;
  AnimationParameter parameter;
  AnimationParameter operand;
  bool holds[4];  // EqualsTo, NotEqualsTo, LesserThan, GreaterThan
};

TEST(AnimatorRulesTest, ConditionsFollowTheTable) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // Bools compare by their first byte, not by being set or clear: 2 against 1 is unequal although
  // both are nonzero, and 0x100 equals 0 because its first byte is 0. Neither LesserThan nor
  // GreaterThan holds for them, though 2 is more than 1. Differing types, an unknown type and NaN
  // all answer the same way: only NotEqualsTo holds.
  const AnimationParameter two = Parameter(ParameterType::Bool, 2);
  const ConditionCase cases[] = {
      {"bool equal", Parameter(ParameterType::Bool, 1), Parameter(ParameterType::Bool, 1), {true, false, false, false}},
      {"bool byte 2 against 1", two, Parameter(ParameterType::Bool, 1), {false, true, false, false}},
      {"trigger set", Parameter(ParameterType::Trigger, 1), Parameter(ParameterType::Trigger, 1), {true, false, false, false}},
      {"bool bytes past the first", Parameter(ParameterType::Bool, 0x100), Parameter(ParameterType::Bool, 0), {true, false, false, false}},
      {"int signed", Parameter(ParameterType::Int, -1), Parameter(ParameterType::Int, 0), {false, true, true, false}},
      {"int equal", Parameter(ParameterType::Int, 7), Parameter(ParameterType::Int, 7), {true, false, false, false}},
      {"int greater", Parameter(ParameterType::Int, 8), Parameter(ParameterType::Int, -8), {false, true, false, true}},
      {"float less", FloatParameter(-0.5f), FloatParameter(0.25f), {false, true, true, false}},
      {"float NaN left", FloatParameter(nan), FloatParameter(1.0f), {false, true, false, false}},
      {"float NaN both", FloatParameter(nan), FloatParameter(nan), {false, true, false, false}},
      {"types differ", Parameter(ParameterType::Int, 1), FloatParameter(1.0f), {false, true, false, false}},
      {"bool against trigger", Parameter(ParameterType::Bool, 1), Parameter(ParameterType::Trigger, 1), {false, true, false, false}},
      {"type out of range", Parameter(static_cast<ParameterType>(9), 1), Parameter(static_cast<ParameterType>(9), 1),
       {false, true, false, false}},
  };
  for (const ConditionCase& c : cases) {
    for (int predicate = 0; predicate < 4; ++predicate) {
      SCOPED_TRACE(std::string(c.name) + ", predicate " + std::to_string(predicate));
      std::map<std::string, AnimationParameter> parameters{{"p", c.parameter}};
      Condition condition;
      condition.ParameterName = "p";
      condition.Value = c.operand;
      // The cast relies on the enum numbering its predicates 0 to 3 in the order given at `holds`;
      // reordering the enum would shift the expected columns.
      condition.Predicate = static_cast<ConditionPredicate>(predicate);
      EXPECT_EQ(Quor::AnimatorRules::ConditionHolds(condition, parameters), c.holds[predicate]);
    }
  }
  // A predicate outside the four, and a parameter the copy lacks, never hold.
  std::map<std::string, AnimationParameter> parameters{{"p", Parameter(ParameterType::Int, 1)}};
  Condition condition;
  condition.ParameterName = "p";
  // 2 differs from the stored 1, so NotEqualsTo would hold if the name were found. The missing
  // name alone makes the last check false.
  condition.Value = Parameter(ParameterType::Int, 2);
  condition.Predicate = static_cast<ConditionPredicate>(7);
  EXPECT_FALSE(Quor::AnimatorRules::ConditionHolds(condition, parameters));
  condition.Predicate = ConditionPredicate::NotEqualsTo;
  condition.ParameterName = "missing";
  EXPECT_FALSE(Quor::AnimatorRules::ConditionHolds(condition, parameters));
  // The look-up of the missing name must not have inserted it.
  EXPECT_EQ(parameters.size(), 1u);
}

// A transition from Idle to `to` whose one condition is trigger `trigger` EqualsTo true.
AnimationTransition& TriggerTransition(AnimationController& controller, const std::string& to,
                                       const std::string& trigger) {
  controller.AddTransition("Idle", to);
  AnimationTransition& t = controller.AnimationStates["Idle"].Transitions[to];
  Condition c;
  c.ParameterName = trigger;
  c.Value = Parameter(ParameterType::Trigger, 1);
  t.Conditions.push_back(c);
  // The trigger is declared on the controller, cleared, so that the animator's copy has it. That
  // copy is made at the start, so this has to run before the first step.
  controller.Parameters[trigger] = Parameter(ParameterType::Trigger, 0);
  return t;
}

TEST_F(FixedTimeAnimationSystemTest, TheLastPassingTransitionWinsAndEveryPassingOneConsumesItsTriggers) {
  const u64 clip = s.AddClip("Clip", 25.0, 25.0);
  s.AddState(*controller, "Idle", clip);
  s.AddState(*controller, "A", clip);
  s.AddState(*controller, "B", clip);
  s.AddState(*controller, "C", clip);
  TriggerTransition(*controller, "A", "toA");
  TriggerTransition(*controller, "B", "toB");
  TriggerTransition(*controller, "C", "toC").Mute = true;
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  // Starts the animator, which fills its parameter copy; at() below would throw before that.
  Step();
  EXPECT_EQ(a.nextState, "") << "no trigger set";
  for (const char* trigger : {"toA", "toB", "toC"}) a.parameters.at(trigger).Value.SetFirstByte(1);
  Step();
  // A and B pass in the same step and the later one is kept. A's trigger is spent all the same, so
  // it can't fire A on a later step. C comes after B and would have won if it weren't muted.
  EXPECT_EQ(a.nextState, "B");
  EXPECT_EQ(a.parameters.at("toA").Value.GetFirstByte(), 0);
  EXPECT_EQ(a.parameters.at("toB").Value.GetFirstByte(), 0);
  EXPECT_EQ(a.parameters.at("toC").Value.GetFirstByte(), 1) << "a muted transition keeps its trigger";
  EXPECT_EQ(controller->Parameters.at("toA").Value.GetFirstByte(), 0) << "the controller's values never change";
}

TEST_F(FixedTimeAnimationSystemTest, ATransitionIntoADeletedStateIsNeverTakenAndKeepsItsTriggers) {
  const u64 clip = s.AddClip("Clip", 25.0, 25.0);
  s.AddState(*controller, "Idle", clip);
  s.AddState(*controller, "A", clip);
  s.AddState(*controller, "Gone", clip);
  TriggerTransition(*controller, "A", "toA");
  TriggerTransition(*controller, "Gone", "toGone");  // after "A": it would win
  // Only the state goes; Idle's transition to "Gone" stays behind, with its condition on toGone.
  controller->AnimationStates.erase("Gone");          // as the editor's "Delete" leaves it
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  Step();
  a.parameters.at("toGone").Value.SetFirstByte(1);
  a.parameters.at("toA").Value.SetFirstByte(1);
  Step();
  EXPECT_EQ(a.nextState, "A") << "the transition that can complete wins";
  EXPECT_EQ(a.parameters.at("toA").Value.GetFirstByte(), 0);
  EXPECT_EQ(a.parameters.at("toGone").Value.GetFirstByte(), 1) << "the deleted state's trigger is kept";
}

TEST_F(FixedTimeAnimationSystemTest, ATransitionCompletesOnceTheTargetsNormalisedTimeReachesItsDuration) {
  s.AddState(*controller, "Idle", s.AddClip("Idle", 50.0, 25.0));
  s.AddState(*controller, "Run", s.AddClip("Run", 25.0, 25.0));  // 1 second
  // The duration is a fraction of the target clip, here 0.1 of 1 second, so the transition needs
  // about five steps of the target's time.
  controller->AddTransition("Idle", "Run");                      // duration 0.1, no condition
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  Step();
  ASSERT_EQ(a.nextState, "Run") << "a transition without conditions passes at once";
  f32 nextAtStart = 0.0f;
  f32 idleTime = a.stateTime;
  int steps = 0;
  while (a.currentState == "Idle" && steps < 100) {
    // Both times are taken before each step, so after the loop they are those at the start of the
    // step that completed the transition.
    nextAtStart = a.nextStateTime;
    idleTime = a.stateTime;
    Step();
    ++steps;
  }
  EXPECT_EQ(a.currentState, "Run");
  EXPECT_EQ(a.nextState, "");
  // The small allowance is for rounding in the sum of 0.02 steps, which may land just under 0.1.
  EXPECT_GE(nextAtStart, 0.1f * 1.0f - 1e-6f);
  EXPECT_LT(nextAtStart - 0.02f, 0.1f) << "at the first such step";
  // The completing step still advances the time: the target's time becomes the state time with the
  // step added, so the pose doesn't stand still or restart at the switch.
  EXPECT_EQ(a.stateTime, nextAtStart + 0.02f) << "the state time continues from the target's";
  EXPECT_EQ(a.nextStateTime, 0.0f);
  // The exact figure doesn't matter: a source state frozen when the transition began would have
  // stayed at about 0.02.
  EXPECT_GT(idleTime, 0.1f) << "the source state ran during the transition";
}

TEST_F(FixedTimeAnimationSystemTest, ATransitionIntoAClipNotLoadedNeverCompletes) {
  s.AddState(*controller, "Idle", s.AddClip("Idle", 50.0, 25.0));
  const u64 run = s.AddClip("Run", 25.0, 25.0);
  s.AddState(*controller, "Run", run);
  controller->AddTransition("Idle", "Run");
  // Unloaded only after the state and the transition are set up, so the controller still refers to
  // the clip and its record still exists, just not loaded.
  s.project.manager.UnloadResource(run, false);
  ASSERT_FALSE(s.project.Get<Animation>(run)->loaded);
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  // 30 steps are 0.6 s, well past the 0.1 s that the transition would need with the clip loaded.
  Step(30);
  EXPECT_EQ(a.currentState, "Idle");
  EXPECT_EQ(a.nextState, "Run");
  EXPECT_EQ(a.nextStateTime, 0.0f);
  EXPECT_NEAR(a.stateTime, 0.6f, 1e-5f) << "the current state keeps running";
}

TEST_F(FixedTimeAnimationSystemTest, FixedDurationCountsSecondsForExitAndCompletion) {
  // Both clips last 10 s, which keeps the two readings apart: as fractions, 0.5 and 0.25 would
  // mean 5 s and 2.5 s.
  s.AddState(*controller, "Idle", s.AddClip("Idle", 250.0, 25.0));
  s.AddState(*controller, "Run", s.AddClip("Run", 250.0, 25.0));
  controller->AddTransition("Idle", "Run");
  AnimationTransition& t = controller->AnimationStates["Idle"].Transitions["Run"];
  t.HasExitTime = true;
  t.FixedDuration = true;
  t.ExitTime = 0.5f;  // seconds, after the step
  t.TransitionDuration = 0.25f;
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  int steps = 0;
  // 100 steps are 2 s. An exit time read as a fraction would not be reached by then, and the bound
  // of 0.52 would fail.
  while (a.nextState.empty() && steps < 100) {
    Step();
    ++steps;
  }
  EXPECT_GE(a.stateTime, 0.5f);
  EXPECT_LT(a.stateTime, 0.52f);
  steps = 0;
  while (a.currentState == "Idle" && steps < 100) {
    Step();
    ++steps;
  }
  // After completion this is the target's time carried over, not Idle's, so it shows how long the
  // transition ran: 0.25 s, to within a step.
  EXPECT_GE(a.stateTime, 0.25f);
  EXPECT_LT(a.stateTime, 0.27f);
}

TEST_F(FixedTimeAnimationSystemTest, ParametersSetBeforeTheFirstStepAreKept) {
  s.AddState(*controller, "Idle", s.AddClip("Idle", 50.0, 25.0));
  controller->Parameters["Speed"] = FloatParameter(1.0f);
  Animator& played = s.AnimatorOf(s.AnimatedEntity(kController));
  Animator& asked = s.AnimatorOf(s.AnimatedEntity(kController));
  // Play begins: the animators start (as scripts' Awake and Start run), and a script writes.
  Core::Event::Publish(PlayInit{});
  ASSERT_TRUE(played.started);
  EXPECT_EQ(played.currentState, "Idle");
  played.parameters.at("Speed").Value.SetFloatValue(3.0f);
  // A script that asks first starts its animator then.
  asked.started = false;
  // PlayInit started this animator too, so its start is undone by hand: flag, parameters and state
  // name. HasParameter must then start it again, without a step of the system.
  asked.parameters.clear();
  asked.currentState.clear();
  ASSERT_TRUE(asked.HasParameter("Speed"));
  asked.parameters.at("Speed").Value.SetFloatValue(4.0f);
  Step(3);
  // The controller says 1.0. A step that started the animators again would put that value back
  // over the 3.0 and 4.0.
  EXPECT_EQ(played.parameters.at("Speed").Value.GetFloatValue(), 3.0f);
  EXPECT_EQ(asked.parameters.at("Speed").Value.GetFloatValue(), 4.0f);
  // Parameters added to the controller later are not seen.
  controller->Parameters["Late"] = FloatParameter(1.0f);
  Step();
  EXPECT_FALSE(played.HasParameter("Late"));
}

TEST_F(FixedTimeAnimationSystemTest, NothingRunsWhilePausedExceptASingleStepOrOnDisabledEntities) {
  s.AddState(*controller, "Idle", s.AddClip("Idle", 50.0, 25.0));
  const u64 id = s.AnimatedEntity(kController);
  const u64 disabled = s.AnimatedEntity(kController);
  ASSERT_TRUE(s.scene.Add<Zolt::Disabled>(disabled));
  s.scenes.paused = true;
  Step(5);
  // Not even the start happens while paused, so a paused animator has no state and no parameters
  // yet.
  EXPECT_FALSE(s.AnimatorOf(id).started);
  // `paused` stays true; stepping alone lets the update through. The test clears it again after
  // one step, or the later steps would not show that unpausing works.
  s.scenes.stepping = true;
  Step();
  s.scenes.stepping = false;
  // The same step both starts the animator and advances it, so the time is already 0.02 and not 0.
  EXPECT_EQ(s.AnimatorOf(id).stateTime, 0.02f);
  s.scenes.paused = false;
  Step(2);
  // Written as a sum because the system adds step by step in floats; the literal 0.06f might
  // differ in its last bit.
  EXPECT_EQ(s.AnimatorOf(id).stateTime, 0.02f + 0.02f + 0.02f);
  EXPECT_FALSE(s.AnimatorOf(disabled).started);
  EXPECT_EQ(s.AnimatorOf(disabled).stateTime, 0.0f);
}

TEST_F(FixedTimeAnimationSystemTest, TheStepIsTheFixedStepWhateverTheTimeScale) {
  // The engine's accumulator already turns the scaled frame time into steps.
  s.AddState(*controller, "Idle", s.AddClip("Idle", 500.0, 25.0));
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  // Changed after Init and after the entity was made: the system has to read the step at each
  // update and not keep an earlier value.
  s.fixedStep = 1.0f / 60.0f;
  Step(2);
  EXPECT_EQ(a.stateTime, 1.0f / 60.0f + 1.0f / 60.0f);
}

TEST_F(FixedTimeAnimationSystemTest, BrokenControllersDoNothingAndStayUnchanged) {
  const u64 clip = s.AddClip("Clip", 50.0, 25.0);
  struct Case {
    const char* name;
    // A plain function pointer, so the builders can't capture anything and receive the clip as an
    // argument.
    void (*build)(AnimationController&, u64 clip);
  };
  const Case cases[] = {
      {"no state at all", [](AnimationController&, u64) {}},
      {"a starting state that names no state",
       [](AnimationController& k, u64 c) {
         k.AnimationStates["Idle"].Clip.SetGUID(c);
         k.StartingState = "Gone";
       }},
      {"an empty starting state",
       [](AnimationController& k, u64 c) { k.AnimationStates["Idle"].Clip.SetGUID(c); }},
      {"a state without a clip", [](AnimationController& k, u64) { k.StartingState = "Idle"; k.AnimationStates["Idle"]; }},
      {"a transition whose key is not its target",
       [](AnimationController& k, u64 c) {
         k.StartingState = "Idle";
         k.AnimationStates["Idle"].Clip.SetGUID(c);
         k.AnimationStates["Run"].Clip.SetGUID(c);
         // The key says "Walk" and the target "Run". There is no state "Walk", so a look-up by key
         // with operator[] would add one, which the name list below would show.
         AnimationTransition& t = k.AnimationStates["Idle"].Transitions["Walk"];
         t.From = "Idle";
         t.To = "Run";
       }},
      {"a transition into no state",
       [](AnimationController& k, u64 c) {
         k.StartingState = "Idle";
         k.AnimationStates["Idle"].Clip.SetGUID(c);
         k.AnimationStates["Idle"].Transitions["Gone"].To = "Gone";
       }},
      {"a condition on a missing parameter",
       [](AnimationController& k, u64 c) {
         k.StartingState = "Idle";
         k.AnimationStates["Idle"].Clip.SetGUID(c);
         k.AnimationStates["Run"].Clip.SetGUID(c);
         AnimationTransition& t = k.AnimationStates["Idle"].Transitions["Run"];
         t.To = "Run";
         Condition condition;
         condition.ParameterName = "Missing";
         condition.Value = Parameter(ParameterType::Trigger, 1);
         t.Conditions.push_back(condition);
       }},
      {"a duration of 0 and a negative speed",
       [](AnimationController& k, u64 c) {
         k.StartingState = "Idle";
         k.AnimationStates["Idle"].Clip.SetGUID(c);
         k.AnimationStates["Idle"].Speed = -2.0f;
         k.AnimationStates["Idle"].Transitions["Idle"].To = "Idle";
         // A state that moves to itself with no duration and runs backwards: dividing by that 0
         // would give a time that isn't finite, which the checks at the end look for.
         k.AnimationStates["Idle"].Transitions["Idle"].TransitionDuration = 0.0f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->AnimationStates.clear();
    controller->StartingState.clear();
    controller->Parameters.clear();
    c.build(*controller, clip);
    const u64 id = s.AnimatedEntity(kController);
    Animator& a = s.AnimatorOf(id);
    // Saved before the steps as well as after, so that both texts come from the same writer and
    // any difference was made by the steps.
    controller->Save();
    const std::string fileBefore = FileText(controller->path);
    std::vector<std::string> before;
    for (const auto& [name, state] : controller->AnimationStates) {
      // Each state as its name and number of transitions, such as "Idle:1". A state or transition
      // inserted by a careless look-up changes this list.
      before.push_back(name + ":" + std::to_string(state.Transitions.size()));
    }
    // 200 steps are 4 s, twice the length of the clip, so the end of the clip is passed at normal
    // speed too.
    Step(200);
    std::vector<std::string> after;
    for (const auto& [name, state] : controller->AnimationStates) {
      after.push_back(name + ":" + std::to_string(state.Transitions.size()));
    }
    EXPECT_EQ(after, before) << "nothing added to the controller";
    controller->Save();
    EXPECT_EQ(FileText(controller->path), fileBefore) << "what Unload writes stays the same";
    // No case declares a parameter, so anything found in either map was inserted by evaluating the
    // condition on "Missing".
    EXPECT_TRUE(controller->Parameters.empty());
    EXPECT_TRUE(a.parameters.empty());
    EXPECT_TRUE(std::isfinite(a.stateTime));
    EXPECT_TRUE(std::isfinite(a.nextStateTime));
    // Removed before the next case rebuilds the same controller, or this animator would go on
    // stepping with it.
    s.scene.world->entityManager.DestroyEntity(id);
    s.scene.world->entityManager.FlushDestroyedEntities();
  }
}

TEST_F(FixedTimeAnimationSystemTest, AClipRecordOfNoLengthIsNotPlayed) {
  const u64 clip = s.AddClip("Idle", 50.0, 25.0);
  s.AddState(*controller, "Idle", clip);
  s.project.Get<Animation>(clip)->clip.duration = 0.0;  // as no file the reader accepts
  Animator& a = s.AnimatorOf(s.AnimatedEntity(kController));
  Step(3);
  // The length matters for playing, not for starting: the animator has its state, but three steps
  // that would have added 0.06 s leave its time at 0.
  EXPECT_TRUE(a.started);
  EXPECT_EQ(a.stateTime, 0.0f);
}

}  // namespace
