// The spring joints: the impulses of the spring law by case, the torque of an anchor off the
// centre wherever the bodies are, the joints that cannot act (warned once, nothing applied), the
// solver's run inside Step, and the reflected form with "Connected Body" as an AssetObj.
#include "physics/SpringJoint.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "../core/support/LogCapture.h"
#include "core/JsonArchive.h"
#include "core/Reflection.h"
#include "ecs/World.h"
#include "physics/Bullet.h"
#include "physics/BulletConvert.h"
#include "support/PhysicsScene.h"

namespace {

using PhysicsTest::BodySpec;
using PhysicsTest::Vec3;
using Quor::ColliderShape;
using Quor::SpringJoint;

class SpringJointTest : public PhysicsTest::PhysicsScene {
public:
  // A SpringJoint on `owner` (its owner set as the physics system sets it) tied to `connected`.
  SpringJoint* Joint(u64 owner, u64 connected) {
    EXPECT_TRUE(Zolt::World::AddComponent<SpringJoint>(world, owner));
    SpringJoint* joint = JointOf(owner);
    joint->owner = owner;
    joint->ConnectedBody = connected;
    return joint;
  }
  SpringJoint* JointOf(u64 id) { return Zolt::World::GetComponent<SpringJoint>(world, id); }
  Vec3 Velocity(u64 id) { return Physics::FromBullet(RigidOf(id)->getLinearVelocity()); }
  Vec3 Spin(u64 id) { return Physics::FromBullet(RigidOf(id)->getAngularVelocity()); }
};

void ExpectNear(const Vec3& actual, const Vec3& expected, f32 tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One case of the spring law: two unit-mass boxes on the x axis, at rest unless said, one solve.
struct LawCase {
  const char* name;
  f32 apart;              // x of the connected box (the owner is at the origin)
  f32 minDistance;
  f32 maxDistance;
  bool enabled;
  f32 connectedSpeed;     // x velocity of the connected box before the solve
  f32 ownerImpulse;       // x velocity change of the owner (unit mass: the impulse)
};

const LawCase kLawCases[] = {
    {"InsideTheBandNothing", 0.5f, 0.0f, 1.0f, true, 0.0f, 0.0f},
    {"OnTheUpperBoundNothing", 1.0f, 0.0f, 1.0f, true, 0.0f, 0.0f},
    {"StretchedPullsTogether", 1.5f, 0.0f, 1.0f, true, 0.0f, 0.5f},
    {"CompressedPushesApart", 0.2f, 0.5f, 1.0f, true, 0.0f, -0.3f},
    {"OnEachOtherNothing", 0.0f, 0.5f, 1.0f, true, 0.0f, 0.0f},
    {"DisabledNothing", 1.5f, 0.0f, 1.0f, false, 0.0f, 0.0f},
    // s = 1 x 0.5 + 0.1 x 2 (moving apart at 2 m/s along the joint).
    {"DampedByTheSpeedAlongTheJoint", 1.5f, 0.0f, 1.0f, true, 2.0f, 0.7f},
};

TEST_F(SpringJointTest, TheSpringLawGivesEqualAndOppositeImpulsesByCase) {
  for (const LawCase& c : kLawCases) {
    SCOPED_TRACE(c.name);
    BodySpec spec;
    spec.position = {0.0f, 50.0f, 0.0f};
    const u64 owner = Body(spec);
    spec.position = {c.apart, 50.0f, 0.0f};
    const u64 connected = Body(spec);
    RigidOf(connected)->setLinearVelocity(btVector3(c.connectedSpeed, 0, 0));
    SpringJoint* joint = Joint(owner, connected);
    joint->MinDistance = c.minDistance;
    joint->MaxDistance = c.maxDistance;
    joint->IsEnabled = c.enabled;
    Quor::SolveSpringJoint(world, *joint);
    ExpectNear(Velocity(owner), {c.ownerImpulse, 0.0f, 0.0f});
    ExpectNear(Velocity(connected), {c.connectedSpeed - c.ownerImpulse, 0.0f, 0.0f});
    physics->Clear();
  }
}

TEST_F(SpringJointTest, AnchorsAreTakenFromTheCentreInTheEntitysTurnedAndScaledAxes) {
  // The owner is scaled by 0.5 and turned a quarter about y: its Center (2, 0, 0) plus Anchor
  // (0, 0, -2) is (1, 0, -1) scaled, which the turn takes to (-1, 0, -1).
  BodySpec spec;
  spec.position = {0.0f, 50.0f, 0.0f};
  const u64 owner = Entity(spec);
  TransformOf(owner)->SetScale({0.5f, 0.5f, 0.5f});
  TransformOf(owner)->SetEulerAngles({0.0f, 90.0f, 0.0f});
  RigidbodyOf(owner)->Center = {2.0f, 0.0f, 0.0f};
  Make(owner);
  spec.position = {3.0f, 50.0f, 0.0f};
  const u64 connected = Body(spec);
  SpringJoint* joint = Joint(owner, connected);
  joint->Anchor = {0.0f, 0.0f, -2.0f};
  joint->ConnectedAnchor = {1.0f, 0.0f, 1.0f};
  joint->MaxDistance = 2.0f;
  // Owner anchor (-1, 50, -1), connected anchor (4, 50, 1): d = (5, 0, 2), L = sqrt(29).
  const f32 length = std::sqrt(29.0f);
  const Vec3 impulse = Vec3(5.0f, 0.0f, 2.0f) / length * (length - 2.0f);
  Quor::SolveSpringJoint(world, *joint);
  ExpectNear(Velocity(owner), impulse, 1e-4f);
  ExpectNear(Velocity(connected), -impulse, 1e-4f);
}

TEST_F(SpringJointTest, AJointFarFromTheOriginTurnsItsBodiesLikeOneAtTheOrigin) {
  // The owner's anchor is on the side of its box: the pull along z turns it about y by the same
  // amount wherever the pair stands.
  std::vector<Vec3> spins;
  for (const Vec3& place : {Vec3(0.0f, 0.0f, 0.0f), Vec3(60.0f, 40.0f, -80.0f)}) {
    BodySpec spec;
    spec.position = place;
    const u64 owner = Body(spec);
    spec.position = place + Vec3(0.5f, 0.0f, 3.0f);
    const u64 connected = Body(spec);
    SpringJoint* joint = Joint(owner, connected);
    joint->Anchor = {0.5f, 0.0f, 0.0f};
    Quor::SolveSpringJoint(world, *joint);
    ExpectNear(Velocity(owner), {0.0f, 0.0f, 2.0f}, 1e-4f);
    spins.push_back(Spin(owner));
    ExpectNear(Spin(connected), {0.0f, 0.0f, 0.0f}, 1e-4f);
    physics->Clear();
  }
  EXPECT_LT(spins[0].y, -1.0f);  // r x F = (0.5, 0, 0) x (0, 0, 2) = (0, -1, 0), over the inertia
  ExpectNear(spins[1], spins[0], 1e-3f);
}

TEST_F(SpringJointTest, StepRunsTheJointsAndAStaticConnectedBodyStaysPut) {
  physics->SetGravity({0.0f, 0.0f, 0.0f});
  physics->settings.Gravity = {0.0f, 0.0f, 0.0f};
  BodySpec spec;
  const u64 owner = Body(spec);
  spec.position = {4.0f, 0.0f, 0.0f};
  spec.mass = 0.0f;
  const u64 anchor = Body(spec);
  Joint(owner, anchor);
  Steps(30);
  EXPECT_GT(BodyOrigin(owner).x, 0.5f);  // pulled towards the static box
  ExpectNear(BodyOrigin(anchor), {4.0f, 0.0f, 0.0f});
}

// A joint that cannot act: what is missing.
struct BrokenCase {
  const char* name;
  const char* message;  // the end of its warning
};

TEST_F(SpringJointTest, AJointThatCannotActDoesNothingAndIsReportedOnce) {
  const BrokenCase cases[] = {
      {"ConnectedBodyZero", "its Connected Body names no entity (0)"},
      {"ConnectedBodyGone", "its Connected Body does not exist"},
      {"ConnectedWithoutRigidbody", "its Connected Body has no Rigidbody or no Transform"},
      {"OwnerNotSet", "its owner names no entity (0)"},
      {"OwnerWithoutTransform", "its owner has no Rigidbody or no Transform"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    BodySpec spec;
    spec.position = {0.0f, 50.0f, 0.0f};
    u64 owner = Body(spec);
    if (name == "OwnerWithoutTransform") {
      ASSERT_TRUE(Zolt::World::RemoveComponent<Quor::Transform>(world, owner));
    }
    spec.position = {5.0f, 50.0f, 0.0f};
    u64 connected = Body(spec);
    if (name == "ConnectedBodyZero") connected = 0;
    if (name == "ConnectedBodyGone") {
      world->entityManager.DestroyEntityNow(connected);
    }
    if (name == "ConnectedWithoutRigidbody") {
      ASSERT_TRUE(Zolt::World::RemoveComponent<Quor::Rigidbody>(world, connected));
    }
    SpringJoint* joint = Joint(owner, connected);
    if (name == "OwnerNotSet") joint->owner = 0;
    Support::LogCapture log;
    for (int i = 0; i < 3; ++i) Quor::SolveSpringJoints(world);
    int warnings = 0;
    for (const std::string& line : log.Lines()) {
      if (line.find("SpringJoint of entity") == std::string::npos) continue;
      ++warnings;
      EXPECT_NE(line.find(c.message), std::string::npos) << line;
      EXPECT_EQ(line.rfind("APP: ", 0), 0u) << line;
    }
    EXPECT_EQ(warnings, 1);
    ExpectNear(Velocity(owner), {0.0f, 0.0f, 0.0f});
    world->entityManager.DestroyEntityNow(owner);
    physics->Clear();
  }
}

TEST_F(SpringJointTest, ItsReflectedFormHasTheEightPropertiesAndConnectedBodyIsAnEntityReference) {
  Quor::RegisterSpringJointReflection();
  const rttr::type type = rttr::type::get<SpringJoint>();
  ASSERT_TRUE(type.is_valid());
  EXPECT_EQ(type.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), "\xEF\x95\x82 SpringJoint");
  const std::vector<std::string> names = {"Is Enabled", "Connected Body", "Anchor",       "Connected Anchor",
                                          "Spring",     "Damper",         "Min Distance", "Max Distance"};
  std::vector<std::string> registered;
  for (const rttr::property& p : type.get_properties()) registered.push_back(p.get_name().to_string());
  EXPECT_EQ(registered, names);

  // The setter keeps the guid of any reference, whatever its type says.
  SpringJoint joint;
  AssetObj prefab(".prefab");
  prefab.guid = 77;
  ASSERT_TRUE(type.get_property("Connected Body").set_value(joint, prefab));
  EXPECT_EQ(joint.ConnectedBody, 77u);
  const AssetObj read = type.get_property("Connected Body").get_value(joint).get_value<AssetObj>();
  EXPECT_EQ(read.type, ".entity");
  EXPECT_EQ(read.guid, 77u);

  joint.IsEnabled = false;
  joint.owner = 5;
  joint.Anchor = {1, 2, 3};
  joint.Spring = 4.0f;
  joint.MaxDistance = 9.0f;
  joint.warned = true;
  Core::JsonArchive writer;
  writer.WriteObject(joint);
  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromString(writer.GetString()));
  std::vector<std::string> keys;
  for (const auto& m : reader.GetDocument().GetObject()) keys.emplace_back(m.name.GetString());
  EXPECT_EQ(keys, names);
  EXPECT_STREQ(reader.GetDocument()["Connected Body"]["type"].GetString(), ".entity");
  EXPECT_EQ(reader.GetDocument()["Connected Body"]["guid"].GetUint64(), 77u);
  SpringJoint back;
  ASSERT_TRUE(Core::JsonArchive::ReadObject(reader.GetDocument(), back));
  EXPECT_FALSE(back.IsEnabled);
  EXPECT_EQ(back.ConnectedBody, 77u);
  EXPECT_EQ(back.Anchor, Vec3(1, 2, 3));
  EXPECT_EQ(back.Spring, 4.0f);
  EXPECT_EQ(back.MaxDistance, 9.0f);
  EXPECT_EQ(back.owner, 0u);  // play-time state is not saved
  EXPECT_FALSE(back.warned);
}

}  // namespace
