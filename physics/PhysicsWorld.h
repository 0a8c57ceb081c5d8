// PhysicsWorld: the engine's one rigid-body simulation, a member of the engine object. It owns
// Bullet's broadphase, collision configuration, dispatcher, solver and discrete dynamics world,
// and turns entities that carry a Rigidbody into Bullet collision objects: a rigid body for an
// ordinary Rigidbody, a ghost object (no contact response) for a trigger. Each fixed step the
// physics system calls Step, which advances the world in internal steps of 1/60 s, collects the
// pairs of entities that touch and runs the spring joints, then DispatchContactEvents, which
// publishes the six contact events (physics/PhysicsEvents.h). It answers ray casts, and holds
// and saves the collision settings and matrix ("Assets/Config/Collision.ini").
//
// Collision objects: each belongs to one entity and carries its id as Bullet's user pointer; it
// owns its shape (and, for a rigid body, its default motion state). It is added to the dynamics
// world with the filter group and mask of the entity's layer (physics/CollisionSettings.h), or
// kept outside it while the Rigidbody is not active (not simulated, not hit, no contacts).
//
// Body references: a Rigidbody's `body` is empty or names a live object. Deleting an object
// (RemoveBody, Clear) empties the reference of the entity it carries, looked up in the entity
// world the engine gave (SetWorld); without one, or once the entity is gone, only the object is
// deleted. A creator given a Rigidbody that still refers to an object (a clone refers to its
// source's) takes that object's velocities, deletes it when it is the entity's own and leaves
// another entity's alone, then replaces the reference, or empties it when no body can be made
// (a Collider Type outside 0..3).
//
// The file: one JSON object, "Gravity" ({"x", "y", "z"}) then "CollisionMatrix" ({"Matrix":
// [{"Key": layer, "Value": [layers]}]}). It is read when the world is built and written by
// SaveSettings (engine shutdown, the destructor); a file that was there but could not be read
// whole is kept as a backup by the first save over it.
//
// Main thread only; the only work from other threads is the physics system's per-row transform
// syncs and velocity writes, one body per row, while nothing else uses the world.
#pragma once
#include <memory>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "physics/CollisionSettings.h"

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btConstraintSolver;
class btDiscreteDynamicsWorld;

namespace Quor {
struct Rigidbody;
struct Transform;
}  // namespace Quor

namespace Zolt {
class World;
}  // namespace Zolt

// The settings file of the physics world.
inline constexpr const char* kCollisionSettingsFile = "Assets/Config/Collision.ini";

// Two touching entities, the smaller id first; ordered by the first id, then the second.
struct ContactPair {
  u64 first = 0;   // the smaller entity id
  u64 second = 0;  // the larger entity id

  // The pair of `a` and `b` in either order.
  static ContactPair Of(u64 a, u64 b) { return a < b ? ContactPair{a, b} : ContactPair{b, a}; }
  bool operator<(const ContactPair& o) const { return first < o.first || (first == o.first && second < o.second); }
  bool operator==(const ContactPair& o) const { return first == o.first && second == o.second; }
};

// The pairs of one step: sorted by (first, second), each once. A sorted vector rather than a
// node set: the step builds it in one sort and the event dispatch walks two of them in step.
using ContactPairSet = std::vector<ContactPair>;

// One hit of a ray cast; ordered by distance, then entity id.
struct RaycastHit {
  f32 distance = 0.0f;  // the maximum distance times the hit fraction
  u64 entity = 0;       // id of the entity of the object hit

  bool operator<(const RaycastHit& o) const {
    return distance < o.distance || (distance == o.distance && entity < o.entity);
  }
};

// A new Bullet shape for the Rigidbody's Collider Type (None: an empty shape; Sphere: radius
// Radius; Box: half extents Size; Capsule: along local Y, Radius and Height), or null for any
// other value.
btCollisionShape* CreateCollisionShape(const Quor::Rigidbody& rigidbody);

class PhysicsWorld {
public:
  // Builds the Bullet objects, reads "Collision.ini" when it exists, gives the dynamics world the
  // settings' gravity, then Clear. Becomes the current world (Current).
  PhysicsWorld();
  // Clear, SaveSettings, then deletes the dynamics world, solver, dispatcher, collision
  // configuration and broadphase in that order.
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world whose `settings` Gravity the Rigidbody setters use: the latest built that still
  // exists (the engine's), or null.
  static PhysicsWorld* Current();

  // The entity world whose Rigidbody references the deletions empty and whose joints Step runs
  // (the engine gives its world; null: none).
  void SetWorld(Zolt::World* world_) { world = world_; }
  // Gives the dynamics world its gravity (the engine at start-up and the physics system at play
  // start pass settings.Gravity).
  void SetGravity(const Core::Math::Vec3& gravity);

  // Makes the rigid body of a non-trigger Rigidbody at the Transform's pose and stores it in
  // `body` (see the top of this file for an old reference). Shape scaled by the world Scale;
  // inertia from the shape for a Mass other than 0; friction, restitution, freeze factors; the
  // velocities of the old rigid body, else the stored ones; added to the dynamics world when
  // Is Active; then its gravity = settings Gravity x Gravity Scale.
  void CreateRigidBody(Quor::Transform& transform, Quor::Rigidbody& rigidbody, u64 id, u8 layer);
  // The same for a trigger: a ghost object without contact response, added as a plain
  // collision object; it has no mass, velocity, freeze factors or gravity.
  void CreateTriggerObject(Quor::Transform& transform, Quor::Rigidbody& rigidbody, u64 id, u8 layer);
  // Takes `object` out of the dynamics world (when it is in it) and deletes it with its shape
  // and motion state; the Rigidbody of its entity that names it is left empty. Null: nothing.
  void RemoveBody(btCollisionObject* object);
  // Forgets the Rigidbody's reference: the object is removed and deleted when it carries `id`
  // (the entity's own, also one kept outside the dynamics world), and only forgotten when it
  // carries another entity's id (a clone's source keeps its object).
  void ReleaseBody(Quor::Rigidbody& rigidbody, u64 id);
  // Adds `object` (outside the dynamics world) with the filter group and mask of `layer`: a rigid
  // body through Bullet's rigid-body add (which gives it the world gravity), anything else as a
  // plain collision object.
  void AddToWorld(btCollisionObject* object, u8 layer);
  // Takes `object` out of the dynamics world when it is in it (it is not deleted).
  void RemoveFromWorld(btCollisionObject* object);
  // Deletes an object that is outside the dynamics world, with its shape and motion state.
  static void DeleteObject(btCollisionObject* object);
  // Removes and deletes every object of the dynamics world, last added first, and empties the
  // four pair sets.
  void Clear();
  // Advances the simulation by `dt` seconds in internal steps of 1/60 s (at most 10), rebuilds
  // the current pair sets (rigid-body pairs; pairs of a trigger and a rigid body; two triggers
  // give nothing) and runs the spring joints.
  void Step(f32 dt);
  // Publishes the contact events of the latest Step: CollisionEnter (pairs new since the step
  // before), CollisionStay (every current pair), CollisionExit (pairs gone), then the three
  // trigger events likewise; each kind in pair order.
  void DispatchContactEvents();
  // Appends every hit of the ray from `origin` along `direction` (a unit vector; not normalised
  // here) up to `maxDistance`, sorted, rigid bodies only unless `includeTriggers`; hits at the
  // ray's origin are dropped. True when `hits` is not empty afterwards (it is never cleared). A
  // `maxDistance` that is not above 0, or a non-finite ray, adds nothing.
  bool RaycastAll(const Core::Math::Vec3& origin, const Core::Math::Vec3& direction, std::vector<RaycastHit>& hits,
                  f32 maxDistance, bool includeTriggers) const;
  // Writes "Collision.ini" (beside it, then renamed; a file that was not read whole is kept as a
  // backup first). False (logged) when it was not written.
  bool SaveSettings();

  std::unique_ptr<btBroadphaseInterface> broadphase;               // dynamic AABB-tree broadphase
  std::unique_ptr<btCollisionConfiguration> collisionConfiguration;  // default configuration
  std::unique_ptr<btCollisionDispatcher> dispatcher;              // over collisionConfiguration
  std::unique_ptr<btConstraintSolver> solver;                     // sequential impulse
  std::unique_ptr<btDiscreteDynamicsWorld> dynamicsWorld;         // the simulation
  ContactPairSet currentCollisions;   // rigid-body pairs touching after the latest Step
  ContactPairSet currentTriggers;     // trigger pairs touching after the latest Step
  ContactPairSet previousCollisions;  // currentCollisions of the Step before
  ContactPairSet previousTriggers;    // currentTriggers of the Step before
  Physics::CollisionSettings settings;  // world gravity
  Physics::CollisionMatrix matrix;      // layer pairs that do not collide

private:
  // The common part of the creators: the starting velocities (the old reference's when it is a
  // rigid body, else the stored ones); the old object is deleted when it carries `id`, and the
  // reference emptied.
  void TakeOldBody(Quor::Rigidbody& rigidbody, u64 id, Core::Math::Vec3& linear, Core::Math::Vec3& angular);
  // Reads "Collision.ini" into settings and matrix when it exists (Core::ReadUserFile: what
  // cannot be taken keeps its default and is noted, so the first save keeps the file aside).
  void LoadSettings();

  Zolt::World* world = nullptr;   // the entity world of the references (SetWorld)
  u64 clears = 0;                 // Clear calls so far: a dispatch stops when one runs meanwhile
};
