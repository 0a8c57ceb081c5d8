// The physics world: Bullet's objects, the bodies of entities, the step with its contact pairs,
// the contact events, ray casts and "Collision.ini".
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Event.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/UserFile.h"
#include "ecs/World.h"
#include "physics/BulletConvert.h"
#include "physics/PhysicsEvents.h"
#include "physics/SpringJoint.h"

using Core::Math::Vec3;
using Physics::EntityOf;
using Physics::FromBullet;
using Physics::ToBullet;

namespace {

// Bullet's fixed internal step: 1/60 s as a float.
constexpr btScalar kFixedSubStep = 1.0f / 60.0f;
// The most internal steps one Step runs.
constexpr int kMaxSubSteps = 10;

// The world that Current hands out. The constructor sets it as its last step and the destructor
// empties it, so the Rigidbody setters can reach the settings without holding a pointer to the
// world.
PhysicsWorld* g_Current = nullptr;

// Ghosts are the trigger objects. Step uses this to sort a touching pair into triggers or
// collisions.
bool IsGhost(const btCollisionObject* object) {
  return object->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Sorts the pairs and keeps each once.
void SortPairs(ContactPairSet& pairs) {
  // Equal pairs have to be neighbours for std::unique to drop them, so the sort comes first.
  // PublishKind relies on both results, the order and the single copies.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

}  // namespace

btCollisionShape* CreateCollisionShape(const Quor::Rigidbody& rigidbody) {
  switch (rigidbody.ColliderType) {
    case Quor::ColliderShape::None:
      return new btEmptyShape();
    case Quor::ColliderShape::Sphere:
      return new btSphereShape(rigidbody.Radius);
    case Quor::ColliderShape::Box:
      return new btBoxShape(ToBullet(rigidbody.Size));
    case Quor::ColliderShape::Capsule:
      return new btCapsuleShape(rigidbody.Radius, rigidbody.Height);
  }
  // Reached when the field holds a number that is no enumerator. Both creators test for this null
  // and then make no body.
  return nullptr;
}

PhysicsWorld::PhysicsWorld() {
  broadphase = std::make_unique<btDbvtBroadphase>(nullptr);
  btDefaultCollisionConstructionInfo info;
  // With both pools null, the configuration allocates its own, of the sizes set below.
  info.m_persistentManifoldPool = nullptr;
  info.m_collisionAlgorithmPool = nullptr;
  info.m_defaultMaxPersistentManifoldPoolSize = 4096;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
  info.m_customCollisionAlgorithmMaxElementSize = 0;
  info.m_useEpaPenetrationAlgorithm = 1;
  collisionConfiguration = std::make_unique<btDefaultCollisionConfiguration>(info);
  dispatcher = std::make_unique<btCollisionDispatcher>(collisionConfiguration.get());
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  // Bullet keeps plain pointers to these four objects and does not own them, so they are built
  // first and must outlive the dynamics world.
  dynamicsWorld = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                            collisionConfiguration.get());
  // Settings are read before SetGravity so that the file's gravity, not the default one, reaches
  // the dynamics world.
  LoadSettings();
  SetGravity(settings.Gravity);
  Clear();
  g_Current = this;
}

PhysicsWorld::~PhysicsWorld() {
  // Bullet's world does not delete the objects added to it, so they are deleted here while the
  // world and dispatcher still exist to remove them.
  Clear();
  SaveSettings();
  dynamicsWorld.reset();
  solver.reset();
  dispatcher.reset();
  collisionConfiguration.reset();
  broadphase.reset();
  // If a newer world has become the current one, destroying this one leaves that in place.
  if (g_Current == this) g_Current = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return g_Current; }

// Bullet also writes this gravity to the awake, non-static bodies already in the world, which
// replaces any gravity scaled by their Gravity Scale.
void PhysicsWorld::SetGravity(const Vec3& gravity) { dynamicsWorld->setGravity(ToBullet(gravity)); }

// The velocities are copied out before ReleaseBody, which may delete the object they come from. A
// ghost fails the upcast, so an old trigger yields the stored Velocity and AngularVelocity.
void PhysicsWorld::TakeOldBody(Quor::Rigidbody& rigidbody, u64 id, Vec3& linear, Vec3& angular) {
  linear = rigidbody.Velocity;
  angular = rigidbody.AngularVelocity;
  btCollisionObject* old = rigidbody.body;
  if (old == nullptr) return;
  if (const btRigidBody* rigid = btRigidBody::upcast(old)) {
    linear = FromBullet(rigid->getLinearVelocity());
    angular = FromBullet(rigid->getAngularVelocity());
  }
  ReleaseBody(rigidbody, id);
}

void PhysicsWorld::ReleaseBody(Quor::Rigidbody& rigidbody, u64 id) {
  btCollisionObject* old = rigidbody.body;
  if (old == nullptr) return;
  // A clone names its source's object: that one stays with its source.
  if (EntityOf(old) == id) RemoveBody(old);
  // RemoveBody empties the reference only through the entity world, so it is emptied here as well
  // for the case without one, and for a clone whose source keeps the object.
  rigidbody.body = nullptr;
}

// Bullet stores the group and mask when the object is added. A later change of layer or matrix
// reaches the object only once it is removed and added again.
void PhysicsWorld::AddToWorld(btCollisionObject* object, u8 layer) {
  const int group = Physics::CollisionMatrix::CollisionGroup(layer);
  const int mask = matrix.GetCollisionMask(layer);
  if (btRigidBody* rigid = btRigidBody::upcast(object)) {
    dynamicsWorld->addRigidBody(rigid, group, mask);
  } else {
    dynamicsWorld->addCollisionObject(object, group, mask);
  }
}

void PhysicsWorld::RemoveFromWorld(btCollisionObject* object) {
  // Bullet gives an object its broadphase handle on adding and clears it on removal, so a null
  // handle means the object is outside the world. This lets RemoveBody take inactive bodies too.
  if (object == nullptr || object->getBroadphaseHandle() == nullptr) return;
  if (btRigidBody* rigid = btRigidBody::upcast(object)) {
    dynamicsWorld->removeRigidBody(rigid);
  } else {
    dynamicsWorld->removeCollisionObject(object);
  }
}

// The object must already be out of the dynamics world, which would otherwise keep a dangling
// pointer. Bullet's body deletes neither its motion state nor its shape, so each is deleted here,
// before the object that leads to them.
void PhysicsWorld::DeleteObject(btCollisionObject* object) {
  if (object == nullptr) return;
  if (btRigidBody* rigid = btRigidBody::upcast(object)) delete rigid->getMotionState();
  delete object->getCollisionShape();
  delete object;
}

void PhysicsWorld::CreateRigidBody(Quor::Transform& transform, Quor::Rigidbody& rigidbody, u64 id, u8 layer) {
  Vec3 linear;
  Vec3 angular;
  TakeOldBody(rigidbody, id, linear, angular);
  btCollisionShape* shape = CreateCollisionShape(rigidbody);
  // By now the old body has been released and the reference is empty, so the entity is simply left
  // without a body.
  if (shape == nullptr) return;
  // Scaling comes before the inertia, which is computed from the shape: a half extent of 1 at
  // Scale 2 has to count as 2.
  shape->setLocalScaling(ToBullet(transform.Scale));
  const f32 mass = Physics::UsableMass(rigidbody.Mass);
  const btVector3 inertia = Physics::LocalInertia(shape, mass);
  // The body's constructor takes its starting pose from this motion state. DeleteObject frees it
  // later.
  auto* motionState = new btDefaultMotionState(Physics::BodyTransform(transform, rigidbody.Center));
  btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, shape, inertia);
  info.m_friction = rigidbody.Friction;
  info.m_restitution = rigidbody.Restitution;
  auto* body = new btRigidBody(info);
  body->setLinearVelocity(ToBullet(linear));
  body->setAngularVelocity(ToBullet(angular));
  body->setLinearFactor(Physics::FreezeFactor(rigidbody.FreezePosX, rigidbody.FreezePosY, rigidbody.FreezePosZ));
  body->setAngularFactor(Physics::FreezeFactor(rigidbody.FreezeRotX, rigidbody.FreezeRotY, rigidbody.FreezeRotZ));
  rigidbody.body = body;
  // Step, RaycastAll and RemoveBody find the entity through this id, so it is set before the
  // object can enter the world.
  Physics::SetEntityOf(body, id);
  if (rigidbody.IsActive) AddToWorld(body, layer);
  // Adding gives the body the world gravity: its own scale comes after.
  body->setGravity(ToBullet(settings.Gravity) * rigidbody.GravityScale);
}

void PhysicsWorld::CreateTriggerObject(Quor::Transform& transform, Quor::Rigidbody& rigidbody, u64 id, u8 layer) {
  Vec3 linear;
  Vec3 angular;
  // Called for the release of the old object; a ghost has no use for the two velocities.
  TakeOldBody(rigidbody, id, linear, angular);
  btCollisionShape* shape = CreateCollisionShape(rigidbody);
  if (shape == nullptr) return;
  shape->setLocalScaling(ToBullet(transform.Scale));
  auto* ghost = new btGhostObject();
  ghost->setCollisionShape(shape);
  ghost->setWorldTransform(Physics::BodyTransform(transform, rigidbody.Center));
  // The flag is or-ed in so that the flags the ghost already has stay set.
  ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  ghost->setFriction(rigidbody.Friction);
  ghost->setRestitution(rigidbody.Restitution);
  rigidbody.body = ghost;
  Physics::SetEntityOf(ghost, id);
  if (rigidbody.IsActive) AddToWorld(ghost, layer);
}

void PhysicsWorld::RemoveBody(btCollisionObject* object) {
  if (object == nullptr) return;
  RemoveFromWorld(object);
  if (world != nullptr) {
    Quor::Rigidbody* owner = Zolt::World::GetComponent<Quor::Rigidbody>(world, EntityOf(object));
    // The entity may by now name a different object, and that reference must survive. Only one
    // that names the object about to be deleted is emptied.
    if (owner != nullptr && owner->body == object) owner->body = nullptr;
  }
  DeleteObject(object);
}

void PhysicsWorld::Clear() {
  // Counted even when the world is empty: a dispatch under way compares this number to learn that
  // its pair sets were emptied.
  ++clears;
  btCollisionObjectArray& objects = dynamicsWorld->getCollisionObjectArray();
  // Each RemoveBody shortens this array, so walking from the end keeps the remaining indices
  // valid. Bodies kept outside the dynamics world are not in the array and are not deleted here.
  for (int i = objects.size() - 1; i >= 0; --i) RemoveBody(objects[i]);
  previousCollisions.clear();
  previousTriggers.clear();
  currentCollisions.clear();
  currentTriggers.clear();
}

void PhysicsWorld::Step(f32 dt) {
  // Swapping hands the last step's pairs to the previous sets without copying and reuses the older
  // vectors' memory for the new pairs.
  std::swap(currentCollisions, previousCollisions);
  std::swap(currentTriggers, previousTriggers);
  currentCollisions.clear();
  currentTriggers.clear();
  // Bullet carries leftover time to the next call: a dt of 0.02 s runs one internal step and keeps
  // about 0.0033 s. Time beyond ten internal steps is dropped, so a dt of 0.5 s advances only 10
  // of its 30 steps.
  dynamicsWorld->stepSimulation(dt, kMaxSubSteps, kFixedSubStep);
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
    // A manifold can outlive its contact points while the two bounding boxes still overlap, so its
    // existence alone does not mean touching.
    if (manifold->getNumContacts() <= 0) continue;
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    const bool ghostA = IsGhost(a);
    const bool ghostB = IsGhost(b);
    if (ghostA && ghostB) continue;
    const ContactPair pair = ContactPair::Of(EntityOf(a), EntityOf(b));
    (ghostA || ghostB ? currentTriggers : currentCollisions).push_back(pair);
  }
  SortPairs(currentCollisions);
  SortPairs(currentTriggers);
  Quor::SolveSpringJoints(world);
}

namespace {

// Publishes Enter for the pairs of `current` not in `previous`, Stay for every pair of `current`,
// Exit for the pairs of `previous` not in `current`, each in pair order. Both sets are walked by
// index and the walk stops as soon as a subscriber clears the world (`clears` changes).
template <typename Enter, typename Stay, typename Exit>
bool PublishKind(const ContactPairSet& current, const ContactPairSet& previous, const u64& clears) {
  // `clears` is a reference to the world's counter, so a Clear made by a subscriber shows up here.
  // Example: previous {(1,2), (2,3)} and current {(1,2), (1,4)} publish Enter (1,4), Stay (1,2)
  // and (1,4), then Exit (2,3).
  const u64 start = clears;
  std::size_t p = 0;
  for (std::size_t c = 0; c < current.size(); ++c) {
    // Copied, because a subscriber that clears the world empties the vector during the publish.
    const ContactPair pair = current[c];
    while (p < previous.size() && previous[p] < pair) ++p;
    if (p < previous.size() && previous[p] == pair) continue;
    Core::Event::Publish(Enter{pair.first, pair.second});
    if (clears != start) return false;
  }
  for (std::size_t c = 0; c < current.size(); ++c) {
    const ContactPair pair = current[c];
    Core::Event::Publish(Stay{pair.first, pair.second});
    if (clears != start) return false;
  }
  // The same merge with the roles exchanged: `c` only moves forward, as both sets are sorted.
  std::size_t c = 0;
  for (p = 0; p < previous.size(); ++p) {
    const ContactPair pair = previous[p];
    while (c < current.size() && current[c] < pair) ++c;
    if (c < current.size() && current[c] == pair) continue;
    Core::Event::Publish(Exit{pair.first, pair.second});
    if (clears != start) return false;
  }
  return true;
}

}  // namespace

void PhysicsWorld::DispatchContactEvents() {
  // After a Clear the trigger pairs are gone too, so the trigger events are skipped.
  if (!PublishKind<CollisionEnter, CollisionStay, CollisionExit>(currentCollisions, previousCollisions, clears)) {
    return;
  }
  PublishKind<TriggerEnter, TriggerStay, TriggerExit>(currentTriggers, previousTriggers, clears);
}

bool PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, std::vector<RaycastHit>& hits,
                              f32 maxDistance, bool includeTriggers) const {
  // Written as a negated comparison so that a NaN distance is refused as well. The result still
  // reports hits the caller passed in.
  if (!(maxDistance > 0.0f) || !Finite(origin) || !Finite(direction)) return !hits.empty();
  const btVector3 from = ToBullet(origin);
  const btVector3 to = from + ToBullet(direction) * maxDistance;
  // Finite inputs can still overflow in the product, and an infinite `maxDistance` gets past the
  // first test; both are stopped here.
  if (!Finite(FromBullet(to))) return !hits.empty();
  btCollisionWorld::AllHitsRayResultCallback result(from, to);
  // All bits are set, so the ray belongs to no particular layer: an object passes when its own
  // group and mask are not 0.
  result.m_collisionFilterGroup = -1;
  result.m_collisionFilterMask = -1;
  dynamicsWorld->rayTest(from, to, result);
  for (int i = 0; i < result.m_collisionObjects.size(); ++i) {
    const btCollisionObject* object = result.m_collisionObjects[i];
    if (!includeTriggers && btRigidBody::upcast(object) == nullptr) continue;
    // The fraction runs from 0 to 1 along the ray, so 0.2 of 50 gives 10. This is a world distance
    // only for a unit direction.
    const f32 distance = maxDistance * result.m_hitFractions[i];
    if (!(distance > 0.0f)) continue;
    hits.push_back(RaycastHit{distance, EntityOf(object)});
  }
  if (hits.empty()) return false;
  // Sorts the whole vector, including hits from earlier calls, so results of several rays merge
  // into one order.
  std::sort(hits.begin(), hits.end());
  return true;
}

void PhysicsWorld::LoadSettings() {
  Core::ReadUserFile(kCollisionSettingsFile, Core::FileKinds::Settings, [this](const rapidjson::Document& root) {
    Core::NoteUnknownKeys(root, {"Gravity", "CollisionMatrix"}, "the root object");
    if (const rapidjson::Value* gravity = Core::JsonArchive::FindMember(root, "Gravity")) {
      if (gravity->IsObject()) {
        Core::NoteUnknownKeys(*gravity, {"x", "y", "z"}, "\"Gravity\"");
        for (const char* axis : {"x", "y", "z"}) {
          const rapidjson::Value* v = Core::JsonArchive::FindMember(*gravity, axis);
          if (v == nullptr) continue;
          if (!v->IsNumber() || !std::isfinite(v->GetFloat())) {
            Core::NoteNotTaken("\"Gravity\" \"{0}\" is {1}, not a finite number; it is not read", axis,
                               Core::JsonKindName(*v));
            continue;
          }
          // The axis letter gives the index: 'x' is 0, 'y' is 1, 'z' is 2. An axis that is absent
          // or refused keeps the value it had.
          settings.Gravity[static_cast<std::size_t>(axis[0] - 'x')] = v->GetFloat();
        }
      } else {
        Core::NoteNotTaken("\"Gravity\" is {0}, not an object; it is not read", Core::JsonKindName(*gravity));
      }
    }
    matrix.Read(root);
  });
}

// The matrix writes its own key into the root object opened here, so both calls must stay between
// StartObject and EndObject.
bool PhysicsWorld::SaveSettings() {
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  writer.StartObject();
  writer.Key("Gravity");
  archive.WriteObject(settings.Gravity);
  matrix.Write(writer);
  writer.EndObject();
  // The settings files' save: a file that was not read whole is kept as a backup first.
  return archive.SaveToFile(kCollisionSettingsFile, Core::FileKinds::Settings);
}
