// Quor::Rigidbody: the component that puts an entity into the physics world (type id 8,
// serialized and reflected as "Rigidbody"). It holds the body's settings and starting velocities
// and `body`, the live collision object the physics world made for the entity: a Bullet rigid
// body, or a ghost object when Is Trigger is set (PhysicsWorld::CreateRigidBody,
// PhysicsWorld::CreateTriggerObject).
//
// Most setters also write through to the live body at once, so scripts, the path finder, the
// editor and the spring solver all work through them:
// - Is Active and Mass set `dirty`: the physics system takes the body out of the dynamics world
//   and adds it again (with the entity's current layer) at the start of the next fixed step;
//   Mass also gives the body its new mass and inertia at once.
// - Collider Type, Is Trigger, Center, Size, Radius and Height are only stored: the live body
//   keeps its shape, kind and offset until it is built again.
// - Velocity and Angular Velocity go to a live rigid body (read and write; the stored values
//   stay as they were), are dropped on a trigger object and are stored without a body: they are
//   the starting velocities of the next body.
// - Gravity Scale, the freeze flags, Restitution and Friction are stored and applied to the body.
// A negative or non-finite Mass is stored as 0 with a warning (NaN would spread through the
// solver to every body it touches).
//
// Copying a Rigidbody copies every member, `body` and `dirty` included: a cloned entity first
// refers to its source's object; the physics world gives it its own body, starting with the
// source body's velocities, and never deletes the source's object through the clone.
//
// Main thread, except that a parallel pass may write the velocity of its own row's body.
#pragma once
#include "core/Math.h"
#include "core/Types.h"

class btCollisionObject;
class btRigidBody;

namespace Quor {

// The collider's shape kind, reflected as "ColliderShape".
enum class ColliderShape : i32 {
  None = 0,     // an empty shape that touches nothing
  Sphere = 1,   // radius Radius
  Box = 2,      // half extents Size
  Capsule = 3,  // along the local Y axis: radius Radius, Height between the hemisphere centres
};

struct Rigidbody {
  using Vec3 = Core::Math::Vec3;

  btCollisionObject* body = nullptr;           // the live rigid body or trigger object; not saved
  bool IsActive = true;                        // the body is in the dynamics world
  bool IsTrigger = false;                      // a trigger object instead of a rigid body
  f32 Mass = 1.0f;                             // 0 makes a static body
  ColliderShape ColliderType = ColliderShape::None;  // shape kind
  Vec3 Center{0.0f, 0.0f, 0.0f};               // shape centre from the entity's position, local axes and scale
  Vec3 Size{0.5f, 0.5f, 0.5f};                 // box half extents
  f32 Radius = 0.5f;                           // sphere and capsule radius
  f32 Height = 1.0f;                           // capsule height between the hemisphere centres
  f32 Friction = 0.5f;                         // friction coefficient
  f32 Restitution = 0.1f;                      // bounciness
  f32 GravityScale = 1.0f;                     // factor on the world gravity
  bool dirty = true;                           // the body must be re-added to the dynamics world; not saved
  Vec3 Velocity{0.0f, 0.0f, 0.0f};             // linear velocity while there is no rigid body
  Vec3 AngularVelocity{0.0f, 0.0f, 0.0f};      // angular velocity (radians per second) likewise
  bool FreezePosX = false;                     // lock translation along world X
  bool FreezePosY = false;                     // ... along world Y
  bool FreezePosZ = false;                     // ... along world Z
  bool FreezeRotX = false;                     // lock rotation about world X
  bool FreezeRotY = false;                     // ... about world Y
  bool FreezeRotZ = false;                     // ... about world Z

  // `body` as a Bullet rigid body, or null (no body, or a trigger object).
  btRigidBody* RigidBody() const;

  // --- Getters (the reflected properties read through these) ---

  bool GetIsActive() const { return IsActive; }
  bool GetIsTrigger() const { return IsTrigger; }
  f32 GetMass() const { return Mass; }
  ColliderShape GetColliderType() const { return ColliderType; }
  const Vec3& GetCenter() const { return Center; }
  const Vec3& GetSize() const { return Size; }
  f32 GetRadius() const { return Radius; }
  f32 GetHeight() const { return Height; }
  f32 GetFriction() const { return Friction; }
  f32 GetRestitution() const { return Restitution; }
  f32 GetGravityScale() const { return GravityScale; }
  // The live rigid body's linear velocity, else the stored Velocity.
  Vec3 GetVelocity() const;
  // The live rigid body's angular velocity, else the stored Angular Velocity.
  Vec3 GetAngularVelocity() const;
  bool GetFreezePosX() const { return FreezePosX; }
  bool GetFreezePosY() const { return FreezePosY; }
  bool GetFreezePosZ() const { return FreezePosZ; }
  bool GetFreezeRotX() const { return FreezeRotX; }
  bool GetFreezeRotY() const { return FreezeRotY; }
  bool GetFreezeRotZ() const { return FreezeRotZ; }

  // --- Setters (see the top of this file) ---

  // Stores; sets `dirty`.
  void SetIsActive(bool value);
  // Stores only.
  void SetIsTrigger(bool value) { IsTrigger = value; }
  // Stores (0 for a negative or non-finite value, with a warning); sets `dirty`; on a rigid body
  // sets the new mass with its inertia (zero for mass 0 or an empty shape, else the shape's).
  void SetMass(f32 value);
  void SetColliderType(ColliderShape value) { ColliderType = value; }  // stores only
  void SetCenter(const Vec3& value) { Center = value; }                // stores only
  void SetSize(const Vec3& value) { Size = value; }                    // stores only
  void SetRadius(f32 value) { Radius = value; }                        // stores only
  void SetHeight(f32 value) { Height = value; }                        // stores only
  // On any body sets its friction; stores.
  void SetFriction(f32 value);
  // On any body sets its restitution; stores.
  void SetRestitution(f32 value);
  // Stores; on a rigid body sets its gravity to the world gravity times the new scale.
  void SetGravityScale(f32 value);
  // A rigid body: its linear velocity, woken; a trigger object: dropped; no body: stored.
  void SetVelocity(Vec3 value);
  // The same for the angular velocity.
  void SetAngularVelocity(Vec3 value);
  // Store; on a rigid body the axis's linear factor becomes 0 (set) or 1 (cleared), and setting
  // also zeroes that axis of the body's linear velocity (woken).
  void SetFreezePosX(bool value) { SetFreeze(0, false, value); }
  void SetFreezePosY(bool value) { SetFreeze(1, false, value); }
  void SetFreezePosZ(bool value) { SetFreeze(2, false, value); }
  // The same with the angular factor and velocity.
  void SetFreezeRotX(bool value) { SetFreeze(0, true, value); }
  void SetFreezeRotY(bool value) { SetFreeze(1, true, value); }
  void SetFreezeRotZ(bool value) { SetFreeze(2, true, value); }

  // Acts on a rigid body only: wakes it, then mode 0 adds `force` (times the linear factor) to
  // the force of the next step and position x that force (times the angular factor) to its
  // torque; mode 2 applies `force` as an impulse at `position` (nothing on a static body); any
  // other mode only wakes. `position` is the point of application relative to the centre of
  // mass, in world axes.
  static void AddForce(Rigidbody& rigidbody, const Vec3& force, i32 mode, const Vec3& position);

private:
  // One freeze flag: axis 0..2, angular or linear.
  void SetFreeze(int axis, bool angular, bool value);
};

// Registers Rigidbody ("Rigidbody", nineteen properties) and the enumeration "ColliderShape";
// later calls do nothing.
void RegisterRigidbodyReflection();

}  // namespace Quor
