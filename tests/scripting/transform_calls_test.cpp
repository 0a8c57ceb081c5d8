// The Transform calls from C#: root and child poses, the Euler round trip, scale under a scaled
// parent, the order of Rotate, LookAt, detached copies, the null wrapper and null values, the
// conversions between world space and the parent's space, and a script that walks its entity.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "core/Event.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/PlayEvents.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"
#include "scripting/Script.h"
#include "scripting/ScriptingSystem.h"
#include "support/SceneCalls.h"
#include "support/ScriptRuntime.h"

namespace {

using TestSupport::CallScene;
using TestSupport::Floats;
using TestSupport::Str;

// Get, Set and Convert go through the static methods of QuorTest.Scene, where a string picks the
// property or operation, while T reaches the native component directly. A test can therefore act
// from C# and check the C++ side, or the other way round.
class TransformCallsTest : public TestSupport::ScriptWorldTest {
protected:
  std::vector<f32> Get(u64 id, const char* what) { return Floats(CallScene("Get", {&id, Str(what)})); }
  // All five arguments are passed even when y and z are defaults, because CallScene finds the
  // method by its argument count. Operations that need one number, such as rotateAxisY, take it in
  // x.
  void Set(u64 id, const char* what, f32 x, f32 y = 0.0f, f32 z = 0.0f) { CallScene("Set", {&id, Str(what), &x, &y, &z}); }
  std::vector<f32> Convert(u64 id, const char* what, f32 x, f32 y, f32 z) {
    return Floats(CallScene("Convert", {&id, Str(what), &x, &y, &z}));
  }
  // Dereferences without a null check, so it must not be given an entity from CreateBare. The
  // component is looked up on each call, so no reference is held while other entities are created.
  Quor::Transform& T(u64 id) { return *Zolt::World::GetComponent<Quor::Transform>(world, id); }
  // A child of a new parent placed at `parentAt` (with `parentEuler` degrees and `parentScale`),
  // the child made at the parent's position.
  u64 ChildUnder(const Core::Math::Vec3& parentAt, const Core::Math::Vec3& parentEuler = {},
                 const Core::Math::Vec3& parentScale = {1.0f, 1.0f, 1.0f}) {
    const u64 parent = Create("Parent");
    T(parent).SetPosition(parentAt);
    T(parent).SetEulerAngles(parentEuler);
    T(parent).SetScale(parentScale);
    const u64 child = Create("Child");
    T(child).SetPosition(parentAt);
    // The child already stands at the parent's position and keeps its world position when
    // attached, so its local position starts at zero. EXPECT is used because the ASSERT macros
    // need a function returning void.
    EXPECT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
    return child;
  }
};

void ExpectNear(const std::vector<f32>& got, const std::vector<f32>& want, const char* what) {
  // Stops before the loop when the sizes differ, for example when a null result became an empty
  // vector, so got[i] stays in range. It leaves only this helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " [" << i << "]";
}

TEST_F(TransformCallsTest, SettersKeepWorldAndLocalPosesInLineAtARootAndUnderAParent) {
  const u64 root = Create("Root");
  Set(root, "position", 1.0f, 2.0f, 3.0f);
  ExpectNear(Get(root, "localPosition"), {1, 2, 3}, "root local position");
  // The root stands at (1, 2, 3), yet the point comes back unchanged: conversions use the parent's
  // space, which for a root is the world. Using the entity's own space would give (5, 7, 9).
  ExpectNear(Convert(root, "TransformPoint", 4, 5, 6), {4, 5, 6}, "root TransformPoint");
  ExpectNear(Convert(root, "InverseTransformPoint", 4, 5, 6), {4, 5, 6}, "root InverseTransformPoint");
  ExpectNear(Convert(root, "TransformDirection", 0, 0, 1), {0, 0, 1}, "root TransformDirection");
  ExpectNear(Convert(root, "TransformVector", 1, 2, 3), {1, 2, 3}, "root TransformVector");

  const u64 child = ChildUnder({10, 0, 0});
  Set(child, "translate", 1.0f, 0.0f, 0.0f);
  ExpectNear(Get(child, "localPosition"), {1, 0, 0}, "child local position after Translate");
  ExpectNear(Get(child, "position"), {11, 0, 0}, "child position after Translate");
  Set(child, "localPosition", 0.0f, 3.0f, 0.0f);
  ExpectNear(Get(child, "position"), {10, 3, 0}, "child position from its local one");

  // The given degrees are kept as they are.
  Set(root, "eulerAngles", 0.0f, 90.0f, 0.0f);
  // Compared exactly, since angles worked out again from a quaternion could come back slightly off
  // 90.
  EXPECT_EQ(Get(root, "eulerAngles"), (std::vector<f32>{0.0f, 90.0f, 0.0f}));
  ExpectNear(Get(root, "localEulerAngles"), {0, 90, 0}, "root local Euler angles");
  Set(root, "localEulerAngles", 0.0f, 0.0f, 0.0f);
  // Quaternions arrive with w first, so the identity is (1, 0, 0, 0).
  ExpectNear(Get(root, "rotation"), {1, 0, 0, 0}, "identity from zero angles");

  const u64 scaled = ChildUnder({0, 0, 0}, {}, {1, 2, 1});
  Set(scaled, "localScale", 2.0f, 2.0f, 2.0f);
  // World scale is the local scale times the parent's, axis by axis: 2*1, 2*2, 2*1. Setting the
  // world scale divides by the parent's again.
  ExpectNear(Get(scaled, "scale"), {2, 4, 2}, "scale under (1, 2, 1)");
  Set(scaled, "scale", 2.0f, 4.0f, 2.0f);
  ExpectNear(Get(scaled, "localScale"), {2, 2, 2}, "local scale under (1, 2, 1)");
}

TEST_F(TransformCallsTest, RotateTurnsAboutZThenXThenYAndLookAtPointsForwardAwayFromTheTarget) {
  const u64 once = Create("Once");
  const u64 steps = Create("Steps");
  const u64 otherOrder = Create("OtherOrder");
  Set(once, "rotate", 30.0f, 60.0f, 0.0f);
  // The same turn as once, split into one call per axis: z by 0, x by 30, y by 60. otherOrder
  // swaps the last two.
  Set(steps, "rotate", 0.0f, 0.0f, 0.0f);
  Set(steps, "rotate", 30.0f, 0.0f, 0.0f);
  Set(steps, "rotate", 0.0f, 60.0f, 0.0f);
  Set(otherOrder, "rotate", 0.0f, 60.0f, 0.0f);
  Set(otherOrder, "rotate", 30.0f, 0.0f, 0.0f);
  ExpectNear(Get(once, "localRotation"), Get(steps, "localRotation"), "Rotate((x, y, z)) = Rotate z, x, y");
  const std::vector<f32> a = Get(once, "localRotation");
  const std::vector<f32> b = Get(otherOrder, "localRotation");
  // Swapping the x and y turns leaves w, x and y alone and flips the sign of the z part, about
  // 0.129 either way, so the sum is near 0.26 and well above the limit.
  EXPECT_GT(std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) + std::fabs(a[3] - b[3]), 0.01f);

  const u64 turned = Create("Turned");
  Set(turned, "rotate", 0.0f, 90.0f, 0.0f);
  ExpectNear(Get(turned, "forward"), {1, 0, 0}, "forward after 90 degrees about Y");
  Set(turned, "rotateAxisY", -90.0f);
  ExpectNear(Get(turned, "forward"), {0, 0, 1}, "back about the world Y axis");
  Set(turned, "position", 5.0f, 0.0f, 0.0f);
  Set(turned, "rotateAroundOriginY", 90.0f);
  // A quarter turn about Y takes +Z to +X and +X to -Z, so (5, 0, 0) lands on (0, 0, -5).
  ExpectNear(Get(turned, "position"), {0, 0, -5}, "orbit about the origin");

  const u64 looker = Create("Looker");
  Set(looker, "position", 1.0f, 2.0f, 3.0f);
  // Starts from a tilted pose, so the identity expected below can only come from LookAt replacing
  // the whole rotation.
  Set(looker, "rotate", 10.0f, 20.0f, 30.0f);
  Set(looker, "lookAt", 1.0f, 2.0f, -2.0f);  // five units along -Z
  ExpectNear(Get(looker, "rotation"), {1, 0, 0, 0}, "identity looking down -Z");
  ExpectNear(Get(looker, "forward"), {0, 0, 1}, "forward points away from the target");
  Set(looker, "lookAt", 6.0f, 2.0f, 3.0f);  // +X: -Z turns onto +X, so forward is -X
  ExpectNear(Get(looker, "forward"), {-1, 0, 0}, "forward away from a target along +X");

  Support::LogCapture log("%l %n: %v");
  const std::vector<f32> before = Get(looker, "rotation");
  // A target at the entity's own position gives no direction to face, so the old rotation must
  // survive exactly and one warning be logged.
  Set(looker, "lookAt", 1.0f, 2.0f, 3.0f);  // its own position
  EXPECT_EQ(Get(looker, "rotation"), before);
  EXPECT_EQ(log.Count("warning APP: LookAt_Internal: the target is the entity's own position; the rotation is kept"), 1);
}

TEST_F(TransformCallsTest, ValuesReadAreDetachedCopiesAndTheNullWrapperAndNullValuesChangeNothing) {
  const u64 e = Create("E");
  Set(e, "position", 1.0f, 2.0f, 3.0f);
  // The argument list holds void pointers and e is const, hence the cast; the call receives the
  // address of the id.
  ExpectNear(Floats(CallScene("EditCopy", {const_cast<u64*>(&e)})), {1, 2, 3}, "a read copy changed in C#");
  EXPECT_EQ(T(e).Position.x, 1.0f);

  Support::LogCapture log("%l %n: %v");
  Set(e, "null", 0.0f);
  EXPECT_EQ(T(e).Position.x, 1.0f);
  EXPECT_EQ(log.Count("warning APP: SetPosition_Internal: the value is null; nothing changes"), 1);

  const u64 bare = CreateBare("Bare");
  Set(bare, "position", 4.0f, 5.0f, 6.0f);  // the null wrapper: nothing happens
  EXPECT_EQ(Get(bare, "position"), (std::vector<f32>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(Get(bare, "rotation"), (std::vector<f32>{1.0f, 0.0f, 0.0f, 0.0f}));  // the constructor's identity
  // Neither the write nor the reads through the null wrapper may add a Transform to the entity.
  EXPECT_FALSE(Zolt::World::HasComponent<Quor::Transform>(world, bare));
}

TEST_F(TransformCallsTest, ConversionsWorkInTheParentsSpace) {
  const u64 child = ChildUnder({10, 0, 0}, {0, 90, 0});  // the parent turned 90 degrees about Y
  Set(child, "localPosition", 0.0f, 0.0f, 0.0f);
  // The parent's turn takes (1, 0, 0) to (0, 0, -1), and its position then adds 10 on x.
  // Directions and vectors below leave the position out, and agree with each other because the
  // parent's scale is 1.
  ExpectNear(Convert(child, "TransformPoint", 1, 0, 0), {10, 0, -1}, "TransformPoint");
  ExpectNear(Convert(child, "InverseTransformPoint", 10, 0, -1), {1, 0, 0}, "InverseTransformPoint");
  ExpectNear(Convert(child, "TransformDirection", 1, 0, 0), {0, 0, -1}, "TransformDirection");
  ExpectNear(Convert(child, "InverseTransformDirection", 0, 0, -1), {1, 0, 0}, "InverseTransformDirection");
  ExpectNear(Convert(child, "TransformVector", 1, 0, 0), {0, 0, -1}, "TransformVector");
  ExpectNear(Convert(child, "InverseTransformVector", 0, 0, -1), {1, 0, 0}, "InverseTransformVector");
  // The entity's own rotation does not take part.
  Set(child, "localEulerAngles", 0.0f, 45.0f, 0.0f);
  // Adding the child's 45 degrees would make 135 in all and give about (-0.71, 0, -0.71).
  ExpectNear(Convert(child, "TransformDirection", 1, 0, 0), {0, 0, -1}, "TransformDirection with a turned child");
}

TEST_F(TransformCallsTest, AScriptWalksItsEntityThroughItsTransform) {
  // Declared before the system because the link holds a pointer to it, so it is destroyed after
  // the system.
  SceneManager scenes;
  Quor::ScriptingLink link = Quor::ScriptLink();
  link.sceneManager = &scenes;
  Quor::ScriptingSystem system(link);
  system.Init();
  const u64 e = Create("Walker");
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::Script>(world, e));
  Quor::ScriptBase slot;
  slot.className = slot.Instance.className = "Walker";
  ASSERT_TRUE(slot.Instance.Create());
  // The instance is created first and then moved into the component, so the script is attached
  // before PlayInit is published.
  Zolt::World::GetComponent<Quor::Script>(world, e)->Scripts.push_back(std::move(slot));
  Core::Event::Publish(PlayInit{});
  scenes.paused = false;
  for (int i = 0; i < 3; ++i) system.Update();
  EXPECT_EQ(T(e).Position, (Core::Math::Vec3{3.0f, 2.0f, 0.0f}));
  // The walker is a root, so its local position must match its world position after the three
  // updates.
  EXPECT_EQ(T(e).LocalPosition, (Core::Math::Vec3{3.0f, 2.0f, 0.0f}));
  // The Mono runtime outlives this shutdown because SharedRuntime asked to keep it for the
  // process, so later tests can still use it.
  system.Shutdown();
}

}  // namespace
