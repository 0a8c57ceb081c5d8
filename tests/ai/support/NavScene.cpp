// The navigation tests' scene.
#include "NavScene.h"

#include <string>

#include <unistd.h>

#include "ai/nav/NavReflection.h"
#include "core/Reflection.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "physics/PhysicsReflection.h"
#include "physics/Rigidbody.h"
#include "resources/AssetObj.h"
#include "scene/Hierarchy.h"
#include "scene/SceneReflection.h"
#include "scene/Transform.h"

namespace fs = std::filesystem;

namespace NavTest {

// Puts a world, a physics world, a physics system and a path finder together for each test, inside
// a temporary folder that becomes the working directory. SetUp builds each layer after the ones it
// points to, because the links hold raw pointers, and TearDown takes them down in the reverse
// order. The entity helpers then fill the world, Play sets the scene flags and publishes the start
// event, and Steps drives both systems by hand.
void NavScene::SetUp() {
  Core::RegisterCoreReflection();
  Quor::RegisterSceneReflection();
  Quor::RegisterPhysicsReflection();
  Quor::AI::RegisterNavReflection();
  previous = fs::current_path();
  // The process id and the test name keep test processes that run at once out of each other's
  // folders; a folder left by an earlier run with the same name is cleared first.
  root = fs::temp_directory_path() / ("quor_nav_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(root);
  fs::create_directories(root / "Assets/Config");
  fs::current_path(root);
  context = std::make_unique<Zolt::EcsContext>();
  context->registry.RegisterComponentTypes();
  world = context->ActiveWorld();
  physics = std::make_unique<PhysicsWorld>();
  physics->SetWorld(world);
  // The check captures the world pointer by value, so it is good only while context lives;
  // TearDown takes it out before it resets context.
  Zolt::World* w = world;
  AssetObj::SetEntityExistsCheck([w](u64 id) { return w->entityManager.EntityExists(id); });
  Quor::PhysicsLink physicsLink;
  physicsLink.world = world;
  physicsLink.physicsWorld = physics.get();
  physicsLink.clock.sceneManager = &scenes;
  // The link gets the addresses of fixture members, which therefore have to outlive the system.
  physicsLink.clock.fixedDeltaTime = &fixedStep;
  physicsSystem = std::make_unique<Quor::PhysicsSystem>(physicsLink);
  physicsSystem->Init();
  Quor::PathFinderLink link;
  link.world = world;
  link.spatialTree = &tree;
  link.sceneManager = &scenes;
  pathFinder = std::make_unique<Quor::AIPathFinder>(link);
  pathFinder->Init();
}

void NavScene::TearDown() {
  pathFinder->Shutdown();
  physicsSystem->Shutdown();
  AssetObj::SetEntityExistsCheck(nullptr);
  pathFinder.reset();
  physicsSystem.reset();
  physics.reset();
  context.reset();
  // The working directory is moved out of the folder before the folder is removed, and the
  // error_code overload reports a failed removal instead of throwing.
  fs::current_path(previous);
  std::error_code error;
  fs::remove_all(root, error);
}

u64 NavScene::Entity(const Vec3& position) {
  const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(Zolt::World::AddComponent<Quor::Transform>(world, id));
  Get<Quor::Transform>(id)->SetPosition(position);
  return id;
}

u64 NavScene::Waypoints(const std::vector<Vec3>& points) {
  const u64 parent = Entity({0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(Zolt::World::AddComponent<Quor::AIWaypoints>(world, parent));
  // Each new child goes first in the list: add them last to first so the list runs in order.
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    const u64 child = Entity(*it);
    EXPECT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
  }
  Get<Quor::AIWaypoints>(parent)->Generate = true;
  return parent;
}

u64 NavScene::GridEntity() {
  const u64 id = Entity({0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(Zolt::World::AddComponent<Quor::AIGrid>(world, id));
  return id;
}

u64 NavScene::Agent(const Vec3& position, u64 target) {
  const u64 id = Entity(position);
  EXPECT_TRUE(Zolt::World::AddComponent<Quor::Rigidbody>(world, id));
  Quor::Rigidbody* rb = Get<Quor::Rigidbody>(id);
  rb->ColliderType = Quor::ColliderShape::Sphere;
  rb->GravityScale = 0.0f;
  EXPECT_TRUE(Zolt::World::AddComponent<Quor::AIAgent>(world, id));
  Get<Quor::AIAgent>(id)->PathFinding.guid = target;
  return id;
}

void NavScene::Obstacle(const Vec3& centre, const Vec3& halfExtents) {
  // Each box takes the next number from 9000 up, so two boxes in one test do not share an id.
  tree.Insert(tree.GUIDToInternal(nextObstacle++), Quor::AABB{centre, halfExtents});
}

void NavScene::Play() {
  scenes.playing = true;
  scenes.paused = false;
  Core::Event::Publish(PlayInit{});
}

void NavScene::Steps(int steps) {
  for (int i = 0; i < steps; ++i) {
    physicsSystem->Update();
    pathFinder->Update();
  }
}

Vec3 NavScene::VelocityOf(u64 id) { return Get<Quor::Rigidbody>(id)->GetVelocity(); }

}  // namespace NavTest
