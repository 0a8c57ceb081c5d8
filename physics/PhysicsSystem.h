// Quor::PhysicsSystem: the first system of the fixed-step group, which drives the physics world
// (physics/PhysicsWorld.h) from the entity world.
//
// Each fixed step, unless the scene manager is paused and not taking a single step (edit mode
// counts as paused): the pending body changes (`dirty`: Mass, Is Active) go into the dynamics
// world; every entity's Transform is copied onto its body (the Transform is where a body starts
// each step, so a script or the editor that moves an entity moves its body); the world advances
// by one plain fixed step; the bodies are copied back onto the Transforms; the contact events are
// published. The fixed steps already follow the scaled clock (the engine runs fewer of them at a
// lower time scale), so the step is never multiplied by the time scale again.
//
// Bodies follow the entities through the world's events: play start deletes every body and
// builds one for each entity of the bodies query; stop deletes them all, those outside the
// dynamics world too; a created entity (a clone) gets a body at once, starting with its source
// body's velocities; a destroyed or disabled entity loses its body at once, an enabled one gets a
// new body from its current Transform. A Rigidbody added during play gets no body until the next
// play start or until its entity is disabled and enabled again; a Rigidbody removed during play
// leaves its body in the world until the next Clear.
//
// The system reads the engine only through its PhysicsLink, so tests build it without one.
//
// Main thread; the two transform copies and the play-start and stop passes run as scheduler
// jobs, one per archetype, each row touching only its own components and its own body.
#pragma once
#include "core/Event.h"
#include "core/Types.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "ecs/Tags.h"
#include "ecs/WorldEvents.h"
#include "physics/Rigidbody.h"
#include "physics/SpringJoint.h"
#include "scene/PlayEvents.h"
#include "scene/SimulationClock.h"
#include "scene/Transform.h"

class PhysicsWorld;

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

// What the physics system takes from the engine. A link left empty reads as no world (the
// system then does nothing) and the simulation paused.
struct PhysicsLink {
  Zolt::World* world = nullptr;          // the world whose entities have bodies
  PhysicsWorld* physicsWorld = nullptr;  // the simulation they live in
  SimulationClock clock;                 // the play flags and the plain fixed step
};

class PhysicsSystem final : public Zolt::System {
public:
  // Entities with bodies: every pass of the system over them.
  using BodiesQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, Rigidbody>, Zolt::Tags<>,
                                  Zolt::StandardExclusions>;
  // Joints whose owner play start writes.
  using JointOwnersQuery =
      Zolt::Query<Zolt::Components<const Zolt::Entity, SpringJoint>, Zolt::Tags<>, Zolt::StandardExclusions>;
  // Rigidbodies whose remaining bodies stop deletes.
  using RigidbodiesQuery = Zolt::Query<Zolt::Components<Rigidbody>, Zolt::Tags<>, Zolt::StandardExclusions>;

  // The jobs of the parallel passes: workers or the main thread, priority 2.
  static constexpr Core::Scheduler::JobOptions kPassOptions{1, 2, 2};

  explicit PhysicsSystem(PhysicsLink link = {});

  // Subscribes the seven handlers, in the order of their declarations below.
  void Init() override;
  // Unsubscribes them and deletes every body as stop does (the engine may close during play).
  void Shutdown() override;
  // One fixed step (see the top of this file).
  void Update() override;

  // --- Handlers (each returns false, so later subscribers still get the event) ---

  static bool OnPlayInit(void* self, PlayInit event);
  static bool OnStopInit(void* self, StopInit event);
  static bool OnEntityCreated(void* self, Zolt::EntityCreated event);
  static bool OnEntityDestroyed(void* self, Zolt::EntityDestroyed event);
  static bool SetSpringJointOwner(void* self, Zolt::ComponentAdded<SpringJoint> event);
  static bool OnDisabledRemoved(void* self, Zolt::ComponentRemoved<Zolt::Disabled> event);
  static bool OnDisabledAdded(void* self, Zolt::ComponentAdded<Zolt::Disabled> event);

  // --- Per-entity operations ---

  // Nothing without a Rigidbody. Otherwise the entity's trigger object or rigid body, from its
  // Transform, Rigidbody and Layer, starting with the velocities of the body the Rigidbody
  // still names (a clone's source's); `dirty` cleared. Without a Transform: a warning, and the
  // old reference is dropped (its own object deleted, another entity's left alone).
  void CreateEntityBody(u64 id);
  // Removes and deletes the entity's body (an empty reference: nothing).
  void DestroyEntityBody(u64 id);
  // The joint's owner := `id`, and it may warn again; nothing without a SpringJoint.
  void SetSpringJointOwner(u64 id);
  // For a `dirty` Rigidbody with a body: out of the dynamics world, back in with the Layer's
  // current group and mask when Is Active, its gravity = world gravity x Gravity Scale again;
  // `dirty` cleared.
  void ReAddDirtyBody(const Zolt::Entity& entity, Rigidbody& rigidbody);
  // An active body takes the Transform's pose (Center offset turned and scaled), woken.
  static void SyncTransformToBody(Transform& transform, Rigidbody& rigidbody);
  // The Transform takes an active body's pose: the body's centre minus the turned and scaled
  // Center offset; scale untouched; all four dirty bytes set.
  static void SyncBodyToTransform(Transform& transform, Rigidbody& rigidbody);
  // A body for every row of the bodies query, on this thread.
  void RebuildBodies();

private:
  PhysicsLink m_Link;                       // what it reads of the engine
  Core::Event::Subscriptions m_Handlers;    // the seven subscriptions, Init to Shutdown
};

// Deletes a body the Rigidbody still names after the dynamics world was cleared (one that was
// kept outside it) and empties the reference. Nothing for an empty reference.
void DestroyBody(Rigidbody& rigidbody);

}  // namespace Quor
