// The Rigidbody's setters with no body, on a rigid body and on a trigger object; AddForce by
// mode; and its reflected form: the nineteen properties in order, read back through the setters.
#include "physics/Rigidbody.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "../core/support/LogCapture.h"
#include "core/JsonArchive.h"
#include "core/Reflection.h"
#include "physics/Bullet.h"
#include "physics/BulletConvert.h"
#include "support/PhysicsScene.h"

namespace {

using PhysicsTest::BodySpec;
using PhysicsTest::Vec3;
using Quor::ColliderShape;
using Quor::Rigidbody;

// Each test builds a fresh scene from the PhysicsScene fixture, acts on a Rigidbody component and
// compares the component's stored fields with the Bullet object behind it. The setter test crosses
// a table of cases with the three kinds of subject: Subject makes the entity, the case's first
// function changes it and the second checks it for that kind. The AddForce test works in the same
// way from a table, but also steps the world to see what lasts. The last test sends a component
// through JSON and needs no body.
enum class BodyKind { None, Rigid, Trigger };

const char* Name(BodyKind kind) {
  return kind == BodyKind::None ? "no body" : (kind == BodyKind::Rigid ? "a rigid body" : "a trigger object");
}

class RigidbodyTest : public PhysicsTest::PhysicsScene {
public:
  // A box high above nothing, falling at (0, -5, 0) when it is a rigid body, with `dirty` clear.
  u64 Subject(BodyKind kind) {
    BodySpec spec{{0.0f, 50.0f, 0.0f}};
    spec.trigger = kind == BodyKind::Trigger;
    const u64 id = kind == BodyKind::None ? Entity(spec) : Body(spec);
    // RigidOf gives null for the no-body and trigger subjects, so only a rigid body gets the fall.
    if (btRigidBody* rigid = RigidOf(id)) rigid->setLinearVelocity(btVector3(0, -5, 0));
    // Cleared last, so that a flag found set in a check was raised by the setter under test and
    // not by the making of the body.
    RigidbodyOf(id)->dirty = false;
    return id;
  }
};

// Every case runs on every kind, so a check has to hold for all three or branch on the kind. The
// checks read the component after the setter has returned and no step is run, which means they see
// only what the setter does at once.
TEST_F(RigidbodyTest, SettersStoreAndWriteThroughByBodyKind) {
  struct Case {
    const char* name;
    std::function<void(Rigidbody&)> set;
    // Checks the component and, when there is one, its live object.
    std::function<void(const Rigidbody&, BodyKind)> check;
  };
  const Case cases[] = {
      {"Velocity",
       [](Rigidbody& rb) { rb.SetVelocity({1, 2, 3}); },
       [](const Rigidbody& rb, BodyKind kind) {
         if (kind == BodyKind::None) {
           EXPECT_EQ(rb.Velocity, Vec3(1, 2, 3)) << "the next body starts with it";
         } else {
           // With a live object the field keeps its old zero. GetVelocity is the way to read the
           // speed then, since it takes it from the body.
           EXPECT_EQ(rb.Velocity, Vec3(0, 0, 0)) << "a live body's velocity is not stored";
         }
         if (kind == BodyKind::Rigid) {
           EXPECT_EQ(rb.RigidBody()->getLinearVelocity(), btVector3(1, 2, 3));
           EXPECT_EQ(rb.GetVelocity(), Vec3(1, 2, 3));
         }
         if (kind == BodyKind::Trigger) {
           EXPECT_EQ(rb.GetVelocity(), Vec3(0, 0, 0)) << "dropped";
         }
       }},
      {"Angular Velocity",
       [](Rigidbody& rb) { rb.SetAngularVelocity({0, 2, 0}); },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_EQ(rb.AngularVelocity, kind == BodyKind::None ? Vec3(0, 2, 0) : Vec3(0, 0, 0));
         if (kind == BodyKind::Rigid) {
           EXPECT_EQ(rb.GetAngularVelocity(), Vec3(0, 2, 0));
         }
       }},
      {"Mass",
       [](Rigidbody& rb) { rb.SetMass(4.0f); },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_EQ(rb.Mass, 4.0f);
         // Mass raises the flag as well as updating a live body, unlike Gravity Scale below, which
         // leaves it clear.
         EXPECT_TRUE(rb.dirty);
         if (kind == BodyKind::Rigid) {
           EXPECT_FLOAT_EQ(rb.RigidBody()->getInvMass(), 0.25f);
           // The default half extents of 0.5 make a 1 x 1 x 1 box, so mass 4 gives 4 / 12 * 2 =
           // 0.667. A changed mass must bring a new inertia with it, or the body would still turn
           // like the old one.
           EXPECT_NEAR(rb.RigidBody()->getLocalInertia().x(), 4.0f / 12.0f * 2.0f, 1e-3f);  // m (h^2 + d^2) / 12, 1 x 1
         }
       }},
      {"Mass 0",
       [](Rigidbody& rb) { rb.SetMass(0.0f); },
       [](const Rigidbody& rb, BodyKind kind) {
         if (kind == BodyKind::Rigid) {
           // Bullet keeps the inverse mass, and zero there means that no force or impulse can move
           // the body. Zero is therefore a valid mass and not a division error.
           EXPECT_EQ(rb.RigidBody()->getInvMass(), 0.0f);
           EXPECT_EQ(rb.RigidBody()->getLocalInertia(), btVector3(0, 0, 0));
         }
       }},
      {"a negative Mass",
       [](Rigidbody& rb) { rb.SetMass(-2.0f); },
       [](const Rigidbody& rb, BodyKind kind) {
         // The value is replaced by zero before it is stored, so the component and the body agree:
         // -2 ends as Mass 0 and inverse mass 0.
         EXPECT_EQ(rb.Mass, 0.0f);
         if (kind == BodyKind::Rigid) {
           EXPECT_EQ(rb.RigidBody()->getInvMass(), 0.0f);
         }
       }},
      {"Is Active",
       [](Rigidbody& rb) { rb.SetIsActive(false); },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_FALSE(rb.IsActive);
         EXPECT_TRUE(rb.dirty);
         if (kind != BodyKind::None) {
           // Bullet gives an object its broadphase handle when it joins a world. A handle that is
           // still there shows that the setter alone does not take the object out; it only stores
           // the field and raises the flag.
           EXPECT_NE(rb.body->getBroadphaseHandle(), nullptr) << "until the re-add";
         }
       }},
      {"Gravity Scale",
       [](Rigidbody& rb) { rb.SetGravityScale(0.5f); },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_EQ(rb.GravityScale, 0.5f);
         EXPECT_FALSE(rb.dirty);
         if (kind == BodyKind::Rigid) {
           // Half of the default -9.81 is -4.905. The scale is written straight to the body's own
           // gravity, so no re-add is needed.
           EXPECT_NEAR(rb.RigidBody()->getGravity().y(), -4.905f, 1e-5f);
         }
       }},
      {"Freeze Pos Y",
       [](Rigidbody& rb) { rb.SetFreezePosY(true); },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_TRUE(rb.FreezePosY);
         if (kind == BodyKind::Rigid) {
           EXPECT_EQ(rb.RigidBody()->getLinearFactor(), btVector3(1, 0, 1));
           // The factor (1, 0, 1) is also applied to the current velocity: (0, -5, 0) becomes (0,
           // 0, 0). The factor by itself only limits later impulses and forces, so the body would
           // otherwise keep falling.
           EXPECT_EQ(rb.RigidBody()->getLinearVelocity(), btVector3(0, 0, 0)) << "the fall stops at once";
         }
       }},
      {"Freeze Pos Y set and cleared",
       [](Rigidbody& rb) {
         rb.SetFreezePosY(true);
         // Clearing the flag restores the factor to (1, 1, 1), but the -5 removed by the first
         // call is stored nowhere and cannot come back.
         rb.SetFreezePosY(false);
       },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_FALSE(rb.FreezePosY);
         if (kind == BodyKind::Rigid) {
           EXPECT_EQ(rb.RigidBody()->getLinearFactor(), btVector3(1, 1, 1));
           EXPECT_EQ(rb.RigidBody()->getLinearVelocity(), btVector3(0, 0, 0)) << "the lost velocity stays lost";
         }
       }},
      {"Freeze Rot Z",
       [](Rigidbody& rb) {
         // Subject gives no spin, so one is set here on all three axes. The check can then tell
         // that z alone is removed, (1, 2, 3) to (1, 2, 0).
         if (btRigidBody* rigid = rb.RigidBody()) rigid->setAngularVelocity(btVector3(1, 2, 3));
         rb.SetFreezeRotZ(true);
       },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_TRUE(rb.FreezeRotZ);
         if (kind == BodyKind::Rigid) {
           EXPECT_EQ(rb.RigidBody()->getAngularFactor(), btVector3(1, 1, 0));
           EXPECT_EQ(rb.RigidBody()->getAngularVelocity(), btVector3(1, 2, 0));
         }
       }},
      {"Friction and Restitution",
       [](Rigidbody& rb) {
         rb.SetFriction(0.9f);
         rb.SetRestitution(0.7f);
       },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_EQ(rb.Friction, 0.9f);
         EXPECT_EQ(rb.Restitution, 0.7f);
         // Friction and restitution belong to Bullet's collision object, the base of both kinds,
         // so a trigger object receives them too.
         if (kind != BodyKind::None) {
           EXPECT_FLOAT_EQ(rb.body->getFriction(), 0.9f);
           EXPECT_FLOAT_EQ(rb.body->getRestitution(), 0.7f);
         }
       }},
      {"shape fields are only stored",
       [](Rigidbody& rb) {
         rb.SetColliderType(ColliderShape::Sphere);
         rb.SetSize({3, 3, 3});
         rb.SetRadius(2.0f);
         rb.SetIsTrigger(true);
       },
       [](const Rigidbody& rb, BodyKind kind) {
         EXPECT_EQ(rb.ColliderType, ColliderShape::Sphere);
         EXPECT_EQ(rb.Size, Vec3(3, 3, 3));
         // These four setters neither raise the flag nor touch the live object. A new shape is
         // seen only by a body made afterwards.
         EXPECT_FALSE(rb.dirty);
         if (kind != BodyKind::None) {
           EXPECT_EQ(rb.body->getCollisionShape()->getShapeType(), BOX_SHAPE_PROXYTYPE) << "the live shape stays";
         }
       }},
  };
  for (const BodyKind kind : {BodyKind::None, BodyKind::Rigid, BodyKind::Trigger}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + Name(kind));
      // The previous case's bodies leave the world first. All subjects stand at the same place,
      // and each case must start from an untouched one.
      physics->Clear();
      const u64 id = Subject(kind);
      c.set(*RigidbodyOf(id));
      c.check(*RigidbodyOf(id), kind);
    }
  }
}

// The component has no body here, so only the stored value and the log are under test. The three
// bad inputs are a negative number, a NaN, which fails every ordered comparison, and an infinity.
TEST_F(RigidbodyTest, ABadMassIsWarnedAndTakenAsZero) {
  Rigidbody rb;
  for (const f32 bad : {-1.0f, NAN, INFINITY}) {
    // A new capture for each value makes the count of one mean one warning per call, not one for
    // the whole loop.
    Support::LogCapture log;
    rb.SetMass(bad);
    EXPECT_EQ(rb.Mass, 0.0f);
    EXPECT_EQ(log.Lines().size(), 1u) << bad;
  }
  Support::LogCapture log;
  // Zero is the mass of a static body and must stay silent, although bad values end up as the same
  // zero.
  rb.SetMass(0.0f);
  rb.SetMass(2.5f);
  EXPECT_EQ(rb.Mass, 2.5f);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RigidbodyTest, AddForceActsByMode) {
  // With gravity left on, two steps would add about -9.81 * 2 / 60 = -0.33 m/s to y and hide the
  // small changes measured below.
  physics->SetGravity({0, 0, 0});
  physics->settings.Gravity = {0, 0, 0};
  struct Case {
    i32 mode;
    Vec3 position;
    Vec3 linearAtOnce;    // right after the call
    bool angularAtOnce;   // angular velocity changed right after the call
    Vec3 linearAfterTwo;  // after two steps
  };
  // This comes to 0.05 m/s. Bullet clears forces after a step, so the second step must leave 0.05
  // and not raise it to 0.1.
  const f32 dv = 6.0f / 2.0f / 60.0f;  // 6 N on 2 kg for one step
  const Case cases[] = {
      {0, {0, 0, 0}, {0, 0, 0}, false, {dv, 0, 0}},  // acts in the next step only
      {1, {0, 0, 0}, {0, 0, 0}, false, {0, 0, 0}},
      {2, {0, 0, 0}, {3, 0, 0}, false, {3, 0, 0}},   // 6 N s on 2 kg
      {2, {0, 1, 0}, {3, 0, 0}, true, {3, 0, 0}},
      {3, {0, 0, 0}, {0, 0, 0}, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.angularAtOnce ? " off centre" : ""));
    physics->Clear();
    BodySpec spec{{0, 0, 0}};
    spec.mass = 2.0f;
    const u64 id = Body(spec);
    btRigidBody* rigid = RigidOf(id);
    // The body is put to sleep first, since a new one is awake and would pass the wake check
    // whatever AddForce did.
    rigid->setActivationState(ISLAND_SLEEPING);
    Rigidbody::AddForce(*RigidbodyOf(id), {6, 0, 0}, c.mode, c.position);
    EXPECT_TRUE(rigid->isActive()) << "every mode wakes the body";
    EXPECT_EQ(Physics::FromBullet(rigid->getLinearVelocity()), c.linearAtOnce);
    // The off-centre case has the arm (0, 1, 0) and the impulse (6, 0, 0), whose cross product (0,
    // 0, -6) must show up as spin, while the linear change stays 6 / 2 = 3.
    EXPECT_EQ(rigid->getAngularVelocity().length2() > 0.0f, c.angularAtOnce);
    Steps(2);
    const Vec3 v = Physics::FromBullet(rigid->getLinearVelocity());
    EXPECT_NEAR(v.x, c.linearAfterTwo.x, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
  }
  // Without a body, and on a trigger object, nothing happens.
  Rigidbody none;
  Rigidbody::AddForce(none, {1, 0, 0}, 2, {0, 0, 0});
  // Unlike SetVelocity, an impulse given without a body is not kept for the next one.
  EXPECT_EQ(none.Velocity, Vec3(0, 0, 0));
  BodySpec trigger{{5, 0, 0}};
  trigger.trigger = true;
  Rigidbody::AddForce(*RigidbodyOf(Body(trigger)), {1, 0, 0}, 2, {0, 0, 0});
}

TEST_F(RigidbodyTest, ItsReflectedFormHasTheNineteenPropertiesInOrderAndReadsBack) {
  const rttr::type type = rttr::type::get<Rigidbody>();
  ASSERT_TRUE(type.is_valid());
  EXPECT_EQ(type.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), "\xEF\x95\x94 Rigidbody");
  // The same list is compared with the registered properties and with the JSON keys, so adding,
  // renaming or moving a property has to be matched here.
  const std::vector<std::string> names = {"Is Active",    "Mass",         "Collider Type", "Is Trigger",
                                          "Center",       "Size",         "Radius",        "Height",
                                          "Velocity",     "Angular Velocity", "Gravity Scale", "Freeze Pos X",
                                          "Freeze Pos Y", "Freeze Pos Z", "Freeze Rot X",  "Freeze Rot Y",
                                          "Freeze Rot Z", "Restitution",  "Friction"};
  std::vector<std::string> registered;
  for (const rttr::property& p : type.get_properties()) registered.push_back(p.get_name().to_string());
  EXPECT_EQ(registered, names);

  Rigidbody source;
  source.IsActive = false;
  source.SetMass(3.0f);
  source.ColliderType = ColliderShape::Capsule;
  source.Center = {1, 2, 3};
  source.Velocity = {4, 5, 6};
  source.GravityScale = 0.25f;
  source.FreezeRotY = true;
  source.Friction = 0.2f;
  Core::JsonArchive writer;
  writer.WriteObject(source);
  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromString(writer.GetString()));
  std::vector<std::string> keys;
  for (const auto& m : reader.GetDocument().GetObject()) keys.emplace_back(m.name.GetString());
  EXPECT_EQ(keys, names);
  // The enum is written by its name, so saved data does not depend on the numeric order of the
  // shapes.
  EXPECT_STREQ(reader.GetDocument()["Collider Type"].GetString(), "Capsule");
  Rigidbody read;
  ASSERT_TRUE(Core::JsonArchive::ReadObject(reader.GetDocument(), read));
  EXPECT_FALSE(read.IsActive);
  EXPECT_EQ(read.Mass, 3.0f);
  EXPECT_EQ(read.ColliderType, ColliderShape::Capsule);
  EXPECT_EQ(read.Center, Vec3(1, 2, 3));
  EXPECT_EQ(read.Velocity, Vec3(4, 5, 6));
  EXPECT_EQ(read.GravityScale, 0.25f);
  EXPECT_TRUE(read.FreezeRotY);
  EXPECT_EQ(read.Friction, 0.2f);
  // The body pointer is not among the properties, so a component that was read back starts without
  // a live object.
  EXPECT_EQ(read.body, nullptr);
}

}  // namespace
