// The physics system: which entities get bodies at play start, how bodies and Transforms follow
// each other step by step (falling, under a turned and scaled parent, a Center offset at rest),
// the world's events during play (disable, enable, destroy, clone), the re-add of a changed body,
// pause and single steps, and stop deleting every body once (run under ASan).
#include "physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "physics/Bullet.h"
#include "physics/BulletConvert.h"
#include "physics/PhysicsWorld.h"
#include "scene/Hierarchy.h"
#include "scene/ParentingSystem.h"
#include "support/PhysicsScene.h"

namespace {

using PhysicsTest::BodySpec;
using PhysicsTest::ContactRecorder;
using PhysicsTest::Vec3;
using Quor::ColliderShape;

// The length of one physics step, on which FallAfter and the expected velocities are based.
constexpr f32 kDt = 1.0f / 60.0f;
constexpr f32 kG = 9.81f;

// A static floor whose top is y = 0.
BodySpec Floor() { return BodySpec{{0.0f, -0.5f, 0.0f}, ColliderShape::Box, {10.0f, 0.5f, 10.0f}, 0.5f, 0.0f}; }
// A unit box high above everything.
BodySpec HighBox(f32 x = 0.0f) { return BodySpec{{x, 20.0f, 0.0f}}; }

// How far a body falls from rest in `steps` steps of 1/60 s (Bullet integrates the velocity first).
f32 FallAfter(int steps) { return kG * kDt * kDt * static_cast<f32>(steps * (steps + 1)) / 2.0f; }

// The default tolerance suits poses that are copied or at rest; falls summed over many steps pass
// 1e-3.
void ExpectNear(const Vec3& actual, const Vec3& expected, f32 tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The smaller id goes first, compared as numbers, so an expected line does not depend on the order
// in which the ids are passed.
std::string Line(const char* kind, u64 a, u64 b) {
  return std::string(kind) + " " + std::to_string(std::min(a, b)) + " " + std::to_string(std::max(a, b));
}

class PhysicsSystemTest : public PhysicsTest::SystemScene {
public:
  // Counts only what is in the dynamics world: ghosts are included, the bodies of inactive
  // entities are not.
  int Objects() { return physics->dynamicsWorld->getNumCollisionObjects(); }
  // Returned by value, so a position kept from before a step does not change with the Transform.
  Vec3 Position(u64 id) { return TransformOf(id)->Position; }
};

// --- Play start ---

TEST_F(PhysicsSystemTest, PlayStartGivesABodyToEveryEntityOfTheQueryAndNoneToTheOthers) {
  const u64 plain = Entity(HighBox());
  BodySpec trigger = HighBox(3.0f);
  trigger.trigger = true;
  const u64 ghost = Entity(trigger);
  BodySpec inactive = HighBox(6.0f);
  inactive.active = false;
  const u64 outside = Entity(inactive);
  // One entity for each of the four tags that keep an entity out of the query.
  std::vector<u64> excluded;
  excluded.push_back(Entity(HighBox(9.0f)));
  Zolt::World::AddComponent<Zolt::Disabled>(world, excluded.back());
  excluded.push_back(Entity(HighBox(12.0f)));
  Zolt::World::AddComponent<Zolt::SceneDisabled>(world, excluded.back());
  excluded.push_back(Entity(HighBox(15.0f)));
  Zolt::World::AddComponent<Zolt::MasterPrefab>(world, excluded.back());
  excluded.push_back(Entity(HighBox(18.0f)));
  Zolt::World::AddComponent<Zolt::MasterPrefabChild>(world, excluded.back());
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::SpringJoint>(world, plain));
  // Cleared so that the owner checked at the end can only have been written by Play.
  Zolt::World::GetComponent<Quor::SpringJoint>(world, plain)->owner = 0;

  // Edit mode: a Rigidbody added to an entity makes no body, and nothing steps.
  scenes.paused = true;
  Updates(3);
  EXPECT_EQ(RigidbodyOf(plain)->body, nullptr);

  Play();
  EXPECT_TRUE(InWorld(plain));
  EXPECT_NE(RigidOf(plain), nullptr);
  EXPECT_FALSE(RigidbodyOf(plain)->dirty);
  EXPECT_TRUE(InWorld(ghost));
  // A trigger's body is a collision object but not a rigid body, so RigidOf finds none.
  EXPECT_EQ(RigidOf(ghost), nullptr);  // a ghost object
  // An inactive entity does get a body; it is only kept out of the world.
  ASSERT_NE(RigidbodyOf(outside)->body, nullptr);
  EXPECT_FALSE(InWorld(outside));
  for (const u64 id : excluded) EXPECT_EQ(RigidbodyOf(id)->body, nullptr);
  // The plain box and the trigger; the inactive body is not counted.
  EXPECT_EQ(Objects(), 2);
  EXPECT_EQ(Zolt::World::GetComponent<Quor::SpringJoint>(world, plain)->owner, plain);
}

TEST_F(PhysicsSystemTest, AFallingBodyMovesItsTransformStepByStep) {
  const u64 box = Entity(HighBox(2.0f));
  Play();
  Updates(30);
  // FallAfter(30) = 9.81 / 3600 * 30 * 31 / 2, about 1.267, so the box ends near y = 18.733.
  ExpectNear(Position(box), {2.0f, 20.0f - FallAfter(30), 0.0f}, 1e-3f);
  // The box has no parent, so its local and world positions must agree.
  ExpectNear(TransformOf(box)->LocalPosition, Position(box));
  EXPECT_NEAR(RigidbodyOf(box)->GetVelocity().y, -kG * kDt * 30.0f, 1e-3f);
  EXPECT_EQ(TransformOf(box)->ChangedThisFrame, 1);
}

TEST_F(PhysicsSystemTest, AChildUnderATurnedAndScaledParentKeepsItsLocalPoseConsistent) {
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  // The parent gets a Transform but no Rigidbody: nothing moves it, and only the child falls.
  const u64 parent = base->CreateEntity(0);
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::Transform>(world, parent));
  TransformOf(parent)->SetPosition({1.0f, 30.0f, 3.0f});
  TransformOf(parent)->SetEulerAngles({0.0f, 0.0f, 30.0f});
  TransformOf(parent)->SetScale({2.0f, 2.0f, 2.0f});
  const u64 child = Entity(BodySpec{{4.0f, 31.0f, 3.0f}});
  RigidbodyOf(child)->Center = {0.25f, 0.1f, 0.0f};
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
  Quor::ParentingSystem parenting(world);
  // Settles the child's pose under its new parent before Play builds the body from it.
  parenting.Update();
  Play();
  for (int i = 0; i < 20; ++i) {
    Updates(1);
    // Runs after the physics step, which moved the child in world space. If that step had left
    // LocalPosition stale, this pass would pull the child back to where it was.
    parenting.Update();
    Quor::Transform* t = TransformOf(child);
    // The local position taken through the parent's turn and scale must land on the world
    // position.
    ExpectNear(t->TransformPoint(t->LocalPosition), t->Position);
    // The body's origin is at the Center offset, not at the entity's position, and the offset
    // turns and scales with the entity.
    const Vec3 centre = t->Position + Core::Math::TransformDirection(t->GetWorldMatrix(), RigidbodyOf(child)->Center);
    ExpectNear(BodyOrigin(child), centre);
  }
  // FallAfter(20) is about 0.572, so y must be below about 30.438. The check shows that the child
  // really fell and was not held by its parent.
  EXPECT_LT(Position(child).y, 31.0f - FallAfter(20) + 1e-2f);
}

TEST_F(PhysicsSystemTest, ACenterOffsetAtRestDoesNotDriftOverAHundredSteps) {
  // Both bodies stay at rest for different reasons: mass 0 makes one static, while the other is
  // dynamic with its gravity scaled to 0.
  for (const bool staticBody : {true, false}) {
    SCOPED_TRACE(staticBody ? "static" : "weightless");
    BodySpec spec{{4.0f, 5.0f, 6.0f}};
    spec.mass = staticBody ? 0.0f : 1.0f;
    const u64 id = Entity(spec);
    Quor::Transform* t = TransformOf(id);
    t->SetEulerAngles({20.0f, 40.0f, 60.0f});
    // An uneven scale together with the turn makes the offset differ on each axis, so adding and
    // removing it in the wrong order or space would move the entity.
    t->SetScale({1.0f, 2.0f, 0.5f});
    RigidbodyOf(id)->Center = {0.3f, -0.2f, 0.5f};
    RigidbodyOf(id)->GravityScale = 0.0f;
    const Core::Math::Quaternion rotation = t->Rotation;
    Play();
    Updates(100);
    // The offset is added and taken off again at each step; even an error of 1e-5 per step would
    // add up to 1e-3 and fail.
    ExpectNear(Position(id), {4.0f, 5.0f, 6.0f});
    const Core::Math::Quaternion& now = TransformOf(id)->Rotation;
    // q and -q are the same rotation, so the absolute value of the dot product is compared with 1.
    EXPECT_NEAR(std::fabs(now.w * rotation.w + now.x * rotation.x + now.y * rotation.y + now.z * rotation.z), 1.0f,
                1e-5f);
    Stop();
    // Removed so that the second round does not start with a body in the same place.
    world->entityManager.DestroyEntityNow(id);
  }
}

// --- During play ---

TEST_F(PhysicsSystemTest, DisablingRemovesTheBodyAtOnceAndEnablingMakesANewOneFromTheCurrentState) {
  const u64 floor = Entity(Floor());
  // Half a unit above the floor's top at y = 0, so the unit box touches it from the first step.
  const u64 box = Entity(BodySpec{{0.0f, 0.5f, 0.0f}});
  Play();
  ContactRecorder contacts;
  Updates(2);
  EXPECT_EQ(contacts.Take().back(), Line("CollisionStay", floor, box));

  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Disabled>(world, box));
  // No update has run since the tag was added: the body goes within AddComponent itself.
  EXPECT_EQ(RigidbodyOf(box)->body, nullptr);
  EXPECT_EQ(Objects(), 1);
  Updates(1);
  // The exit is reported by the next step, which no longer finds the pair that touched in the step
  // before.
  EXPECT_EQ(contacts.Take(), std::vector<std::string>{Line("CollisionExit", floor, box)});

  TransformOf(box)->SetPosition({3.0f, 20.0f, 0.0f});
  RigidbodyOf(box)->SetVelocity({1.0f, 2.0f, 3.0f});  // no body: stored
  ASSERT_TRUE(Zolt::World::RemoveComponent<Zolt::Disabled>(world, box));
  ASSERT_TRUE(InWorld(box));
  // Still no step since the enabling, so the new body was built straight from the moved Transform
  // and the stored velocity.
  ExpectNear(BodyOrigin(box), {3.0f, 20.0f, 0.0f});
  ExpectNear(RigidbodyOf(box)->GetVelocity(), {1.0f, 2.0f, 3.0f});
  Updates(1);
  EXPECT_TRUE(contacts.Take().empty());
}

TEST_F(PhysicsSystemTest, DestroyingAnEntityRemovesItsBodyAtOnce) {
  const u64 floor = Entity(Floor());
  const u64 box = Entity(BodySpec{{0.0f, 0.5f, 0.0f}});
  Play();
  // One step makes the contact whose end is expected below.
  Updates(1);
  world->entityManager.DestroyEntityNow(box);
  EXPECT_EQ(Objects(), 1);
  // Created after that step, so it misses the enter and stay events and sees only the exit.
  ContactRecorder contacts;
  Updates(1);
  // The event still carries the id of the entity that is already gone.
  EXPECT_EQ(contacts.Take(), std::vector<std::string>{Line("CollisionExit", floor, box)});
  Stop();
}

TEST_F(PhysicsSystemTest, AMassChangeReAddsTheBodyWithTheCurrentLayerAndKeepsItsGravityScale) {
  const u64 box = Entity(HighBox());
  RigidbodyOf(box)->GravityScale = 0.5f;
  // Set before the box moves to layer 3, so that its new mask differs from a full one.
  physics->matrix.SetCollision(3, 0, false);
  Play();
  Updates(1);
  // Writing the field leaves the body's filter as it was; the re-add that SetMass asks for reads
  // the layer again.
  Zolt::World::GetComponent<Zolt::Entity>(world, box)->Layer = 3;
  RigidbodyOf(box)->SetMass(2.0f);
  EXPECT_TRUE(RigidbodyOf(box)->dirty);
  Updates(1);
  EXPECT_FALSE(RigidbodyOf(box)->dirty);
  const btBroadphaseProxy* proxy = RigidbodyOf(box)->body->getBroadphaseHandle();
  ASSERT_NE(proxy, nullptr);
  // Layer 3 has group 1 << 3 = 8, and its mask lacks bit 0 because the pair (3, 0) is off.
  EXPECT_EQ(proxy->m_collisionFilterGroup, 1 << 3);
  EXPECT_EQ(proxy->m_collisionFilterMask, physics->matrix.GetCollisionMask(3));
  EXPECT_EQ(proxy->m_collisionFilterMask & 1, 0);
  // Bullet sets the world's gravity on a rigid body when it is added, so the scale has to be
  // applied again after each re-add: 0.5 * -9.81 = -4.905.
  ExpectNear(Physics::FromBullet(RigidOf(box)->getGravity()), {0.0f, -kG * 0.5f, 0.0f});
  EXPECT_FLOAT_EQ(RigidOf(box)->getInvMass(), 0.5f);

  // Is Active off takes it out of the world at the next step, and on puts it back.
  RigidbodyOf(box)->SetIsActive(false);
  // The switch takes effect in an update, not in the setter.
  Updates(1);
  EXPECT_FALSE(InWorld(box));
  const Vec3 still = Position(box);
  Updates(2);
  // Outside the world the body does not fall, and the Transform stays put.
  ExpectNear(Position(box), still);
  RigidbodyOf(box)->SetIsActive(true);
  Updates(1);
  EXPECT_TRUE(InWorld(box));
  ExpectNear(Physics::FromBullet(RigidOf(box)->getGravity()), {0.0f, -kG * 0.5f, 0.0f});
}

TEST_F(PhysicsSystemTest, AMovedTransformTeleportsItsBodyAtTheNextStep) {
  const u64 box = Entity(HighBox());
  // Without gravity the step adds no motion, so the body must be exactly where the Transform was
  // put.
  RigidbodyOf(box)->GravityScale = 0.0f;
  Play();
  Updates(2);
  TransformOf(box)->SetPosition({5.0f, 7.0f, -2.0f});
  Updates(1);
  ExpectNear(BodyOrigin(box), {5.0f, 7.0f, -2.0f});
  // Guards the direction of the copy: if the body's old pose were written back first, the move
  // would be lost.
  ExpectNear(Position(box), {5.0f, 7.0f, -2.0f});
}

TEST_F(PhysicsSystemTest, PausedNothingStepsAndEachStepRequestRunsExactlyOneStep) {
  const u64 floor = Entity(Floor());
  const u64 box = Entity(BodySpec{{0.0f, 0.5f, 0.0f}});
  // Falls freely, so its height tells how many steps have run.
  const u64 faller = Entity(HighBox(5.0f));
  Play();
  scenes.paused = true;
  ContactRecorder contacts;
  Updates(5);
  ExpectNear(Position(faller), {5.0f, 20.0f, 0.0f});
  EXPECT_TRUE(contacts.Take().empty());

  scenes.stepping = true;  // the engine sets it for the frame of one step request
  Updates(1);
  scenes.stepping = false;
  Updates(3);
  // One step falls 9.81 / 3600, about 0.0027. The three paused updates after it add nothing.
  ExpectNear(Position(faller), {5.0f, 20.0f - FallAfter(1), 0.0f});
  // The first step of a contact reports both the enter and the stay, in that order.
  EXPECT_EQ(contacts.Take(),
            (std::vector<std::string>{Line("CollisionEnter", floor, box), Line("CollisionStay", floor, box)}));
}

TEST_F(PhysicsSystemTest, EachFixedStepAdvancesThePlainStepWhateverItsLength) {
  // The engine's fixed step is what one update advances: 30 updates of 1/30 s fall as one second.
  fixedStep = 1.0f / 30.0f;
  const u64 box = Entity(HighBox());
  Play();
  Updates(30);
  // Each update of 1/30 s is split into two steps of 1/60 s, 60 in all: FallAfter(60) is about
  // 4.987. Thirty single steps of 1/30 s would fall about 5.069, well outside the tolerance.
  ExpectNear(Position(box), {0.0f, 20.0f - FallAfter(60), 0.0f}, 1e-3f);
}

// --- Clones, stop ---

TEST_F(PhysicsSystemTest, ACloneGetsItsOwnBodyWithItsSourcesVelocitiesAndItsJointOwner) {
  const u64 source = Entity(HighBox());
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::SpringJoint>(world, source));
  Play();
  // Set after Play, so the clone has to take the velocity of the running body.
  RigidbodyOf(source)->SetVelocity({3.0f, 0.0f, 0.0f});
  const u64 clone = world->entityManager.CloneEntity(source);
  ASSERT_NE(clone, 0u);
  ASSERT_TRUE(InWorld(clone));
  // The clone's Rigidbody starts from its source's data; had it kept that body pointer, two
  // entities would own one body.
  EXPECT_NE(RigidbodyOf(clone)->body, RigidbodyOf(source)->body);
  ExpectNear(RigidbodyOf(clone)->GetVelocity(), {3.0f, 0.0f, 0.0f});
  EXPECT_EQ(Zolt::World::GetComponent<Quor::SpringJoint>(world, clone)->owner, clone);
  world->entityManager.DestroyEntityNow(clone);
  // Destroying the clone must delete the clone's body only.
  EXPECT_TRUE(InWorld(source));
  Updates(1);
  Stop();
  EXPECT_EQ(RigidbodyOf(source)->body, nullptr);
  EXPECT_EQ(Objects(), 0);
}

TEST_F(PhysicsSystemTest, AClonedRigidbodyThatGetsNoBodyNeverTouchesItsSourcesBody) {
  for (const char* why : {"BadColliderType", "NoTransform"}) {
    SCOPED_TRACE(why);
    const bool noTransform = std::string(why) == "NoTransform";
    const u64 source = Entity(HighBox());
    Play();
    btCollisionObject* sourceBody = RigidbodyOf(source)->body;
    if (noTransform) {
      ASSERT_TRUE(Zolt::World::RemoveComponent<Quor::Transform>(world, source));
    } else {
      // Changed after the source's body was made, so the source keeps it while the clone, built
      // from this value, gets none.
      RigidbodyOf(source)->ColliderType = static_cast<ColliderShape>(7);
    }
    Support::LogCapture log;
    const u64 clone = world->entityManager.CloneEntity(source);
    ASSERT_NE(clone, 0u);
    // Null and not the source's pointer: a clone without a body must not hold on to a borrowed
    // one.
    EXPECT_EQ(RigidbodyOf(clone)->body, nullptr);
    EXPECT_EQ(RigidbodyOf(source)->body, sourceBody);
    if (noTransform) {
      EXPECT_EQ(log.Count("APP: Entity " + std::to_string(clone) + " has a Rigidbody but no Transform; it gets no body"),
                1);
    }
    // Disabling and destroying both remove an entity's body, so both are tried on the clone that
    // has none.
    ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Disabled>(world, clone));
    world->entityManager.DestroyEntityNow(clone);
    EXPECT_EQ(RigidbodyOf(source)->body, sourceBody);
    // The source's body must still be usable by the steps and be deleted by Stop.
    Updates(2);
    Stop();
    EXPECT_EQ(Objects(), 0);
    // Leaves the world empty for the second round.
    world->entityManager.DestroyEntityNow(source);
  }
}

TEST_F(PhysicsSystemTest, StopDeletesEveryBodyOnceAlsoThoseOutsideTheWorld) {
  const u64 active = Entity(HighBox());
  BodySpec spec = HighBox(3.0f);
  spec.active = false;
  const u64 inactive = Entity(spec);
  spec = HighBox(6.0f);
  spec.trigger = true;
  const u64 trigger = Entity(spec);
  const u64 switchedOff = Entity(HighBox(9.0f));
  // An inactive body made in edit mode (an entity enabled in the editor) is replaced at play start.
  scenes.paused = true;
  // Adding and removing the tag raises the enable event, which makes a body even in edit mode;
  // Play then finds one already there.
  Zolt::World::AddComponent<Zolt::Disabled>(world, inactive);
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, inactive);
  ASSERT_NE(RigidbodyOf(inactive)->body, nullptr);
  scenes.paused = false;
  Play();
  Updates(1);
  // The flag says inactive, but no update has taken the body out yet. Stop has to remove it from
  // the world all the same, or the world would keep a pointer to a deleted body.
  RigidbodyOf(switchedOff)->SetIsActive(false);  // a script, right before stop: still in the world
  Stop();
  for (const u64 id : {active, inactive, trigger, switchedOff}) EXPECT_EQ(RigidbodyOf(id)->body, nullptr);
  EXPECT_EQ(Objects(), 0);
  // A second stop, or play after it, finds nothing left to delete twice.
  Stop();
  Play();
  // The active box and the trigger; `inactive` was never in the world and `switchedOff` keeps its
  // flag after the stop.
  EXPECT_EQ(Objects(), 2);  // the one switched off stays outside
  Stop();
}

TEST_F(PhysicsSystemTest, ADefaultJointInPlayDoesNothingAndIsReportedOnce) {
  const u64 box = Entity(HighBox());
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::SpringJoint>(world, box));
  // Adding the component fills in the owner at once, before play starts.
  EXPECT_EQ(Zolt::World::GetComponent<Quor::SpringJoint>(world, box)->owner, box);
  // Started before Play, so a message from the play start or from any of the five updates is
  // counted.
  Support::LogCapture log;
  Play();
  Updates(5);
  EXPECT_EQ(log.Count("APP: SpringJoint of entity " + std::to_string(box) +
                      " does nothing: its Connected Body names no entity (0)"),
            1);
  // The box falls as if it had no joint: FallAfter(5) is about 0.041.
  ExpectNear(Position(box), {0.0f, 20.0f - FallAfter(5), 0.0f}, 1e-3f);
}

}  // namespace
