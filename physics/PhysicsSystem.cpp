// The physics system: the fixed step over the physics world and the bodies that follow the
// entity world's events.
#include "physics/PhysicsSystem.h"

#include "core/Log.h"
#include "ecs/World.h"
#include "physics/BulletConvert.h"
#include "physics/PhysicsWorld.h"

namespace Quor {

using Core::Math::Vec3;

PhysicsSystem::PhysicsSystem(PhysicsLink link) : m_Link(link) {}

void PhysicsSystem::Init() {
  // Handlers already present mean Init has run. Adding them twice would run each one twice per
  // event; after Shutdown the list is empty and Init subscribes again.
  if (!m_Handlers.Empty()) return;
  m_Handlers.Add<PlayInit>(&OnPlayInit, this);
  m_Handlers.Add<StopInit>(&OnStopInit, this);
  m_Handlers.Add<Zolt::EntityCreated>(&OnEntityCreated, this);
  m_Handlers.Add<Zolt::EntityDestroyed>(&OnEntityDestroyed, this);
  m_Handlers.Add<Zolt::ComponentAdded<SpringJoint>>(&SetSpringJointOwner, this);
  m_Handlers.Add<Zolt::ComponentRemoved<Zolt::Disabled>>(&OnDisabledRemoved, this);
  m_Handlers.Add<Zolt::ComponentAdded<Zolt::Disabled>>(&OnDisabledAdded, this);
}

void PhysicsSystem::Shutdown() {
  // The handlers go first, so no event can make a new body while the old ones are deleted.
  m_Handlers.Clear();
  // Closing during play: the bodies go as at stop, those outside the dynamics world too.
  OnStopInit(this, StopInit{});
}

// The order is fixed: pending re-adds, transforms into bodies, the step, bodies back into
// transforms, then the contact events. Handlers of those events therefore see transforms that
// already match the step. The passes marked parallel touch only the entity's own transform and
// body.
void PhysicsSystem::Update() {
  // Paused (edit mode too) and no single step asked for: nothing moves, nothing is published.
  if (!m_Link.clock.SimulationRuns()) return;
  Zolt::World* world = m_Link.world;
  PhysicsWorld* physics = m_Link.physicsWorld;
  if (world == nullptr || physics == nullptr) return;
  BodiesQuery* bodies = world->entityManager.GetQuery<BodiesQuery>();
  if (bodies == nullptr) return;

  // The re-adds change the dynamics world: on this thread.
  bodies->ForEach([this](const Zolt::Entity& entity, Transform&, Rigidbody& rigidbody) {
    ReAddDirtyBody(entity, rigidbody);
  });
  bodies->ParallelForEach(
      [](const Zolt::Entity&, Transform& transform, Rigidbody& rigidbody) {
        SyncTransformToBody(transform, rigidbody);
      },
      kPassOptions);
  // The engine already runs fewer fixed steps at a lower time scale: one plain step each.
  physics->Step(m_Link.clock.FixedStep());
  bodies->ParallelForEach(
      [](const Zolt::Entity&, Transform& transform, Rigidbody& rigidbody) {
        SyncBodyToTransform(transform, rigidbody);
      },
      kPassOptions);
  physics->DispatchContactEvents();
}

// Gravity is set before the bodies are made, because a rigid body takes the world's gravity when
// it is added. Clear comes before RebuildBodies so that the new bodies do not join those of an
// earlier run.
bool PhysicsSystem::OnPlayInit(void* self, PlayInit) {
  auto* system = static_cast<PhysicsSystem*>(self);
  Zolt::World* world = system->m_Link.world;
  PhysicsWorld* physics = system->m_Link.physicsWorld;
  if (world == nullptr || physics == nullptr) return false;
  physics->SetGravity(physics->settings.Gravity);
  physics->Clear();
  system->RebuildBodies();
  if (JointOwnersQuery* joints = world->entityManager.GetQuery<JointOwnersQuery>()) {
    // Each call writes only its own joint, so this pass can run in parallel.
    joints->ParallelForEach(
        [](const Zolt::Entity& entity, SpringJoint& joint) {
          joint.owner = entity.id;
          joint.warned = false;
        },
        kPassOptions);
  }
  return false;
}

// Clear must come before the pass below: DestroyBody deletes an object without taking it out of
// the dynamics world, so only objects already outside it may reach that pass. Shutdown calls this
// directly as well.
bool PhysicsSystem::OnStopInit(void* self, StopInit) {
  auto* system = static_cast<PhysicsSystem*>(self);
  Zolt::World* world = system->m_Link.world;
  PhysicsWorld* physics = system->m_Link.physicsWorld;
  if (world == nullptr || physics == nullptr) return false;
  physics->Clear();
  // What is left is outside the dynamics world (inactive): each deleted once, here.
  if (RigidbodiesQuery* rigidbodies = world->entityManager.GetQuery<RigidbodiesQuery>()) {
    rigidbodies->ParallelForEach([](Rigidbody& rigidbody) { DestroyBody(rigidbody); }, kPassOptions);
  }
  return false;
}

bool PhysicsSystem::OnEntityCreated(void* self, Zolt::EntityCreated event) {
  static_cast<PhysicsSystem*>(self)->CreateEntityBody(event.entity);
  return false;
}

bool PhysicsSystem::OnEntityDestroyed(void* self, Zolt::EntityDestroyed event) {
  static_cast<PhysicsSystem*>(self)->DestroyEntityBody(event.entity);
  return false;
}

bool PhysicsSystem::SetSpringJointOwner(void* self, Zolt::ComponentAdded<SpringJoint> event) {
  static_cast<PhysicsSystem*>(self)->SetSpringJointOwner(event.entity);
  return false;
}

bool PhysicsSystem::OnDisabledRemoved(void* self, Zolt::ComponentRemoved<Zolt::Disabled> event) {
  static_cast<PhysicsSystem*>(self)->CreateEntityBody(event.entity);
  return false;
}

bool PhysicsSystem::OnDisabledAdded(void* self, Zolt::ComponentAdded<Zolt::Disabled> event) {
  static_cast<PhysicsSystem*>(self)->DestroyEntityBody(event.entity);
  return false;
}

// Runs when an entity is created and when its Disabled component is removed. An entity without a
// Rigidbody is passed over silently; one without a Transform has no place for a body, so it gets a
// warning.
void PhysicsSystem::CreateEntityBody(u64 id) {
  Zolt::World* world = m_Link.world;
  PhysicsWorld* physics = m_Link.physicsWorld;
  if (world == nullptr || physics == nullptr) return;
  if (!Zolt::World::HasComponent<Rigidbody>(world, id)) return;
  Rigidbody* rigidbody = Zolt::World::GetComponent<Rigidbody>(world, id);
  const Zolt::Entity* entity = Zolt::World::GetComponent<Zolt::Entity>(world, id);
  Transform* transform =
      Zolt::World::HasComponent<Transform>(world, id) ? Zolt::World::GetComponent<Transform>(world, id) : nullptr;
  if (rigidbody == nullptr || entity == nullptr) return;
  if (transform == nullptr) {
    // A clone still names its source's object: forget it here, whatever happens next.
    physics->ReleaseBody(*rigidbody, id);
    Core::Log::App()->warn("Entity {0} has a Rigidbody but no Transform; it gets no body", id);
    return;
  }
  if (rigidbody->IsTrigger) {
    physics->CreateTriggerObject(*transform, *rigidbody, id, entity->Layer);
  } else {
    physics->CreateRigidBody(*transform, *rigidbody, id, entity->Layer);
  }
  // The object was just made with the entity's current layer, so a re-add asked for earlier is no
  // longer needed.
  rigidbody->dirty = false;
}

// Runs when an entity is destroyed or gets a Disabled component. The Rigidbody component itself
// stays, so CreateEntityBody can give it a new body when Disabled is removed.
void PhysicsSystem::DestroyEntityBody(u64 id) {
  Zolt::World* world = m_Link.world;
  PhysicsWorld* physics = m_Link.physicsWorld;
  if (world == nullptr || physics == nullptr) return;
  if (!Zolt::World::HasComponent<Rigidbody>(world, id)) return;
  // Another entity's object (a clone's source's) is only forgotten, never deleted through this one.
  if (Rigidbody* rigidbody = Zolt::World::GetComponent<Rigidbody>(world, id)) physics->ReleaseBody(*rigidbody, id);
}

void PhysicsSystem::SetSpringJointOwner(u64 id) {
  Zolt::World* world = m_Link.world;
  if (world == nullptr || !Zolt::World::HasComponent<SpringJoint>(world, id)) return;
  if (SpringJoint* joint = Zolt::World::GetComponent<SpringJoint>(world, id)) {
    joint->owner = id;
    joint->warned = false;
  }
}

// Bullet takes the filter group and mask when an object is added, so a changed layer or matrix has
// effect only after a removal and a new add. An inactive body is removed and stays out. Without a
// body the method returns early and the flag stays set.
void PhysicsSystem::ReAddDirtyBody(const Zolt::Entity& entity, Rigidbody& rigidbody) {
  if (!rigidbody.dirty || rigidbody.body == nullptr) return;
  PhysicsWorld* physics = m_Link.physicsWorld;
  if (physics == nullptr) return;
  physics->RemoveFromWorld(rigidbody.body);
  if (rigidbody.IsActive) {
    physics->AddToWorld(rigidbody.body, entity.Layer);
    // Adding gives a rigid body the plain world gravity: its own scale comes back after.
    if (btRigidBody* rigid = rigidbody.RigidBody()) {
      // With world gravity (0, -9.81, 0) and a GravityScale of 0.5 the body falls with (0, -4.905,
      // 0). Without this line each re-add would reset the scale to 1.
      rigid->setGravity(Physics::ToBullet(physics->settings.Gravity) * rigidbody.GravityScale);
    }
  }
  rigidbody.dirty = false;
}

// Runs before each step for each active body, so changes made to a Transform since the last step
// reach Bullet. BodyTransform adds the turned and scaled Center, which SyncBodyToTransform takes
// off again.
void PhysicsSystem::SyncTransformToBody(Transform& transform, Rigidbody& rigidbody) {
  if (!rigidbody.IsActive || rigidbody.body == nullptr) return;
  rigidbody.body->setWorldTransform(Physics::BodyTransform(transform, rigidbody.Center));
  // Bullet does not move a sleeping body, so one whose transform was changed has to be woken.
  rigidbody.body->activate();
}

void PhysicsSystem::SyncBodyToTransform(Transform& transform, Rigidbody& rigidbody) {
  if (!rigidbody.IsActive || rigidbody.body == nullptr) return;
  transform.SetFromPhysicsTransform(rigidbody.body->getWorldTransform());
  const Vec3 offset = Core::Math::TransformDirection(transform.GetWorldMatrix(), rigidbody.Center);
  // The body sits at the collider's centre, not at the entity's position. With Center (0, 1, 0),
  // no rotation and scale 1, an entity at height 5 has its body at 6; if the step moves the body
  // to 5.9, the entity goes to 4.9. Without the subtraction it would climb by the offset at each
  // step.
  transform.Position -= offset;
  transform.LocalPosition = transform.InverseTransformPoint(transform.Position);
  transform.MarkAllDirty();
}

// Used at play start, after Clear. The pass is not parallel because creating objects changes the
// shared dynamics world.
void PhysicsSystem::RebuildBodies() {
  Zolt::World* world = m_Link.world;
  PhysicsWorld* physics = m_Link.physicsWorld;
  if (world == nullptr || physics == nullptr) return;
  BodiesQuery* bodies = world->entityManager.GetQuery<BodiesQuery>();
  if (bodies == nullptr) return;
  bodies->ForEach([physics](const Zolt::Entity& entity, Transform& transform, Rigidbody& rigidbody) {
    if (rigidbody.IsTrigger) {
      physics->CreateTriggerObject(transform, rigidbody, entity.id, entity.Layer);
    } else {
      physics->CreateRigidBody(transform, rigidbody, entity.id, entity.Layer);
    }
    rigidbody.dirty = false;
  });
}

// Deletes without asking which entity the object belongs to, unlike ReleaseBody. The pointer is
// set to null afterwards, so a second call does nothing.
void DestroyBody(Rigidbody& rigidbody) {
  if (rigidbody.body == nullptr) return;
  PhysicsWorld::DeleteObject(rigidbody.body);
  rigidbody.body = nullptr;
}

}  // namespace Quor
