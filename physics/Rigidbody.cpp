// The Rigidbody's write-through setters, its velocity getters, AddForce and its reflection.
#include "physics/Rigidbody.h"

#include <cmath>
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Log.h"
#include "core/Reflection.h"
#include "physics/BulletConvert.h"
#include "physics/PhysicsWorld.h"

namespace Quor {

using Physics::FromBullet;
using Physics::ToBullet;

// Null both without a body and for a trigger's ghost, so the callers below treat a trigger as
// having no rigid body.
btRigidBody* Rigidbody::RigidBody() const { return body != nullptr ? btRigidBody::upcast(body) : nullptr; }

// While a rigid body exists, the simulation's value is the true one. The stored field is a
// starting value, and the setter does not update it once there is a body.
Rigidbody::Vec3 Rigidbody::GetVelocity() const {
  const btRigidBody* rigid = RigidBody();
  return rigid != nullptr ? FromBullet(rigid->getLinearVelocity()) : Velocity;
}

Rigidbody::Vec3 Rigidbody::GetAngularVelocity() const {
  const btRigidBody* rigid = RigidBody();
  return rigid != nullptr ? FromBullet(rigid->getAngularVelocity()) : AngularVelocity;
}

// Only marks the change. The body enters or leaves the dynamics world when the physics system
// handles `dirty`.
void Rigidbody::SetIsActive(bool value) {
  IsActive = value;
  dirty = true;
}

void Rigidbody::SetMass(f32 value) {
  const f32 mass = Physics::UsableMass(value);
  // The negated comparison also catches NaN, which equals nothing, not even itself.
  if (!(mass == value)) {
    Core::Log::App()->warn("Rigidbody Mass {0} is negative or not a number; 0 (a static body) is taken", value);
  }
  Mass = mass;
  // Bullet sorts bodies into static and moving when they are added, so a change between mass 0 and
  // another mass needs the body added again.
  dirty = true;
  if (btRigidBody* rigid = RigidBody()) {
    // Inertia depends on the mass, so both are replaced together.
    rigid->setMassProps(mass, Physics::LocalInertia(rigid->getCollisionShape(), mass));
  }
}

void Rigidbody::SetFriction(f32 value) {
  // Applies to a trigger's ghost as well, since friction belongs to the base collision object. No
  // re-adding is needed.
  if (body != nullptr) body->setFriction(value);
  Friction = value;
}

void Rigidbody::SetRestitution(f32 value) {
  if (body != nullptr) body->setRestitution(value);
  Restitution = value;
}

void Rigidbody::SetGravityScale(f32 value) {
  GravityScale = value;
  btRigidBody* rigid = RigidBody();
  if (rigid == nullptr) return;
  const PhysicsWorld* world = PhysicsWorld::Current();
  // Without a physics world the default settings supply the gravity. With a gravity y of -10 and a
  // scale of 0.5 the body gets -5.
  const Vec3 gravity = world != nullptr ? world->settings.Gravity : Physics::CollisionSettings{}.Gravity;
  rigid->setGravity(ToBullet(gravity) * value);
}

// Without a body the value is stored for the next body to start with. With one it goes straight to
// Bullet, and the stored field stays as it is; a trigger's ghost takes no velocity.
void Rigidbody::SetVelocity(Vec3 value) {
  if (body == nullptr) {
    Velocity = value;
  } else if (btRigidBody* rigid = RigidBody()) {
    rigid->setLinearVelocity(ToBullet(value));
    // A sleeping body is not moved by the simulation, so it is woken for the new velocity to take
    // effect.
    rigid->activate();
  }
}

void Rigidbody::SetAngularVelocity(Vec3 value) {
  if (body == nullptr) {
    AngularVelocity = value;
  } else if (btRigidBody* rigid = RigidBody()) {
    rigid->setAngularVelocity(ToBullet(value));
    rigid->activate();
  }
}

// `axis` must be 0, 1 or 2 for X, Y or Z; it indexes the flag table and the Bullet vectors
// unchecked. The flag is stored even without a body, for the creator to read later.
void Rigidbody::SetFreeze(int axis, bool angular, bool value) {
  bool* const flags[2][3] = {{&FreezePosX, &FreezePosY, &FreezePosZ}, {&FreezeRotX, &FreezeRotY, &FreezeRotZ}};
  *flags[angular ? 1 : 0][axis] = value;
  btRigidBody* rigid = RigidBody();
  if (rigid == nullptr) return;
  btVector3 factor = angular ? rigid->getAngularFactor() : rigid->getLinearFactor();
  // Bullet multiplies forces and impulses by this factor: 0 blocks the axis, 1 leaves it free. The
  // other two axes keep their factors.
  factor[axis] = value ? 0.0f : 1.0f;
  if (angular) {
    rigid->setAngularFactor(factor);
  } else {
    rigid->setLinearFactor(factor);
  }
  if (!value) return;
  btVector3 velocity = angular ? rigid->getAngularVelocity() : rigid->getLinearVelocity();
  // The factor does not stop motion already under way, so that is removed here: freezing Y at a
  // velocity of (3, 2, 0) leaves (3, 0, 0).
  velocity[axis] = 0.0f;
  if (angular) {
    rigid->setAngularVelocity(velocity);
  } else {
    rigid->setLinearVelocity(velocity);
  }
  rigid->activate();
}

// `position` is an offset from the body's centre of mass in world axes, so a zero offset adds no
// spin. Mode 0 gathers a force that acts during the next simulation step; mode 2 changes the
// velocity at once, an impulse of 10 on a mass of 2 adding 5 on unfrozen axes. Other modes only
// wake the body, and a trigger or a missing body gets nothing.
void Rigidbody::AddForce(Rigidbody& rigidbody, const Vec3& force, i32 mode, const Vec3& position) {
  btRigidBody* rigid = rigidbody.RigidBody();
  if (rigid == nullptr) return;
  rigid->activate();
  if (mode == 0) {
    rigid->applyForce(ToBullet(force), ToBullet(position));
  } else if (mode == 2) {
    rigid->applyImpulse(ToBullet(force), ToBullet(position));
  }
}

void RegisterRigidbodyReflection() {
  static std::once_flag once;
  // Repeated or simultaneous calls register the types a single time.
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    registration::enumeration<ColliderShape>("ColliderShape")(
        value("None", ColliderShape::None), value("Sphere", ColliderShape::Sphere), value("Box", ColliderShape::Box),
        value("Capsule", ColliderShape::Capsule));
    // Properties are bound to the getters and setters rather than the fields, so a value written
    // through reflection also gets the setter's effects, such as the Mass check, `dirty` or the
    // write to a live body. Lookups by name use these strings, so renaming one breaks code or data
    // that refers to it.
    registration::class_<Rigidbody>("Rigidbody")(metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x95\x94 Rigidbody")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Is Active", &Rigidbody::GetIsActive, &Rigidbody::SetIsActive)
        .property("Mass", &Rigidbody::GetMass, &Rigidbody::SetMass)
        .property("Collider Type", &Rigidbody::GetColliderType, &Rigidbody::SetColliderType)
        .property("Is Trigger", &Rigidbody::GetIsTrigger, &Rigidbody::SetIsTrigger)
        .property("Center", &Rigidbody::GetCenter, &Rigidbody::SetCenter)
        .property("Size", &Rigidbody::GetSize, &Rigidbody::SetSize)
        .property("Radius", &Rigidbody::GetRadius, &Rigidbody::SetRadius)
        .property("Height", &Rigidbody::GetHeight, &Rigidbody::SetHeight)
        .property("Velocity", &Rigidbody::GetVelocity, &Rigidbody::SetVelocity)
        .property("Angular Velocity", &Rigidbody::GetAngularVelocity, &Rigidbody::SetAngularVelocity)
        .property("Gravity Scale", &Rigidbody::GetGravityScale, &Rigidbody::SetGravityScale)
        .property("Freeze Pos X", &Rigidbody::GetFreezePosX, &Rigidbody::SetFreezePosX)
        .property("Freeze Pos Y", &Rigidbody::GetFreezePosY, &Rigidbody::SetFreezePosY)
        .property("Freeze Pos Z", &Rigidbody::GetFreezePosZ, &Rigidbody::SetFreezePosZ)
        .property("Freeze Rot X", &Rigidbody::GetFreezeRotX, &Rigidbody::SetFreezeRotX)
        .property("Freeze Rot Y", &Rigidbody::GetFreezeRotY, &Rigidbody::SetFreezeRotY)
        .property("Freeze Rot Z", &Rigidbody::GetFreezeRotZ, &Rigidbody::SetFreezeRotZ)
        .property("Restitution", &Rigidbody::GetRestitution, &Rigidbody::SetRestitution)
        .property("Friction", &Rigidbody::GetFriction, &Rigidbody::SetFriction);
  });
}

}  // namespace Quor
