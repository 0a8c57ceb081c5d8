// The physics world over Bullet: which contact events a step gives, what a ray cast reports,
// how bodies are made from a Transform and a Rigidbody (old references of clones included), and
// "Collision.ini" read when the world is built and written at shutdown (a file not read whole is
// kept as a backup once).
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "core/Event.h"
#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "physics/Bullet.h"
#include "physics/BulletConvert.h"
#include "physics/PhysicsEvents.h"
#include "support/PhysicsScene.h"

namespace fs = std::filesystem;

namespace {

using PhysicsTest::BodySpec;
using PhysicsTest::ContactRecorder;
using PhysicsTest::Vec3;
using Quor::ColliderShape;

// A static floor whose top is y = 0.
BodySpec Floor() { return BodySpec{{0.0f, -0.5f, 0.0f}, ColliderShape::Box, {10.0f, 0.5f, 10.0f}, 0.5f, 0.0f}; }
// A unit box resting on the floor at x.
BodySpec RestingBox(f32 x = 0.0f) { return BodySpec{{x, 0.5f, 0.0f}}; }
// A trigger box of half extent `half` centred at `centre`.
BodySpec TriggerBox(const Vec3& centre, f32 half) {
  // The arguments after the half extents are a radius, which a box has no use for, a mass of 0 and
  // the trigger flag.
  BodySpec spec{centre, ColliderShape::Box, {half, half, half}, 0.5f, 0.0f, true};
  return spec;
}

// The event line of the pair (a, b): the smaller id first, whatever the order given (ids are
// random 64-bit numbers).
std::string Line(const char* kind, u64 a, u64 b) {
  // The ids are ordered as numbers before they become text. Ordered as strings, 10 would come
  // before 9 and the lines would no longer match the published pairs.
  return std::string(kind) + " " + std::to_string(std::min(a, b)) + " " + std::to_string(std::max(a, b));
}

// The lines of one kind family ("Collision" or "Trigger").
std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& family) {
  // Keeps the order of the lines, so a test can still check that Enter comes before Stay. The
  // search is held to position 0, which makes it a prefix test: "CollisionStay" passes for
  // "Collision", and a line with the word further on would not.
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line.rfind(family, 0) == 0) kept.push_back(line);
  }
  return kept;
}

using PhysicsWorldTest = PhysicsTest::PhysicsScene;

// --- Contacts ---

TEST_F(PhysicsWorldTest, ABoxTouchingTheFloorForThreeStepsGivesEnterStayStayStayExit) {
  const u64 floor = Body(Floor());
  const u64 box = Body(RestingBox());
  ContactRecorder events;
  // A new pair gives Enter and Stay in the same step, then one Stay for each further step in
  // contact. The step that no longer finds the pair gives Exit alone, and after that the pair is
  // forgotten.
  const std::vector<std::vector<std::string>> expected = {
      {Line("CollisionEnter", floor, box), Line("CollisionStay", floor, box)},
      {Line("CollisionStay", floor, box)},
      {Line("CollisionStay", floor, box)},
      {Line("CollisionExit", floor, box)},
      {},
  };
  for (std::size_t step = 0; step < expected.size(); ++step) {
    // Index 3 is the fourth step. The move comes before the step, so that step already finds no
    // contact: the box bottom is at 9.5 and one step of falling cannot close the gap.
    if (step == 3) Teleport(box, {0.0f, 10.0f, 0.0f});  // a clear gap from here on
    Steps(1);
    // Take has to hand over the lines and empty the recorder, because every row lists the events
    // of its own step and not a running total.
    EXPECT_EQ(events.Take(), expected[step]) << "step " << step + 1;
  }
}

// All the scenes run in one physics world, one after another. A build function sets up its bodies
// and returns the lines it expects, since the entity ids are not known until the entities exist.
TEST_F(PhysicsWorldTest, ContactCasesGiveTheirEventsOfTheFirstStep) {
  struct Case {
    const char* name;
    // Builds the scene; returns the lines the first step must publish.
    std::function<std::vector<std::string>(PhysicsWorldTest&)> build;
  };
  const Case cases[] = {
      {"a body resting inside a trigger",
       [](PhysicsWorldTest& t) {
         const u64 floor = t.Body(Floor());
         const u64 box = t.Body(RestingBox());
         // The trigger reaches from y = 0.5 to 3.5 and the box from 0 to 1, so they overlap
         // between 0.5 and 1, while the floor top at 0 stays half a unit below. Lowering the
         // trigger to touch the floor would add a second trigger pair.
         const u64 trigger = t.Body(TriggerBox({0.0f, 2.0f, 0.0f}, 1.5f));  // clear of the floor
         return std::vector<std::string>{Line("CollisionEnter", floor, box), Line("CollisionStay", floor, box),
                                         Line("TriggerEnter", box, trigger), Line("TriggerStay", box, trigger)};
       }},
      {"two overlapping triggers",
       [](PhysicsWorldTest& t) {
         // The boxes cover x from -1 to 1 and from -0.5 to 1.5, a clear overlap, so an empty
         // result means that trigger pairs are left out and not that they missed each other.
         t.Body(TriggerBox({0.0f, 5.0f, 0.0f}, 1.0f));
         t.Body(TriggerBox({0.5f, 5.0f, 0.0f}, 1.0f));
         return std::vector<std::string>{};
       }},
      {"a pair whose layers do not collide",
       [](PhysicsWorldTest& t) {
         // Set before the bodies are made, because Bullet takes a body's filter group and mask at
         // the moment it is added to the world.
         t.physics->matrix.SetCollision(1, 2, false);
         BodySpec floor = Floor();
         floor.layer = 2;
         BodySpec box = RestingBox();
         box.layer = 1;
         t.Body(floor);
         t.Body(box);
         return std::vector<std::string>{};
       }},
      {"the larger id's body added first",
       [](PhysicsWorldTest& t) {
         // Entity sets up the components and Make builds the body from them. Splitting the two
         // lets the box enter the world before the floor, the reverse of the first scene, and the
         // expected lines stay the same.
         const u64 floor = t.Entity(Floor());
         const u64 box = t.Entity(RestingBox());
         t.Make(box);
         t.Make(floor);
         return std::vector<std::string>{Line("CollisionEnter", floor, box), Line("CollisionStay", floor, box)};
       }},
      {"an inactive body",
       [](PhysicsWorldTest& t) {
         t.Body(Floor());
         BodySpec box = RestingBox();
         box.active = false;
         t.Body(box);
         return std::vector<std::string>{};
       }},
      {"a body with Collider Type None",
       [](PhysicsWorldTest& t) {
         t.Body(Floor());
         BodySpec box = RestingBox();
         box.shape = ColliderShape::None;
         t.Body(box);
         return std::vector<std::string>{};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the bodies of the scene before out of the world; a floor left over would touch the
    // next scene's box and add events. The new recorder then starts without any lines.
    physics->Clear();
    ContactRecorder events;
    const std::vector<std::string> expected = c.build(*this);
    Steps(1);
    EXPECT_EQ(events.Take(), expected);
  }
}

TEST_F(PhysicsWorldTest, ABodyRestingInATriggerStaysUntilItLeaves) {
  Body(Floor());
  const u64 box = Body(RestingBox());
  const u64 trigger = Body(TriggerBox({0.0f, 2.0f, 0.0f}, 1.5f));
  ContactRecorder events;
  Steps(3);
  // Three steps give one Enter and three Stays, as the first step publishes both. The floor
  // contact publishes its own lines in the same steps, which the filter drops.
  EXPECT_EQ(Only(events.Take(), "Trigger"),
            (std::vector<std::string>{Line("TriggerEnter", box, trigger), Line("TriggerStay", box, trigger),
                                      Line("TriggerStay", box, trigger), Line("TriggerStay", box, trigger)}));
  // At x = 30 the box is past the floor, which ends at 10, and far outside the trigger. Two steps
  // follow to show that Exit comes once and is not repeated.
  Teleport(box, {30.0f, 10.0f, 0.0f});
  Steps(2);
  EXPECT_EQ(Only(events.Take(), "Trigger"), (std::vector<std::string>{Line("TriggerExit", box, trigger)}));
}

TEST_F(PhysicsWorldTest, ClearEmptiesTheReferencesAndTheNextDispatchPublishesNothing) {
  const u64 floor = Body(Floor());
  const u64 box = Body(RestingBox());
  // This step makes the floor and box a known pair. Without it there would be nothing for Clear to
  // forget, and the test would pass even if Clear kept the old pairs, which would then come out as
  // Exit events.
  Steps(1);
  ContactRecorder events;
  physics->Clear();
  physics->DispatchContactEvents();
  EXPECT_TRUE(events.lines.empty());
  EXPECT_EQ(RigidbodyOf(floor)->body, nullptr);
  EXPECT_EQ(RigidbodyOf(box)->body, nullptr);
  EXPECT_EQ(physics->dynamicsWorld->getNumCollisionObjects(), 0);
}

// A subscriber that clears the world (a script stopping play) ends the dispatch there.
TEST_F(PhysicsWorldTest, ASubscriberThatClearsTheWorldEndsTheDispatch) {
  // Event callbacks are plain functions with a user pointer, so the state lives in this struct and
  // comes back through self. Calling Clear inside the callback empties the pair sets while the
  // dispatch is still working through them.
  struct Clearer {
    PhysicsWorld* physics = nullptr;
    int calls = 0;
    static bool OnEnter(void* self, CollisionEnter) {
      auto* c = static_cast<Clearer*>(self);
      ++c->calls;
      c->physics->Clear();
      return false;
    }
  } clearer{physics.get()};
  // The pairs are put in by hand, with no bodies and no step behind them. All three are new, so a
  // dispatch that went on after the first event would also publish Enter for 1 and 3, Stay lines
  // and the trigger events.
  physics->currentCollisions = {ContactPair{1, 2}, ContactPair{1, 3}};
  physics->currentTriggers = {ContactPair{4, 5}};
  Core::Event::Subscribe<CollisionEnter>(&Clearer::OnEnter, &clearer);
  ContactRecorder events;
  physics->DispatchContactEvents();
  // The subscription holds the address of a local variable, so it has to end before the test
  // returns.
  Core::Event::Unsubscribe<CollisionEnter>(&Clearer::OnEnter, &clearer);
  EXPECT_EQ(clearer.calls, 1);
  // The recorder still gets the event during which the world was cleared; what ends is everything
  // after it, down to the Stay of the same pair.
  EXPECT_EQ(events.lines, (std::vector<std::string>{"CollisionEnter 1 2"}));
}

// --- Ray casts ---

TEST_F(PhysicsWorldTest, RaysReportTheirHitsSortedWithTheirRules) {
  // Along +x from the origin: a box with its near face at 2, two boxes on each other with their
  // near faces at 4, a trigger at 6, an inactive box at 8, a box on a layer that collides with
  // nothing at 10.
  const auto box = [](f32 x) { return BodySpec{{x + 0.5f, 0.0f, 0.0f}, ColliderShape::Box, {0.5f, 0.5f, 0.5f}, 0.5f, 0.0f}; };
  // The helper takes the x of the near face: box(2) is centred at 2.5 with half extent 0.5, so a
  // ray from the origin meets it at distance 2. The mass is 0, so the boxes stay where they are
  // put.
  const u64 near = Body(box(2.0f));
  const u64 twin1 = Body(box(4.0f));
  const u64 twin2 = Body(box(4.0f));
  const u64 twinA = std::min(twin1, twin2);  // equal distances: the smaller id first
  const u64 twinB = std::max(twin1, twin2);
  BodySpec trigger = box(6.0f);
  trigger.trigger = true;
  const u64 triggerId = Body(trigger);
  BodySpec inactive = box(8.0f);
  inactive.active = false;
  Body(inactive);
  // The loop includes layer 3 itself, which leaves that layer with an empty mask. It runs before
  // the lonely box is made, so the box is added with that mask.
  for (u8 layer = 0; layer < Physics::kFilteredLayers; ++layer) physics->matrix.SetCollision(3, layer, false);
  BodySpec lonely = box(10.0f);
  lonely.layer = 3;
  Body(lonely);
  ASSERT_EQ(physics->matrix.GetCollisionMask(3), 0);

  struct Case {
    const char* name;
    Vec3 origin;
    f32 maxDistance;
    bool triggers;
    // The hits in the order they must come back. An empty list also means that the call must
    // return false.
    std::vector<RaycastHit> expected;
  };
  // Distances count from the ray's own origin: started at x = 2, the ray finds the twins at 4 - 2
  // = 2, and the box whose face it starts on is missing. The inactive box and the lonely one lie
  // within the reach of 20 but appear in no row.
  const Case cases[] = {
      {"everything in reach, rigid bodies only", {0, 0, 0}, 20.0f, false, {{2.0f, near}, {4.0f, twinA}, {4.0f, twinB}}},
      {"triggers included", {0, 0, 0}, 20.0f, true, {{2.0f, near}, {4.0f, twinA}, {4.0f, twinB}, {6.0f, triggerId}}},
      {"a short ray", {0, 0, 0}, 3.0f, true, {{2.0f, near}}},
      {"a ray starting on a face: that hit is dropped", {2.0f, 0, 0}, 20.0f, false, {{2.0f, twinA}, {2.0f, twinB}}},
      {"maxDistance 0", {0, 0, 0}, 0.0f, true, {}},
      {"a negative maxDistance", {0, 0, 0}, -5.0f, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RaycastHit> hits;
    // The result tells whether the vector holds anything after the call. As hits starts empty
    // here, that is the same as having hit something.
    EXPECT_EQ(physics->RaycastAll(c.origin, {1.0f, 0.0f, 0.0f}, hits, c.maxDistance, c.triggers), !c.expected.empty());
    // Stops this test on a wrong count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(hits.size(), c.expected.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
      EXPECT_NEAR(hits[i].distance, c.expected[i].distance, 1e-3f) << i;
      EXPECT_EQ(hits[i].entity, c.expected[i].entity) << i;
    }
  }
}

TEST_F(PhysicsWorldTest, ARayAppendsToWhatTheVectorHeldAndSortsTheWhole) {
  // A sphere of radius 1 centred at x = 3, so its near side is at distance 2.
  const u64 id = Body(BodySpec{{3.0f, 0.0f, 0.0f}, ColliderShape::Sphere, {}, 1.0f, 0.0f});
  // An entry from before the call, with an id that belongs to no body. It must survive, and the
  // new hit at 2 must be sorted in front of its 9.
  std::vector<RaycastHit> hits{{9.0f, 77}};
  EXPECT_TRUE(physics->RaycastAll({0, 0, 0}, {1, 0, 0}, hits, 20.0f, false));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].distance, 2.0f, 1e-3f);
  EXPECT_EQ(hits[0].entity, id);
  EXPECT_EQ(hits[1].entity, 77u);
  std::vector<RaycastHit> kept{{1.0f, 5}};
  EXPECT_TRUE(physics->RaycastAll({0, 0, 0}, {0, 1, 0}, kept, 20.0f, false)) << "nothing hit, but the vector is not empty";
  EXPECT_TRUE(physics->RaycastAll({0, 0, 0}, {NAN, 0, 0}, kept, 20.0f, false)) << "a non-finite ray adds nothing";
  EXPECT_EQ(kept.size(), 1u);
}

// --- Bodies ---

TEST_F(PhysicsWorldTest, ABodyStartsAtItsCenterTurnedAndScaledWithItsTransform) {
  // The body is not made yet, so the changes to the transform and the Center below are still in
  // time for Make to read them.
  const u64 id = Entity(BodySpec{{1.0f, 2.0f, 3.0f}, ColliderShape::Sphere, {}, 0.5f, 1.0f});
  Quor::Transform* t = TransformOf(id);
  t->SetEulerAngles({0.0f, 90.0f, 0.0f});
  t->SetScale({2.0f, 2.0f, 2.0f});
  // Center is an offset in the entity's own space. Scaled by 2 it is (2, 0, 0), turned 90 degrees
  // about y it is (0, 0, -2), and added to the position (1, 2, 3) it puts the body at (1, 2, 1).
  RigidbodyOf(id)->Center = {1.0f, 0.0f, 0.0f};
  Make(id);
  // +x turned 90 degrees about +y is -z; scaled by 2.
  const Vec3 origin = BodyOrigin(id);
  EXPECT_NEAR(origin.x, 1.0f, 1e-4f);
  EXPECT_NEAR(origin.y, 2.0f, 1e-4f);
  EXPECT_NEAR(origin.z, 1.0f, 1e-4f);
  const btVector3 turned = RigidOf(id)->getWorldTransform().getBasis() * btVector3(1, 0, 0);
  EXPECT_NEAR(turned.z(), -1.0f, 1e-4f);
  // The scale goes to the collision shape as local scaling; the body's own basis holds the
  // rotation.
  EXPECT_NEAR(RigidOf(id)->getCollisionShape()->getLocalScaling().x(), 2.0f, 1e-6f);
}

TEST_F(PhysicsWorldTest, CreationTakesMassGravityScaleFreezeFlagsAndVelocities) {
  struct Case {
    const char* name;
    // Runs between Entity and Make, so the values are in the component when the body is created;
    // check then looks at the finished Bullet body.
    std::function<void(Quor::Rigidbody&)> set;
    std::function<void(btRigidBody&, PhysicsWorldTest&, u64)> check;
  };
  const Case cases[] = {
      {"Gravity Scale 0 floats",
       [](Quor::Rigidbody& rb) { rb.GravityScale = 0.0f; },
       [](btRigidBody& body, PhysicsWorldTest& t, u64 id) {
         // The body's own gravity is zero, not just cancelled by something under it: there is no
         // floor in the scene, so 30 steps at any other gravity would move it from y = 20.
         EXPECT_EQ(body.getGravity(), btVector3(0, 0, 0));
         t.Steps(30);
         EXPECT_NEAR(t.BodyOrigin(id).y, 20.0f, 1e-5f);
       }},
      {"Gravity Scale 2 falls at twice the world gravity",
       [](Quor::Rigidbody& rb) { rb.GravityScale = 2.0f; },
       [](btRigidBody& body, PhysicsWorldTest&, u64) { EXPECT_NEAR(body.getGravity().y(), -19.62f, 1e-4f); }},
      {"freeze flags",
       [](Quor::Rigidbody& rb) {
         // A frozen axis becomes a 0 in Bullet's linear or angular factor and a free one stays 1,
         // so freezing Y alone gives (1, 0, 1).
         rb.FreezePosY = true;
         rb.FreezeRotX = true;
         rb.FreezeRotZ = true;
       },
       [](btRigidBody& body, PhysicsWorldTest&, u64) {
         EXPECT_EQ(body.getLinearFactor(), btVector3(1, 0, 1));
         EXPECT_EQ(body.getAngularFactor(), btVector3(0, 1, 0));
       }},
      {"Mass 0 is static with zero inertia",
       [](Quor::Rigidbody& rb) { rb.Mass = 0.0f; },
       [](btRigidBody& body, PhysicsWorldTest& t, u64 id) {
         EXPECT_TRUE(body.isStaticObject());
         EXPECT_EQ(body.getLocalInertia(), btVector3(0, 0, 0));
         t.Steps(10);
         EXPECT_NEAR(t.BodyOrigin(id).y, 20.0f, 1e-6f);
       }},
      {"a negative Mass counts as 0",
       [](Quor::Rigidbody& rb) { rb.Mass = -3.0f; },
       [](btRigidBody& body, PhysicsWorldTest&, u64) { EXPECT_EQ(body.getInvMass(), 0.0f); }},
      {"a NaN Mass counts as 0",
       [](Quor::Rigidbody& rb) { rb.Mass = NAN; },
       [](btRigidBody& body, PhysicsWorldTest&, u64) {
         // NaN fails every comparison, so a check that only asks whether the mass is below 0 would
         // let it through and spread it into the inertia and the position.
         EXPECT_EQ(body.getInvMass(), 0.0f);
         EXPECT_EQ(body.getLocalInertia(), btVector3(0, 0, 0));
       }},
      {"Mass 2 on a sphere gives its inertia",
       [](Quor::Rigidbody& rb) { rb.Mass = 2.0f; },
       [](btRigidBody& body, PhysicsWorldTest&, u64) {
         EXPECT_NEAR(body.getInvMass(), 0.5f, 1e-6f);
         EXPECT_NEAR(body.getLocalInertia().x(), 0.4f * 2.0f * 0.25f, 1e-4f);  // 2/5 m r^2, r 0.5
       }},
      {"the stored velocities start the body; friction and restitution",
       [](Quor::Rigidbody& rb) {
         rb.Velocity = {1, 2, 3};
         rb.AngularVelocity = {0, 4, 0};
         rb.Friction = 0.8f;
         rb.Restitution = 0.3f;
       },
       [](btRigidBody& body, PhysicsWorldTest&, u64) {
         // An exact comparison works because no step has run since creation; gravity would already
         // have changed the y part after one.
         EXPECT_EQ(body.getLinearVelocity(), btVector3(1, 2, 3));
         EXPECT_EQ(body.getAngularVelocity(), btVector3(0, 4, 0));
         EXPECT_FLOAT_EQ(body.getFriction(), 0.8f);
         EXPECT_FLOAT_EQ(body.getRestitution(), 0.3f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    physics->Clear();
    const u64 id = Entity(BodySpec{{0.0f, 20.0f, 0.0f}, ColliderShape::Sphere});
    c.set(*RigidbodyOf(id));
    Make(id);
    ASSERT_NE(RigidOf(id), nullptr);
    c.check(*RigidOf(id), *this, id);
  }
}

TEST_F(PhysicsWorldTest, ATriggerIsAGhostWithoutContactResponseAndAnInactiveBodyStaysOutside) {
  const u64 trigger = Body(TriggerBox({0, 5, 0}, 1.0f));
  // Held as the base class, since a trigger is a ghost object and not a btRigidBody.
  const btCollisionObject* ghost = RigidbodyOf(trigger)->body;
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->getInternalType(), btCollisionObject::CO_GHOST_OBJECT);
  EXPECT_TRUE(ghost->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
  EXPECT_EQ(Physics::EntityOf(ghost), trigger);
  BodySpec off = RestingBox();
  off.active = false;
  const u64 inactive = Body(off);
  ASSERT_NE(RigidbodyOf(inactive)->body, nullptr);
  // Bullet gives an object its broadphase handle when it is added to a world, so a null handle
  // shows that the body exists but takes no part in steps or ray casts.
  EXPECT_EQ(RigidbodyOf(inactive)->body->getBroadphaseHandle(), nullptr);
  EXPECT_EQ(physics->dynamicsWorld->getNumCollisionObjects(), 1);
  // Clear deletes what is in the world; the object outside is the owner's to delete.
  physics->Clear();
  // The reference is still set after Clear, unlike that of a body in the world, so the object has
  // to be handed to RemoveBody or it would leak.
  ASSERT_NE(RigidbodyOf(inactive)->body, nullptr);
  physics->RemoveBody(RigidbodyOf(inactive)->body);
  EXPECT_EQ(RigidbodyOf(inactive)->body, nullptr);
}

TEST_F(PhysicsWorldTest, AGroupAndMaskFollowTheLayerAndItsMatrix) {
  physics->matrix.SetCollision(4, 6, false);
  BodySpec spec = RestingBox();
  spec.layer = 4;
  const u64 id = Body(spec);
  const btBroadphaseProxy* proxy = RigidbodyOf(id)->body->getBroadphaseHandle();
  ASSERT_NE(proxy, nullptr);
  // The group is the single bit of the layer, 1 << 4 = 16. The mask starts with all 16 layers and
  // loses bit 6, which gives 0xFFBF.
  EXPECT_EQ(proxy->m_collisionFilterGroup, 1 << 4);
  EXPECT_EQ(proxy->m_collisionFilterMask, 0xFFFF & ~(1 << 6));
  spec.layer = 20;  // not filtered: meets every layer
  const u64 high = Body(spec);
  // Bullet tests each object's group against the other's mask. With all bits set in both, layer 20
  // passes against any layer whose own mask is not empty.
  EXPECT_EQ(RigidbodyOf(high)->body->getBroadphaseHandle()->m_collisionFilterGroup, 0xFFFF);
  EXPECT_EQ(RigidbodyOf(high)->body->getBroadphaseHandle()->m_collisionFilterMask, 0xFFFF);
}

TEST_F(PhysicsWorldTest, AClonedRigidbodyGetsItsOwnBodyWithTheSourceVelocities) {
  const u64 source = Body(BodySpec{{0, 10, 0}, ColliderShape::Sphere});
  // Set on the Bullet body itself, with the component's Velocity left alone and no step run, so
  // the clone can get these values only from the live body that its copied reference points to.
  RigidOf(source)->setLinearVelocity(btVector3(3, 0, 0));
  RigidOf(source)->setAngularVelocity(btVector3(0, 1, 0));
  btCollisionObject* sourceBody = RigidbodyOf(source)->body;

  // The second shape value is no valid collider, so Make fails after the copy has already left the
  // clone pointing at the source's body.
  struct Case {
    const char* name;
    ColliderShape shape;
    bool made;
  };
  for (const Case& c : {Case{"a good collider", ColliderShape::Box, true},
                        Case{"a Collider Type outside 0..3", static_cast<ColliderShape>(7), false}}) {
    SCOPED_TRACE(c.name);
    const u64 clone = Entity(BodySpec{{5, 10, 0}});
    *RigidbodyOf(clone) = *RigidbodyOf(source);  // as the world copies a clone's columns
    // At this point both components point to the same Bullet object. Make must see that it belongs
    // to the source; deleting it as the clone's old body would leave the source with a dangling
    // pointer.
    RigidbodyOf(clone)->ColliderType = c.shape;
    Make(clone);
    EXPECT_EQ(RigidbodyOf(source)->body, sourceBody) << "the source keeps its body";
    if (c.made) {
      ASSERT_NE(RigidOf(clone), nullptr);
      EXPECT_NE(RigidbodyOf(clone)->body, sourceBody);
      EXPECT_EQ(RigidOf(clone)->getLinearVelocity(), btVector3(3, 0, 0));
      EXPECT_EQ(RigidOf(clone)->getAngularVelocity(), btVector3(0, 1, 0));
      EXPECT_EQ(Physics::EntityOf(RigidbodyOf(clone)->body), clone);
    } else {
      EXPECT_EQ(RigidbodyOf(clone)->body, nullptr) << "no body, and no alias of the source's";
    }
  }
  // Making an entity's body again replaces its own old one (deleted, not leaked: ASan).
  const btCollisionObject* old = RigidbodyOf(source)->body;
  Make(source);
  // The addresses are sure to differ only if the new body is allocated before the old one is
  // freed, so the order inside Make matters to this check.
  EXPECT_NE(RigidbodyOf(source)->body, old);
  EXPECT_EQ(RigidOf(source)->getLinearVelocity(), btVector3(3, 0, 0));
  // The source and the good clone. The failed clone added nothing, and the source's replaced body
  // is no longer counted.
  EXPECT_EQ(physics->dynamicsWorld->getNumCollisionObjects(), 2);
}

TEST_F(PhysicsWorldTest, RemoveBodyTakesTheObjectOutAndEmptiesOnlyAReferenceToIt) {
  const u64 id = Body(RestingBox());
  // A null object must be accepted and leave the world as it was.
  physics->RemoveBody(nullptr);
  btCollisionObject* body = RigidbodyOf(id)->body;
  physics->RemoveBody(body);
  EXPECT_EQ(RigidbodyOf(id)->body, nullptr);
  EXPECT_EQ(physics->dynamicsWorld->getNumCollisionObjects(), 0);
  // Without an entity world only the object goes.
  const u64 other = Body(RestingBox(3.0f));
  // Clear reaches the components through the entity world. With none set it still deletes the
  // object but cannot empty the reference.
  physics->SetWorld(nullptr);
  physics->Clear();
  // Compares the pointer without following it, because the object behind it is already gone. The
  // reference is then emptied by hand so that nothing later uses it.
  EXPECT_NE(RigidbodyOf(other)->body, nullptr);
  RigidbodyOf(other)->body = nullptr;
}

// --- "Collision.ini" ---

// The file as SaveSettings writes it: gravity (0, -4, 0), layer 0 against 3 and 5, layer 2 against 2.
const char* const kProjectFile = R"({
    "Gravity": {
        "x": 0.0,
        "y": -4.0,
        "z": 0.0
    },
    "CollisionMatrix": {
        "Matrix": [
            {
                "Key": 0,
                "Value": [
                    3,
                    5
                ]
            },
            {
                "Key": 2,
                "Value": [
                    2
                ]
            }
        ]
    }
})";

std::string ReadSettingsFile() { return Core::ReadFileToString(kCollisionSettingsFile).text; }

// These tests build their own PhysicsWorld objects and not the scene fixture, because reading
// happens in the constructor and writing in the destructor, and the file has to be put in place
// before the one and checked after the other.
class CollisionFileTest : public ::testing::Test {
protected:
  void SetUp() override { folder = std::make_unique<PhysicsTest::ProjectFolder>(); }
  // Runs after the test body, so a world that is local to the test has written its file before the
  // folder object goes away.
  void TearDown() override { folder.reset(); }
  std::unique_ptr<PhysicsTest::ProjectFolder> folder;
};

TEST_F(CollisionFileTest, AProjectsSettingsSurviveARunUnchanged) {
  ASSERT_TRUE(Core::WriteStringToFile(kProjectFile, kCollisionSettingsFile));
  {
    PhysicsWorld world;
    EXPECT_FLOAT_EQ(world.settings.Gravity.y, -4.0f);
    EXPECT_EQ(world.dynamicsWorld->getGravity(), btVector3(0, -4, 0));
    // The whole map is compared, so a pair that was also stored the other way round, such as 3
    // against 0, would fail.
    EXPECT_EQ(world.matrix.Matrix, (std::map<u8, std::set<u8>>{{0, {3, 5}}, {2, {2}}}));
    EXPECT_TRUE(world.SaveSettings());
    // Compared as text, so the indentation, the number format and the member order of kProjectFile
    // must follow the writer exactly.
    EXPECT_EQ(ReadSettingsFile(), kProjectFile);
    // Removed while the world is still alive, so the file found after this block can only come
    // from the destructor.
    fs::remove(kCollisionSettingsFile);
  }
  EXPECT_EQ(ReadSettingsFile(), kProjectFile) << "the destructor writes the file once more";
  EXPECT_FALSE(fs::exists(std::string(kCollisionSettingsFile) + ".bak")) << "a file read whole needs no backup";
}

TEST_F(CollisionFileTest, WithoutAFileTheDefaultsAreWritten) {
  {
    // Nothing calls SaveSettings here; leaving the block is what writes the file read below.
    PhysicsWorld world;
    EXPECT_EQ(world.dynamicsWorld->getGravity(), btVector3(0, -9.81f, 0));
  }
  Core::JsonArchive archive;
  ASSERT_TRUE(archive.LoadFromFile(kCollisionSettingsFile));
  const rapidjson::Value& root = archive.GetDocument();
  // Looking up a member by name is valid only on a JSON object, so the test stops here if the root
  // is anything else.
  ASSERT_TRUE(root.IsObject());
  EXPECT_FLOAT_EQ(root["Gravity"]["y"].GetFloat(), -9.81f);
  EXPECT_TRUE(root["CollisionMatrix"]["Matrix"].GetArray().Empty());
}

TEST_F(CollisionFileTest, AFileNotReadWholeIsReadAsFarAsItGoesAndKeptOnceAsABackup) {
  // The gravity and matrix are what must be saved from a damaged file: good parts are kept and the
  // rest falls back to the defaults.
  struct Case {
    const char* name;
    const char* text;
    f32 gravityY;
    std::map<u8, std::set<u8>> matrix;
  };
  // Bad entries are skipped one at a time: in "wrong kinds" the 7 and the entry with a text key
  // go, and layer 1 against 4 stays. A pair is stored under its smaller layer, so key 5 with value
  // 2 becomes {2: {5}}, while 300 and 17 are dropped. Misspelt names count as not read whole even
  // though the JSON itself is valid.
  const Case cases[] = {
      {"not JSON", "{ not json", -9.81f, {}},
      {"not an object", "[1, 2]", -9.81f, {}},
      {"wrong kinds", R"({"Gravity": "down", "CollisionMatrix": {"Matrix": [7, {"Key": "x"}, {"Key": 1, "Value": [4]}]}})",
       -9.81f, {{1, {4}}}},
      {"a pair stored under its larger layer, and layers out of reach",
       R"({"Gravity": {"x": 0, "y": -2, "z": 0}, "CollisionMatrix": {"Matrix": [{"Key": 5, "Value": [2, 300, 17]}]}})",
       -2.0f, {{2, {5}}}},
      {"a misspelt member", R"({"Gravty": {"y": 1}, "CollisionMatrix": {"Matrix": []}})", -9.81f, {}},
      {"a misspelt matrix", R"({"Gravity": {"x": 0.0, "y": -2.0, "z": 0.0}, "CollisionMatrx": {"Matrix": []}})", -2.0f, {}},
      {"a key out of range", R"({"CollisionMatrix": {"Matrix": [{"Key": 300, "Value": [1]}]}})", -9.81f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty folder: a backup from the case before, or the file its last world
    // wrote, would spoil the check that one backup is made.
    for (const fs::directory_entry& e : fs::directory_iterator("Assets/Config")) fs::remove(e.path());
    ASSERT_TRUE(Core::WriteStringToFile(c.text, kCollisionSettingsFile));
    Support::LogCapture log;
    {
      PhysicsWorld world;
      EXPECT_FLOAT_EQ(world.settings.Gravity.y, c.gravityY);
      EXPECT_EQ(world.matrix.Matrix, c.matrix);
      EXPECT_TRUE(world.SaveSettings());
      // With the destructor this makes three saves. The first has to copy the user's file before
      // writing over it; if a later one copied again, the backup would hold the rewritten
      // settings.
      EXPECT_TRUE(world.SaveSettings());
    }
    const std::string backup = std::string(kCollisionSettingsFile) + ".bak";
    EXPECT_EQ(Core::ReadFileToString(backup).text, c.text) << "the user's bytes are kept";
    EXPECT_FALSE(fs::exists(backup + "2")) << "once, not at every save";
    EXPECT_EQ(log.Count("APP: Settings file \"" + std::string(kCollisionSettingsFile) +
                        "\" was not read whole when it was loaded; it is kept as \"" + backup + "\""),
              1);
    // Reads the file that the first world wrote, not the damaged text, so even a case that fell
    // back to -9.81 now finds that value stored.
    PhysicsWorld again;
    EXPECT_FLOAT_EQ(again.settings.Gravity.y, c.gravityY) << "the saved file reads back";
  }
}

}  // namespace
