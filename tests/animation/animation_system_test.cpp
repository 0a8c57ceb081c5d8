// The per-frame pose: which frames write bones (loaded controller and clips only, the root
// transform replaced only then), one-shot clips holding their end, the blend factor of a
// transition and its guards, the first frame before any step, and the bind pose after the
// Animator is removed.
#include "animation/AnimationSystem.h"

#include <cmath>

#include <gtest/gtest.h>

#include "animation/Animation.h"
#include "animation/FixedTimeAnimationSystem.h"
#include "graphics/RendererState.h"
#include "tests/animation/support/AnimatorScene.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Quor::Animator;

constexpr u64 kController = 910;

// A channel moving its node along x from 0 at tick 0 to `end` at tick `ticks`.
AnimationChannel Slide(f64 ticks, f32 end) {
  AnimationChannel c;
  c.positionKeys = {{0.0, {0.0f, 0.0f, 0.0f}}, {ticks, {end, 0.0f, 0.0f}}};
  c.rotationKeys = {{0.0, Core::Math::Quaternion()}};
  c.scaleKeys = {{0.0, {1.0f, 1.0f, 1.0f}}};
  return c;
}

// One bone "Bone" under the root, offset and global inverse the identity.
ModelSkeleton OneBone() {
  ModelSkeleton s;
  s.rootNode.name = "Root";
  s.rootNode.transform = Mat4x4::Identity();
  s.rootNode.children.push_back({"Bone", Mat4x4::Identity(), {}});
  s.globalInverse = Mat4x4::Identity();
  BoneInfo bone;
  bone.offsetMatrix = Mat4x4::Identity();
  bone.finalMatrix = Mat4x4::Identity();
  s.bones = {bone};
  s.boneIndices = {{"Bone", 0}};
  s.boneCount = 1;
  return s;
}

// The x translation of bone 0's final matrix (stored transposed: element 12).
f32 BoneX(const Vantor::GeometryInstance& instance) { return instance.renderInfo.skeleton.bones[0].finalMatrix.m[12]; }

class AnimationSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    controller = s.AddController(kController);
    system.Init();
  }
  void TearDown() override { system.Shutdown(); }

  // An animated entity with a one-bone instance whose root transform is `root`.
  u64 Entity(Vantor::GeometryInstance*& instance, f32 rootY = 7.0f) {
    const u64 id = s.AnimatedEntity(kController);
    instance = &s.InstanceFor(id, OneBone());
    instance->renderInfo.rootTransform = Mat4x4::Identity();
    instance->renderInfo.rootTransform.m[7] = rootY;
    return id;
  }

  TestSupport::AnimatorScene s;
  std::shared_ptr<AnimationController> controller;
  Quor::AnimationSystem system{s.scene.world, s.clock};
};

TEST_F(AnimationSystemTest, AStateIsPosedAtItsTimeAndOnlyAPoseReplacesTheRootTransform) {
  const u64 clip = s.AddClip("Slide", 100.0, 25.0, {{"Bone", Slide(100.0, 10.0f)}});
  s.AddState(*controller, "Idle", 0);  // no clip
  s.AddState(*controller, "Slide", clip);
  Vantor::GeometryInstance* instance = nullptr;
  const u64 id = Entity(instance);
  Animator& a = s.AnimatorOf(id);

  system.Update();  // the first frame, before any fixed step: nothing started, nothing added
  EXPECT_EQ(controller->AnimationStates.count(""), 0u);
  EXPECT_EQ(instance->renderInfo.rootTransform.m[7], 7.0f);

  a.Start();
  ASSERT_EQ(a.currentState, "Idle");
  system.Update();
  EXPECT_EQ(instance->renderInfo.rootTransform.m[7], 7.0f) << "a state without a clip keeps the root transform";
  EXPECT_EQ(BoneX(*instance), 0.0f);

  a.currentState = "Slide";
  a.stateTime = 1.0f;  // 25 of 100 ticks
  system.Update();
  EXPECT_NEAR(BoneX(*instance), 2.5f, 1e-5f);
  EXPECT_EQ(instance->renderInfo.rootTransform, Mat4x4::Identity());
}

TEST_F(AnimationSystemTest, ALoopingStateWrapsAndAOneShotHoldsItsLastFrame) {
  const u64 clip = s.AddClip("Slide", 100.0, 25.0, {{"Bone", Slide(100.0, 10.0f)}});
  AnimationState& state = s.AddState(*controller, "Slide", clip);
  Vantor::GeometryInstance* instance = nullptr;
  Animator& a = s.AnimatorOf(Entity(instance));
  a.Start();
  a.stateTime = 4.4f;  // 110 ticks: 10 past the end
  system.Update();
  EXPECT_NEAR(BoneX(*instance), 1.0f, 1e-4f) << "looping: tick 10";
  state.Loop = false;
  system.Update();
  EXPECT_NEAR(BoneX(*instance), 10.0f, 1e-5f) << "one-shot: the last frame";
}

TEST_F(AnimationSystemTest, ATransitionBlendsByItsProgressWithinZeroAndOne) {
  const u64 from = s.AddClip("Still", 100.0, 25.0, {{"Bone", Slide(100.0, 0.0f)}});
  const u64 to = s.AddClip("Far", 100.0, 25.0, {{"Bone", Slide(1.0, 0.0f)}});
  s.project.Get<Animation>(to)->clip.channels["Bone"].positionKeys = {{0.0, {8.0f, 0.0f, 0.0f}}};
  s.AddState(*controller, "Still", from);
  s.AddState(*controller, "Far", to);
  controller->AddTransition("Still", "Far");
  AnimationTransition& t = controller->AnimationStates["Still"].Transitions["Far"];
  t.TransitionDuration = 0.5f;
  Vantor::GeometryInstance* instance = nullptr;
  Animator& a = s.AnimatorOf(Entity(instance));
  a.Start();
  a.nextState = "Far";
  struct Row {
    const char* name;
    bool fixed;
    f32 duration;
    f32 nextTime;
    f32 x;
  };
  const Row rows[] = {
      {"normalised: 1 s of a 4 s clip is 0.25, half of 0.5", false, 0.5f, 1.0f, 4.0f},
      {"seconds: 0.125 of 0.5", true, 0.5f, 0.125f, 2.0f},
      {"past the duration the factor stays 1", true, 0.5f, 0.75f, 8.0f},
      {"a duration of 0 gives 1", false, 0.0f, 0.0f, 8.0f},
      {"a negative duration gives 1", true, -1.0f, 0.5f, 8.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    t.FixedDuration = row.fixed;
    t.TransitionDuration = row.duration;
    a.nextStateTime = row.nextTime;
    system.Update();
    EXPECT_NEAR(BoneX(*instance), row.x, 1e-5f);
    EXPECT_TRUE(std::isfinite(BoneX(*instance)));
  }

  // While the target's clip is not loaded, the frame writes nothing.
  a.nextStateTime = 0.0f;
  t.TransitionDuration = 0.5f;
  s.project.manager.UnloadResource(to, false);
  instance->renderInfo.rootTransform.m[7] = 3.0f;
  system.Update();
  EXPECT_NEAR(BoneX(*instance), 8.0f, 1e-5f) << "the last pose stays";
  EXPECT_EQ(instance->renderInfo.rootTransform.m[7], 3.0f);
}

TEST_F(AnimationSystemTest, RemovingTheAnimatorGivesTheBindPoseUntilShutdown) {
  const u64 clip = s.AddClip("Slide", 100.0, 25.0, {{"Bone", Slide(100.0, 10.0f)}});
  s.AddState(*controller, "Slide", clip);
  Vantor::GeometryInstance* instance = nullptr;
  const u64 id = Entity(instance);
  s.AnimatorOf(id).Start();
  s.AnimatorOf(id).stateTime = 2.0f;
  system.Update();
  ASSERT_NE(BoneX(*instance), 0.0f);
  ASSERT_TRUE(s.scene.Remove<Animator>(id));
  EXPECT_EQ(instance->renderInfo.skeleton.bones[0].finalMatrix, Mat4x4::Identity());

  // After Shutdown the system no longer hears removals.
  ASSERT_TRUE(s.scene.Add<Animator>(id));
  s.AnimatorOf(id).Controller.SetGUID(kController);
  s.AnimatorOf(id).Start();
  s.AnimatorOf(id).stateTime = 2.0f;
  system.Update();
  ASSERT_NE(BoneX(*instance), 0.0f);
  system.Shutdown();
  ASSERT_TRUE(s.scene.Remove<Animator>(id));
  EXPECT_NE(BoneX(*instance), 0.0f);
}

TEST_F(AnimationSystemTest, AnEntityWithoutAnInstanceOrAPausedSceneIsLeftAlone) {
  const u64 clip = s.AddClip("Slide", 100.0, 25.0, {{"Bone", Slide(100.0, 10.0f)}});
  s.AddState(*controller, "Slide", clip);
  const u64 bare = s.AnimatedEntity(kController);
  s.AnimatorOf(bare).Start();
  Vantor::GeometryInstance* instance = nullptr;
  Animator& a = s.AnimatorOf(Entity(instance));
  a.Start();
  a.stateTime = 2.0f;
  s.scenes.paused = true;
  system.Update();
  EXPECT_EQ(BoneX(*instance), 0.0f);
  s.scenes.stepping = true;
  system.Update();
  EXPECT_NEAR(BoneX(*instance), 5.0f, 1e-5f);
  EXPECT_EQ(Vantor::geometryInstances.count(bare), 0u);
}

}  // namespace
