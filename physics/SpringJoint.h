// Quor::SpringJoint: the component (type id 9, serialized and reflected as "SpringJoint") that
// ties the entity carrying it (the owner) to another entity (the connected body) with a spring
// that acts only outside a distance band. Between Min Distance and Max Distance the two bodies
// move freely; outside it the spring pulls them back towards the nearer bound, damped along the
// line between the two anchors.
//
// The joint is not a Bullet constraint. After every simulation step PhysicsWorld::Step runs
// SolveSpringJoints, which hands each joint's two Rigidbodies equal and opposite impulses
// through Rigidbody::AddForce, applied once per fixed step (not scaled by its length). A side
// without a live rigid body, or with a static one, receives nothing; the other side still does.
//
// `owner` is written by the physics system (when the joint is added, also to a clone, and for
// every joint at play start). A joint that cannot act (Connected Body 0, the default of a new
// joint; an entity that does not exist; owner 0; a side without Rigidbody or Transform) does
// nothing and is reported once with a warning until its owner is set again.
//
// Main thread only.
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "resources/AssetObj.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

struct SpringJoint {
  using Vec3 = Core::Math::Vec3;

  bool IsEnabled = true;                    // the joint acts
  u64 owner = 0;                            // the entity carrying the joint; set by the physics system, not saved
  u64 ConnectedBody = 0;                    // the other entity; 0: none
  Vec3 Anchor{0.0f, 0.0f, 0.0f};            // point on the owner from its Rigidbody Center, owner's local axes and scale
  Vec3 ConnectedAnchor{0.0f, 0.0f, 0.0f};   // point on the connected entity from its Rigidbody Center
  f32 Spring = 1.0f;                        // spring constant
  f32 Damper = 0.1f;                        // damping on the relative speed along the joint
  f32 MinDistance = 0.0f;                   // lower bound of the free band
  f32 MaxDistance = 1.0f;                   // upper bound of the free band
  bool warned = false;                      // the joint was reported as unable to act; not saved

  // --- Accessors of the reflected properties (they only read and write the members) ---

  bool GetIsEnabled() const { return IsEnabled; }
  void SetIsEnabled(bool value) { IsEnabled = value; }
  // An AssetObj of type ".entity" naming the connected entity.
  AssetObj GetConnectedBody() const;
  // Stores the guid of `value`; its type is ignored.
  void SetConnectedBody(AssetObj value) { ConnectedBody = value.guid; }
  Vec3 GetAnchor() const { return Anchor; }
  void SetAnchor(Vec3 value) { Anchor = value; }
  Vec3 GetConnectedAnchor() const { return ConnectedAnchor; }
  void SetConnectedAnchor(Vec3 value) { ConnectedAnchor = value; }
  f32 GetSpring() const { return Spring; }
  void SetSpring(f32 value) { Spring = value; }
  f32 GetDamper() const { return Damper; }
  void SetDamper(f32 value) { Damper = value; }
  f32 GetMinDistance() const { return MinDistance; }
  void SetMinDistance(f32 value) { MinDistance = value; }
  f32 GetMaxDistance() const { return MaxDistance; }
  void SetMaxDistance(f32 value) { MaxDistance = value; }
};

// Runs SolveSpringJoint for every joint of `world` outside disabled entities, disabled
// sub-scenes and prefab masters, archetype by archetype on the calling thread, then flushes
// those archetypes. Null: nothing. PhysicsWorld::Step calls it after each simulation step.
void SolveSpringJoints(Zolt::World* world);

// The spring law for one joint of `world`: nothing when disabled, when either side cannot be
// found whole, or when the anchors lie inside the band (bounds included) or on each other.
// Otherwise s = Spring x (L - limit) + Damper x (relative velocity . dir) along dir from the
// owner's anchor to the connected one; the owner gets dir x s as an impulse at its anchor, the
// connected body -dir x s at its own (each relative to that body's centre of mass).
void SolveSpringJoint(Zolt::World* world, SpringJoint& joint);

// Registers SpringJoint ("SpringJoint", eight properties); later calls do nothing.
void RegisterSpringJointReflection();

}  // namespace Quor
