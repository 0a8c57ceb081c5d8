// The Animator component: copies carry every field and the controller's count, and the animator
// starts once, when its controller is loaded: the starting state and its own parameter copy.
#include "animation/Animator.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/animation/support/AnimationProject.h"

namespace {

constexpr u64 kController = 777;

const char* kControllerText = R"({"AnimationController": {
    "AnimationStates": [{"Key": "Idle", "Value": {}}],
    "StartingState": "Idle",
    "Parameters": [{"Key": "Speed", "Value": {"Value": {"IntValue": 5}, "Type": "Int"}}]}})";

class AnimatorTest : public ::testing::Test {
protected:
  void SetUp() override { project.AddFile("Assets/Hero.animcon", kControllerText, kController); }

  TestSupport::AnimationProject project;
};

TEST_F(AnimatorTest, CopiesCarryEveryFieldAndTheControllerCount) {
  Quor::Animator a;
  a.Controller.SetGUID(kController);
  a.parameters["Speed"].Value.SetIntValue(3);
  a.stateTime = 1.5f;
  a.nextStateTime = 0.25f;
  a.currentState = "Idle";
  a.nextState = "Run";
  a.started = true;
  EXPECT_EQ(project.RequiredCount(kController), 1);
  Quor::Animator b;
  b = a;
  EXPECT_EQ(project.RequiredCount(kController), 2);
  EXPECT_EQ(b.Controller.GetGUID(), kController);
  EXPECT_EQ(b.parameters, a.parameters);
  EXPECT_EQ(b.stateTime, 1.5f);
  EXPECT_EQ(b.nextStateTime, 0.25f);
  EXPECT_EQ(b.currentState, "Idle");
  EXPECT_EQ(b.nextState, "Run");
  EXPECT_TRUE(b.started);
  { Quor::Animator c(b); }
  EXPECT_EQ(project.RequiredCount(kController), 2);
}

TEST_F(AnimatorTest, StartsOnceWhenItsControllerIsLoaded) {
  Quor::Animator a;
  a.Controller.SetGUID(kController);
  EXPECT_FALSE(a.HasParameter("Speed"));  // not loaded yet: nothing to start from
  EXPECT_FALSE(a.started);
  EXPECT_TRUE(a.parameters.empty());

  project.Load(kController);
  EXPECT_TRUE(a.HasParameter("Speed"));
  EXPECT_FALSE(a.HasParameter("Jump"));
  EXPECT_TRUE(a.started);
  EXPECT_EQ(a.currentState, "Idle");
  EXPECT_EQ(a.parameters.at("Speed").Value.GetIntValue(), 5);

  // A value set after the start (from Awake or Start) survives later starts.
  a.parameters.at("Speed").Value.SetIntValue(9);
  EXPECT_TRUE(a.Start());
  EXPECT_TRUE(a.HasParameter("Speed"));
  EXPECT_EQ(a.parameters.at("Speed").Value.GetIntValue(), 9);
  EXPECT_EQ(a.parameters.size(), 1u);  // a look-up adds nothing

  // The C# API's access: the parameter itself, or null for a name the copy lacks.
  AnimationParameter* speed = a.FindParameter("Speed");
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed, &a.parameters.at("Speed"));
  EXPECT_EQ(a.FindParameter("Jump"), nullptr);
  EXPECT_EQ(a.parameters.size(), 1u);
}

}  // namespace
