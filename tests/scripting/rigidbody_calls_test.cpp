// The Rigidbody and SpringJoint calls from C#: every setting stored and read back, velocities on
// the stored fields without a body and on the live Bullet body in play (a trigger ignoring them
// and still taking friction), forces by mode, stored-only shape fields, the connected body's
// null refusal, a live anchor view feeding the next spring step, null values and the null
// wrapper.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "ecs/World.h"
#include "physics/Bullet.h"
#include "physics/PhysicsWorld.h"
#include "physics/Rigidbody.h"
#include "physics/SpringJoint.h"
#include "scene/Transform.h"
#include "support/SceneCalls.h"
#include "scripting/api/InternalCalls.h"
#include "support/ScriptRuntime.h"

namespace {

// The methods registered for C# class `klass`, in registration order.
std::vector<std::string> RegisteredMethods(const std::string& klass) {
  // The runtime is brought up before the list is read, so the result does not depend on another
  // test having started it.
  TestSupport::SharedRuntime();
  std::vector<std::string> out;
  // The "::" at the end keeps a class whose name merely begins with `klass` from matching.
  const std::string prefix = "Quor." + klass + "::";
  for (const Quor::RegisteredCall& call : Quor::RegisteredInternalCalls()) {
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    // "Quor.Rigidbody::GetMass_Internal" is kept as "GetMass_Internal".
    if (call.name.rfind(prefix, 0) == 0) out.push_back(call.name.substr(prefix.size()));
  }
  return out;
}

using TestSupport::Floats;
using TestSupport::Unbox;
using Vec3 = Core::Math::Vec3;

// Calls QuorTest.Bodies.<method> with `args`.
MonoObject* CallBodies(const char* method, std::vector<void*> args) {
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Bodies");
  // The argument count is part of the lookup, so `args` must hold exactly one entry per C#
  // parameter.
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << method;
  return Quor::MonoWrapper::Invoke(m, nullptr, args.data());
}

// Adds a physics world to the script world, so a value set from C# can be checked in two places:
// the component's stored field and the live Bullet body. Which of them a call touches depends on
// whether Body built a live object.
class RigidbodyCallsTest : public TestSupport::ScriptWorldTest {
protected:
  void SetUp() override {
    TestSupport::ScriptWorldTest::SetUp();
    physics = std::make_unique<PhysicsWorld>();
    // The base set-up has to run before this, since it supplies the world handed over here.
    physics->SetWorld(world);
    physics->settings.Gravity = {0.0f, 0.0f, 0.0f};  // the bodies' gravity
    // Gravity is zero in the settings and in the physics world, so a velocity seen in a test comes
    // from the calls and not from falling.
    physics->SetGravity(physics->settings.Gravity);
  }
  void TearDown() override {
    // The physics world was given the script world, so it is destroyed first, while that world
    // still exists.
    physics.reset();
    TestSupport::ScriptWorldTest::TearDown();
  }

  // An entity at `at` with a sphere Rigidbody of `mass`; with `live`, its body (or trigger
  // object) is built as play start does.
  u64 Body(const Vec3& at, f32 mass, bool live, bool trigger = false) {
    u64 id = Create();
    // The position has to be set before the body is built, because the physics object is created
    // from this Transform.
    Zolt::World::GetComponent<Quor::Transform>(world, id)->SetPosition(at);
    EXPECT_TRUE(Zolt::World::AddComponent<Quor::Rigidbody>(world, id));
    Quor::Rigidbody& rb = Rb(id);
    rb.ColliderType = Quor::ColliderShape::Sphere;
    rb.Mass = mass;
    rb.IsTrigger = trigger;
    // Without this step the component has no body, and the velocity calls work on the stored
    // fields instead.
    if (live) {
      Quor::Transform& t = *Zolt::World::GetComponent<Quor::Transform>(world, id);
      if (trigger) {
        physics->CreateTriggerObject(t, rb, id, 0);
      } else {
        physics->CreateRigidBody(t, rb, id, 0);
      }
      // Starts a live body as up to date, so a true seen later comes from the call under test. An
      // entity without a body does not pass here, and a test that checks the byte clears it
      // itself.
      rb.dirty = false;
    }
    return id;
  }
  Quor::Rigidbody& Rb(u64 id) { return *Zolt::World::GetComponent<Quor::Rigidbody>(world, id); }
  Quor::SpringJoint& Joint(u64 id) { return *Zolt::World::GetComponent<Quor::SpringJoint>(world, id); }
  std::vector<f32> Vector(const char* method, u64 id) { return Floats(CallBodies(method, {&id})); }
  // The vector crosses as three separate floats. `v` is this function's own copy, so the component
  // addresses stay valid during the call.
  void Set(const char* method, u64 id, Vec3 v) { CallBodies(method, {&id, &v.x, &v.y, &v.z}); }
  void Set(const char* method, u64 id, f32 v) { CallBodies(method, {&id, &v}); }
  void AddForce(u64 id, Vec3 f, i32 mode) { CallBodies("AddForce", {&id, &f.x, &f.y, &f.z, &mode}); }
  // Asks Bullet directly, past both the C# getter and the stored field, so it shows what the
  // simulation really holds. It needs a real rigid body; the trigger test reads the stored field
  // instead.
  static Vec3 LiveVelocity(const Quor::Rigidbody& rb) {
    const btVector3 v = rb.RigidBody()->getLinearVelocity();
    return {v.x(), v.y(), v.z()};
  }

  std::unique_ptr<PhysicsWorld> physics;
};

TEST(RigidbodyCalls, TheCallsAreRegisteredInTheirOrder) {
  // The lists are compared element by element, so a missing, extra or moved registration fails.
  // For Rigidbody the getter stands before its setter.
  EXPECT_EQ(RegisteredMethods("Rigidbody"),
            (std::vector<std::string>{"GetIsActive_Internal", "SetIsActive_Internal", "GetMass_Internal", "SetMass_Internal",
                                      "GetVelocity_Internal", "SetVelocity_Internal", "GetAngularVelocity_Internal",
                                      "SetAngularVelocity_Internal", "GetGravityScale_Internal", "SetGravityScale_Internal",
                                      "GetRestitution_Internal", "SetRestitution_Internal", "GetFriction_Internal",
                                      "SetFriction_Internal", "GetColliderType_Internal", "SetColliderType_Internal",
                                      "GetOffset_Internal", "SetOffset_Internal", "GetSize_Internal", "SetSize_Internal",
                                      "GetRadius_Internal", "SetRadius_Internal", "GetHeight_Internal", "SetHeight_Internal",
                                      "AddForce_Internal"}));
  // Here the setter stands before its getter, the reverse of Rigidbody.
  EXPECT_EQ(RegisteredMethods("SpringJoint"),
            (std::vector<std::string>{"SetActive_Internal", "GetActive_Internal", "SetConnectedBody_Internal",
                                      "GetConnectedBody_Internal", "SetConnectedAnchor_Internal", "GetConnectedAnchor_Internal",
                                      "SetAnchor_Internal", "GetAnchor_Internal", "SetSpringConstant_Internal",
                                      "GetSpringConstant_Internal", "SetMinDist_Internal", "GetMinDist_Internal",
                                      "SetMaxDist_Internal", "GetMaxDist_Internal", "SetDamper_Internal", "GetDamper_Internal"}));
}

TEST_F(RigidbodyCallsTest, EverySettingIsStoredAndReadBackWithoutABody) {
  u64 id = Body({0, 0, 0}, 1.0f, false);
  // Body clears the byte only for live bodies, so it is done here before the setters run.
  Rb(id).dirty = false;
  CallBodies("SetAll", {&id});
  const Quor::Rigidbody& rb = Rb(id);
  EXPECT_FALSE(rb.IsActive);
  EXPECT_TRUE(rb.dirty) << "Is Active and Mass set dirty";
  EXPECT_EQ(rb.Mass, 4.0f);
  EXPECT_EQ(rb.GravityScale, 0.5f);
  EXPECT_EQ(rb.Restitution, 0.25f);
  EXPECT_EQ(rb.Friction, 0.75f);
  EXPECT_EQ(rb.ColliderType, Quor::ColliderShape::Box);
  // What the C# side calls the offset is the Center field here.
  EXPECT_EQ(rb.Center, (Vec3{1, 2, 3}));
  EXPECT_EQ(rb.Size, (Vec3{4, 5, 6}));
  EXPECT_EQ(rb.Radius, 7.0f);
  EXPECT_EQ(rb.Height, 8.0f);
  EXPECT_EQ(rb.Velocity, (Vec3{9, 10, 11})) << "no body: the stored starting velocity";
  EXPECT_EQ(rb.AngularVelocity, (Vec3{12, 13, 14}));
  // Twenty floats: active flag, mass, gravity scale, restitution, friction, collider type (2 for
  // the box), then offset, size, radius, height, velocity and angular velocity. From the offset on
  // they count 1 to 14, so swapped fields would show.
  EXPECT_EQ(Vector("ReadAll", id), (std::vector<f32>{0, 4, 0.5f, 0.25f, 0.75f, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                     13, 14}));
}

TEST_F(RigidbodyCallsTest, InPlayTheVelocitiesAreTheLiveBodysAndTheStoredOnesStay) {
  u64 id = Body({0, 0, 0}, 1.0f, true);
  // Stored and live velocity are made different on purpose, so the reads below reveal which of the
  // two the getter uses.
  Rb(id).Velocity = {7, 7, 7};
  Set("SetVelocity", id, Vec3{1, 2, 3});
  Set("SetAngularVelocity", id, Vec3{0, 0.5f, 0});
  EXPECT_EQ(LiveVelocity(Rb(id)), (Vec3{1, 2, 3}));
  EXPECT_TRUE(Rb(id).RigidBody()->isActive()) << "woken";
  EXPECT_EQ(Vector("Velocity", id), (std::vector<f32>{1, 2, 3}));
  EXPECT_EQ(Vector("AngularVelocity", id), (std::vector<f32>{0, 0.5f, 0}));
  EXPECT_EQ(Rb(id).Velocity, (Vec3{7, 7, 7})) << "the stored field is not the live body's";
}

TEST_F(RigidbodyCallsTest, ATriggerIgnoresVelocitiesButTakesFrictionAndRestitution) {
  u64 id = Body({0, 0, 0}, 1.0f, true, true);
  Rb(id).Velocity = {4, 5, 6};
  Set("SetVelocity", id, Vec3{1, 2, 3});
  // The set is dropped entirely: it neither reaches the trigger object nor falls back to the
  // stored field, as it would without a body.
  EXPECT_EQ(Rb(id).Velocity, (Vec3{4, 5, 6}));
  EXPECT_EQ(Vector("Velocity", id), (std::vector<f32>{4, 5, 6})) << "the stored velocity";
  Set("SetFriction", id, 0.9f);
  Set("SetRestitution", id, 0.3f);
  // Both places must agree: the live collision object takes the value at once, and the component
  // keeps it as its setting.
  EXPECT_FLOAT_EQ(Rb(id).body->getFriction(), 0.9f);
  EXPECT_FLOAT_EQ(Rb(id).body->getRestitution(), 0.3f);
  EXPECT_EQ(Rb(id).Friction, 0.9f);
  EXPECT_EQ(Rb(id).Restitution, 0.3f);
}

TEST_F(RigidbodyCallsTest, AddForceActsByModeOnALiveBodyOnly) {
  struct Case {
    i32 mode;
    Vec3 velocityAtOnce;
    Vec3 velocityAfterAStep;
  };
  // Mass 2: an impulse of 10 adds 5 at once; a force of 10 for 1/60 s adds 5/60 in the step.
  const Case cases[] = {{2, {0, 5, 0}, {0, 5, 0}}, {0, {0, 0, 0}, {0, 10.0f / 2.0f / 60.0f, 0}}, {1, {0, 0, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Bodies from earlier cases stay in the physics world, so each mode gets its own place: x =
    // 20, 0 and 10 for modes 2, 0 and 1. That keeps the small spheres from touching and disturbing
    // the velocities.
    u64 id = Body({10.0f * c.mode, 0, 0}, 2.0f, true);
    // Put to sleep first, since a new body is awake and the check after AddForce would otherwise
    // pass by itself.
    Rb(id).RigidBody()->setActivationState(ISLAND_SLEEPING);
    AddForce(id, {0, 10, 0}, c.mode);
    EXPECT_TRUE(Rb(id).RigidBody()->isActive()) << "every mode wakes the body";
    // Only mode 2 shows at once, as 10 / 2 = 5. Mode 0 waits for the step, and mode 1 adds no
    // velocity before or after it.
    EXPECT_EQ(LiveVelocity(Rb(id)), c.velocityAtOnce);
    EXPECT_EQ(Rb(id).RigidBody()->getAngularVelocity().length(), 0.0f) << "at the centre of mass: no torque";
    physics->Step(1.0f / 60.0f);
    // With no gravity the impulse's 5 stays 5 through the step, while the force of mode 0 gives 10
    // / 2 / 60, about 0.0833.
    EXPECT_NEAR(LiveVelocity(Rb(id)).y, c.velocityAfterAStep.y, 1e-5f);
  }
  const u64 edit = Body({0, 10, 0}, 2.0f, false);
  AddForce(edit, {0, 10, 0}, 2);
  EXPECT_EQ(Rb(edit).Velocity, (Vec3{0, 0, 0})) << "without a body the force is not remembered";
}

TEST_F(RigidbodyCallsTest, ShapeFieldsAreStoredOnlyAndIsActiveMarksTheBodyDirty) {
  u64 id = Body({0, 0, 0}, 1.0f, true);
  Set("SetRadius", id, 2.0f);
  EXPECT_EQ(Rb(id).Radius, 2.0f);
  // The sphere was built with radius 0.5 before the set, and the 2 reaches only the component.
  EXPECT_FLOAT_EQ(static_cast<const btSphereShape*>(Rb(id).body->getCollisionShape())->getRadius(), 0.5f)
      << "the live shape keeps its size";
  EXPECT_FALSE(Rb(id).dirty);
  bool off = false;
  CallBodies("SetIsActive", {&id, &off});
  // The active flag does raise the byte, unlike the radius just above.
  EXPECT_TRUE(Rb(id).dirty);

  Support::LogCapture log("%l %n: %v");
  // Valid numbers run from 0 to 3, so 7 must be refused with the old shape kept, instead of being
  // cast to an enum value without a name.
  i32 shape = 7;
  CallBodies("SetColliderType", {&id, &shape});
  EXPECT_EQ(Rb(id).ColliderType, Quor::ColliderShape::Sphere) << "a number that names no shape is refused";
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning APP: SetColliderType_Internal: 7 is no collider type (0 none, "
                                                   "1 sphere, 2 box, 3 capsule); nothing changes"}));
}

TEST_F(RigidbodyCallsTest, JointSettingsAreStoredAndTheConnectedBodyRefusesNull) {
  u64 id = Create();
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::SpringJoint>(world, id));
  u64 other = 77;
  CallBodies("SetJointAll", {&id, &other});
  const Quor::SpringJoint& j = Joint(id);
  EXPECT_FALSE(j.IsEnabled);
  EXPECT_EQ(j.ConnectedBody, 77u) << "whether the entity exists does not matter";
  EXPECT_EQ(j.Anchor, (Vec3{1, 2, 3}));
  EXPECT_EQ(j.ConnectedAnchor, (Vec3{4, 5, 6}));
  EXPECT_EQ(j.Spring, 7.0f);
  EXPECT_EQ(j.Damper, 8.0f);
  EXPECT_EQ(j.MinDistance, 9.0f);
  EXPECT_EQ(j.MaxDistance, 10.0f);
  // Twelve floats: enabled flag, connected id, anchor, connected anchor, spring, damper, then the
  // shortest and longest distance. The values after the id count 1 to 10, so two swapped fields
  // cannot go unnoticed.
  EXPECT_EQ(Vector("ReadJointAll", id), (std::vector<f32>{0, 77, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  Support::LogCapture log("%l %n: %v");
  // Id 0 and a null object are two ways to name nobody; both end in the same warning and leave the
  // 77 in place.
  u64 none = 0;
  CallBodies("Connect", {&id, &none});
  CallBodies("ConnectNull", {&id});
  EXPECT_EQ(Joint(id).ConnectedBody, 77u);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning APP: SetConnectedBody referenced GameObj is Null",
                                                   "warning APP: SetConnectedBody referenced GameObj is Null"}));
}

TEST_F(RigidbodyCallsTest, AnAnchorMovedThroughItsLiveViewFeedsTheNextSpringStep) {
  u64 a = Body({0, 0, 0}, 1.0f, true);
  const u64 b = Body({3, 0, 0}, 1.0f, true);
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::SpringJoint>(world, a));
  Quor::SpringJoint& joint = Joint(a);
  // The joint is filled in by hand, so it also has to be told which entity it sits on before it is
  // solved.
  joint.owner = a;
  joint.ConnectedBody = b;
  // Between 0 and 5 the joint is slack. With no damping, an impulse can come only from the
  // distance outside that band.
  joint.MinDistance = 0.0f;
  joint.MaxDistance = 5.0f;
  joint.Spring = 1.0f;
  joint.Damper = 0.0f;
  Quor::SolveSpringJoints(world);
  EXPECT_EQ(LiveVelocity(Rb(a)), (Vec3{0, 0, 0})) << "3 apart: inside the band";

  // Moves the anchor on the first body from x = 0 to x = -3 while both bodies stay where they are,
  // so only the anchor distance changes.
  f32 x = -3.0f;
  EXPECT_TRUE(Unbox<bool>(CallBodies("MoveAnchorX", {&a, &x})));
  EXPECT_EQ(Joint(a).Anchor, (Vec3{-3, 0, 0}));
  Quor::SolveSpringJoints(world);
  // The anchors are 6 apart, 1 beyond the band: equal and opposite impulses of 1.
  EXPECT_NEAR(LiveVelocity(Rb(a)).x, 1.0f, 1e-5f);
  // The excess of 6 - 5 = 1 times a spring of 1 gives an impulse of 1, and with mass 1 a speed of
  // 1. The first body is pulled towards +x and the second towards -x, so they approach each other.
  EXPECT_NEAR(LiveVelocity(Rb(b)).x, -1.0f, 1e-5f);
}

TEST_F(RigidbodyCallsTest, NullValuesAreRefusedAndTheNullWrapperIsSilent) {
  u64 id = Body({0, 0, 0}, 1.0f, false);
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::SpringJoint>(world, id));
  // A value other than zero, so that a null taken as a zero vector would be noticed.
  Rb(id).Velocity = {1, 1, 1};
  Support::LogCapture log("%l %n: %v");
  // This one call tries a null velocity, a null force and a null anchor; each refusal logs its own
  // line, in that order.
  CallBodies("NullValues", {&id});
  EXPECT_EQ(Rb(id).Velocity, (Vec3{1, 1, 1}));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning APP: SetVelocity_Internal: the value is null; nothing changes",
                                                   "warning APP: AddForce_Internal: the value is null; nothing changes",
                                                   "warning APP: SetAnchor_Internal: the value is null; nothing changes"}));

  // The wrapper of an entity without the components: zero values, the setters do nothing.
  u64 plain = Create();
  CallBodies("SetAll", {&plain});
  // Parentheses matter here: they build 20 zeros, the full length of ReadAll, whereas braces would
  // build a list of the two numbers 20 and 0. The joint's read has 12 values in the same way.
  EXPECT_EQ(Vector("ReadAll", plain), std::vector<f32>(20, 0.0f));
  EXPECT_EQ(Vector("ReadJointAll", plain), std::vector<f32>(12, 0.0f));
}

}  // namespace
