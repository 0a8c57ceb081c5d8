// The physics tests' scene: project folder, world, physics world, entities and event recorder.
#include "PhysicsScene.h"

#include <unistd.h>

#include "core/Event.h"
#include "core/Reflection.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "physics/Bullet.h"
#include "physics/BulletConvert.h"
#include "physics/PhysicsEvents.h"
#include "physics/PhysicsReflection.h"
#include "scene/SceneReflection.h"

namespace fs = std::filesystem;

namespace PhysicsTest {

// Sets up and takes down all that a physics test needs, and gives tests short helpers for making,
// moving and stepping bodies. SetUp builds in order of dependence: the folder, the ECS context
// with its world, then the physics world over it; TearDown releases them in reverse. Entity fills
// in the components, Make turns them into a Bullet object, and Body does both. SystemScene puts a
// physics system on top, driven by published play events and Update calls, while ContactRecorder
// turns contact events into lines of text.
ProjectFolder::ProjectFolder() {
  previous = fs::current_path();
  // The process id and test name keep tests running at the same time out of each other's folders.
  // The name comes from the running test, so a ProjectFolder can only be made inside one.
  root = fs::temp_directory_path() / ("quor_physics_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // A run that died early may have left a folder under the same name.
  fs::remove_all(root);
  fs::create_directories(root / "Assets/Config");
  fs::current_path(root);
}

ProjectFolder::~ProjectFolder() {
  // The working folder is restored first, so that the process is not standing in the folder it
  // deletes.
  fs::current_path(previous);
  std::error_code error;
  // The overload with an error code does not throw on a failed delete, which matters in a
  // destructor.
  fs::remove_all(root, error);
}

namespace {

template <typename E>
bool Record(void* context, E event) {
  // Built once for each event type. The last return takes whatever the tests above it did not
  // match, so a seventh event type would be recorded as "TriggerExit" unless it gets its own line.
  static const char* const name = [] {
    if constexpr (std::is_same_v<E, CollisionEnter>) return "CollisionEnter";
    if constexpr (std::is_same_v<E, CollisionStay>) return "CollisionStay";
    if constexpr (std::is_same_v<E, CollisionExit>) return "CollisionExit";
    if constexpr (std::is_same_v<E, TriggerEnter>) return "TriggerEnter";
    if constexpr (std::is_same_v<E, TriggerStay>) return "TriggerStay";
    return "TriggerExit";
  }();
  static_cast<ContactRecorder*>(context)->lines.push_back(std::string(name) + " " + std::to_string(event.entityA) +
                                                          " " + std::to_string(event.entityB));
  return false;
}

// Both directions pass the same pair of function and recorder for each event type, so that the
// unsubscribe names exactly what was subscribed.
template <typename... E>
void SubscribeAll(ContactRecorder* recorder, bool subscribe) {
  if (subscribe) {
    (Core::Event::Subscribe<E>(&Record<E>, recorder), ...);
  } else {
    (Core::Event::Unsubscribe<E>(&Record<E>, recorder), ...);
  }
}

}  // namespace

ContactRecorder::ContactRecorder() {
  SubscribeAll<CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerStay, TriggerExit>(this, true);
}

// The event system holds this object's address, so the subscriptions have to end before its memory
// goes.
ContactRecorder::~ContactRecorder() {
  SubscribeAll<CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerStay, TriggerExit>(this, false);
}

std::vector<std::string> ContactRecorder::Take() {
  std::vector<std::string> taken;
  // The swap hands over the lines and leaves the recorder empty, so each call returns only what
  // came since the last one.
  taken.swap(lines);
  return taken;
}

void PhysicsScene::SetUp() {
  Core::RegisterCoreReflection();
  Quor::RegisterSceneReflection();
  Quor::RegisterPhysicsReflection();
  // Must come before the physics world, which looks for its config file relative to the working
  // folder.
  folder = std::make_unique<ProjectFolder>();
  context = std::make_unique<Zolt::EcsContext>();
  context->registry.RegisterComponentTypes();
  world = context->ActiveWorld();
  physics = std::make_unique<PhysicsWorld>();
  physics->SetWorld(world);
}

void PhysicsScene::TearDown() {
  // The bodies kept outside the dynamics world are the tests' to delete, as stop does.
  physics->Clear();
  using Rigidbodies = Zolt::Query<Zolt::Components<Quor::Rigidbody>, Zolt::Tags<>, Zolt::NoExclusions>;
  // Runs while the world still exists, because it walks the Rigidbody components to reach their
  // bodies.
  if (Rigidbodies* all = world->entityManager.GetQuery<Rigidbodies>()) all->ForEach(&Quor::DestroyBody);
  physics.reset();
  context.reset();
  folder.reset();
}

u64 PhysicsScene::Entity(const BodySpec& spec) {
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  // An id of 0 stands for no entity, which the next check reports.
  const u64 id = base != nullptr ? base->CreateEntity(0) : 0;
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(Zolt::World::AddComponent<Quor::Transform>(world, id));
  EXPECT_TRUE(Zolt::World::AddComponent<Quor::Rigidbody>(world, id));
  Zolt::World::GetComponent<Zolt::Entity>(world, id)->Layer = spec.layer;
  TransformOf(id)->SetPosition(spec.position);
  Quor::Rigidbody* rb = RigidbodyOf(id);
  // The fields are written directly and not through the setters, so nothing is corrected, warned
  // about or flagged on the way.
  rb->ColliderType = spec.shape;
  rb->Size = spec.size;
  rb->Radius = spec.radius;
  rb->Mass = spec.mass;
  rb->IsTrigger = spec.trigger;
  rb->IsActive = spec.active;
  return id;
}

u64 PhysicsScene::Body(const BodySpec& spec) {
  const u64 id = Entity(spec);
  Make(id);
  return id;
}

// Reads the components as they are now, so a test can call Entity, change the scale, centre or
// layer, and then call this.
void PhysicsScene::Make(u64 id) {
  Quor::Rigidbody* rb = RigidbodyOf(id);
  const u8 layer = Zolt::World::GetComponent<Zolt::Entity>(world, id)->Layer;
  if (rb->IsTrigger) {
    physics->CreateTriggerObject(*TransformOf(id), *rb, id, layer);
  } else {
    physics->CreateRigidBody(*TransformOf(id), *rb, id, layer);
  }
}

Quor::Rigidbody* PhysicsScene::RigidbodyOf(u64 id) { return Zolt::World::GetComponent<Quor::Rigidbody>(world, id); }

Quor::Transform* PhysicsScene::TransformOf(u64 id) { return Zolt::World::GetComponent<Quor::Transform>(world, id); }

btRigidBody* PhysicsScene::RigidOf(u64 id) {
  const Quor::Rigidbody* rb = RigidbodyOf(id);
  return rb != nullptr ? rb->RigidBody() : nullptr;
}

// The entity must have a body, as the pointer is used unchecked.
void PhysicsScene::Teleport(u64 id, const Vec3& position) {
  btCollisionObject* object = RigidbodyOf(id)->body;
  btTransform t = object->getWorldTransform();
  t.setOrigin(Physics::ToBullet(position));
  object->setWorldTransform(t);
  // Setting a transform does not wake a sleeping object in Bullet, so it is woken here to take
  // part in the next step.
  object->activate();
}

Vec3 PhysicsScene::BodyOrigin(u64 id) {
  return Physics::FromBullet(RigidbodyOf(id)->body->getWorldTransform().getOrigin());
}

void PhysicsScene::Steps(int steps) {
  for (int i = 0; i < steps; ++i) {
    physics->Step(1.0f / 60.0f);
    // Dispatching after each step keeps the events of one step apart from those of the next.
    physics->DispatchContactEvents();
  }
}

void SystemScene::SetUp() {
  PhysicsScene::SetUp();
  scenes.paused = false;
  Quor::PhysicsLink link;
  link.world = world;
  link.physicsWorld = physics.get();
  link.clock.sceneManager = &scenes;
  // The clock gets the address of the fixture's own field, so the fixture has to outlive the
  // system.
  link.clock.fixedDeltaTime = &fixedStep;
  system = std::make_unique<Quor::PhysicsSystem>(link);
  system->Init();
}

void SystemScene::TearDown() {
  // The system goes first, since it points to the world and physics world that the base class then
  // destroys.
  system->Shutdown();
  system.reset();
  PhysicsScene::TearDown();
}

void SystemScene::Play() { Core::Event::Publish(PlayInit{}); }

void SystemScene::Stop() { Core::Event::Publish(StopInit{}); }

void SystemScene::Updates(int steps) {
  for (int i = 0; i < steps; ++i) system->Update();
}

bool SystemScene::InWorld(u64 id) {
  const Quor::Rigidbody* rb = RigidbodyOf(id);
  // The handle is null for an object that exists but has not been added to a world, or has been
  // removed from it.
  return rb != nullptr && rb->body != nullptr && rb->body->getBroadphaseHandle() != nullptr;
}

}  // namespace PhysicsTest
