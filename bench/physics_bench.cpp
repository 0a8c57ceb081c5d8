// The physics world against raw Bullet on the same bodies: 1,764 (21 x 4 x 21) boxes, spheres
// and capsules dropped on a static box for 500 steps of 1/60 s, and 10,000 all-hits rays cast
// down through the stacks.
//
// "Raw" rows build the bodies straight with Bullet (the same shapes, masses, frictions, filter
// groups and world configuration) and call stepSimulation(dt, 10, 1/60) or rayTest with Bullet's
// all-hits callback. "World" rows make the same bodies for entities through PhysicsWorld and call
// Step + DispatchContactEvents, or RaycastAll (which adds the trigger filter, the distances and
// the sort). Both sides run in turn in one loop and are timed in this thread's CPU time, so a
// busy machine slows both alike: each row's time is the world's per step or per ray, with the
// counters raw_us, world_us and their ratio. Setup and teardown are not counted.
//
// "System" rows run the same scene as entities under PhysicsSystem::Update (re-add pass, both
// transform syncs, Step, contact events) against raw Bullet whose bodies are kept awake (the
// syncs wake every body each step), with one more raw row with sleeping on. "Syncs" rows time
// both transform syncs over 10,000 bodies (one archetype, then spread over eight), in ns per
// body, against a plain loop over (Transform, Rigidbody) pairs doing the same per-row work. No
// worker is started: the passes' jobs run on this thread, so all rows are one thread's time.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/Event.h"
#include "core/Log.h"
#include "core/Reflection.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "physics/Bullet.h"
#include "physics/BulletConvert.h"
#include "physics/PhysicsReflection.h"
#include "physics/PhysicsSystem.h"
#include "physics/PhysicsWorld.h"
#include "physics/Rigidbody.h"
#include "scene/PlayEvents.h"
#include "scene/SceneManager.h"
#include "scene/SceneReflection.h"
#include "scene/Transform.h"

namespace {

using Core::Math::Vec3;
using Quor::ColliderShape;

constexpr int kSide = 21;
constexpr int kLayers = 4;
constexpr int kSteps = 500;
constexpr int kRays = 10000;
constexpr f32 kDt = 1.0f / 60.0f;
constexpr f32 kSpacing = 1.5f;

// One body of the scene.
struct Spec {
  Vec3 position;
  ColliderShape shape = ColliderShape::Box;
  f32 mass = 1.0f;
  Vec3 size{0.5f, 0.5f, 0.5f};
  f32 radius = 0.5f;
  f32 height = 0.8f;
};

// The floor, then the 1,764 falling bodies.
std::vector<Spec> Scene() {
  std::vector<Spec> specs;
  specs.push_back(Spec{{0.0f, -0.5f, 0.0f}, ColliderShape::Box, 0.0f, {20.0f, 0.5f, 20.0f}});
  int n = 0;
  for (int y = 0; y < kLayers; ++y) {
    for (int x = 0; x < kSide; ++x) {
      for (int z = 0; z < kSide; ++z, ++n) {
        Spec s;
        s.position = {(x - kSide / 2) * kSpacing, 2.0f + 2.5f * y, (z - kSide / 2) * kSpacing};
        s.shape = static_cast<ColliderShape>(1 + n % 3);
        s.radius = s.shape == ColliderShape::Capsule ? 0.4f : 0.5f;
        specs.push_back(s);
      }
    }
  }
  return specs;
}

// Runs in a temporary folder so the physics world's settings file stays out of the build tree.
void EnterScratchFolder() {
  static const bool once = [] {
    Core::Log::SetEnabled(false);
    Core::RegisterCoreReflection();
    Quor::RegisterSceneReflection();
    Quor::RegisterPhysicsReflection();
    const auto root = std::filesystem::temp_directory_path() / ("quor_physics_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Assets/Config");
    std::filesystem::current_path(root);
    return true;
  }();
  (void)once;
}

// Bullet alone, configured like PhysicsWorld; `awake` keeps every body from sleeping.
struct RawWorld {
  explicit RawWorld(bool awake = false) {
    broadphase = std::make_unique<btDbvtBroadphase>();
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    for (const Spec& s : Scene()) {
      btCollisionShape* shape = nullptr;
      if (s.shape == ColliderShape::Sphere) shape = new btSphereShape(s.radius);
      if (s.shape == ColliderShape::Box) shape = new btBoxShape(Physics::ToBullet(s.size));
      if (s.shape == ColliderShape::Capsule) shape = new btCapsuleShape(s.radius, s.height);
      btVector3 inertia(0, 0, 0);
      if (s.mass != 0.0f) shape->calculateLocalInertia(s.mass, inertia);
      btTransform t;
      t.setIdentity();
      t.setOrigin(Physics::ToBullet(s.position));
      btRigidBody::btRigidBodyConstructionInfo info(s.mass, new btDefaultMotionState(t), shape, inertia);
      info.m_friction = 0.5f;
      info.m_restitution = 0.1f;
      auto* body = new btRigidBody(info);
      if (awake) body->setActivationState(DISABLE_DEACTIVATION);
      world->addRigidBody(body, 1, 0xFFFF);
    }
  }
  ~RawWorld() {
    for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i) {
      btCollisionObject* o = world->getCollisionObjectArray()[i];
      world->removeCollisionObject(o);
      PhysicsWorld::DeleteObject(o);
    }
  }
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
};

// The same bodies as entities with a Transform and a Rigidbody, made by PhysicsWorld, or (with
// `system`) left to a physics system that builds them at play start.
struct EngineScene {
  explicit EngineScene(bool withSystem = false) {
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    world = context->ActiveWorld();
    physics = std::make_unique<PhysicsWorld>();
    physics->SetWorld(world);
    for (const Spec& s : Scene()) {
      const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
      Zolt::World::AddComponent<Quor::Transform>(world, id);
      Zolt::World::AddComponent<Quor::Rigidbody>(world, id);
      Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(world, id);
      t->SetPosition(s.position);
      Quor::Rigidbody* rb = Zolt::World::GetComponent<Quor::Rigidbody>(world, id);
      rb->ColliderType = s.shape;
      rb->Mass = s.mass;
      rb->Size = s.size;
      rb->Radius = s.radius;
      rb->Height = s.height;
      if (!withSystem) physics->CreateRigidBody(*t, *rb, id, 0);
      ids.push_back(id);
    }
    if (withSystem) {
      scenes.paused = false;
      Quor::PhysicsLink link;
      link.world = world;
      link.physicsWorld = physics.get();
      link.clock.sceneManager = &scenes;
      link.clock.fixedDeltaTime = &fixedStep;
      system = std::make_unique<Quor::PhysicsSystem>(link);
      system->Init();
      Core::Event::Publish(PlayInit{});
    }
  }
  ~EngineScene() {
    if (system != nullptr) system->Shutdown();
    system.reset();
    physics.reset();
    context.reset();
  }
  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  std::unique_ptr<PhysicsWorld> physics;
  SceneManager scenes;
  f32 fixedStep = kDt;
  std::unique_ptr<Quor::PhysicsSystem> system;
  std::vector<u64> ids;
};

// This thread's CPU seconds: the machine is shared, so wall time would count other programs.
f64 ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<f64>(t.tv_sec) + static_cast<f64>(t.tv_nsec) * 1e-9;
}

// Both worlds built side by side and stepped in turn, so that both sides see the same machine:
// the row's time is the world's per step, the counters give both and their ratio.
void Step(benchmark::State& state) {
  EnterScratchFolder();
  for (auto _ : state) {
    RawWorld raw;
    EngineScene scene;
    f64 rawSeconds = 0.0;
    f64 worldSeconds = 0.0;
    for (int i = 0; i < kSteps; ++i) {
      f64 t0 = ThreadSeconds();
      raw.world->stepSimulation(kDt, 10, 1.0f / 60.0f);
      f64 t1 = ThreadSeconds();
      scene.physics->Step(kDt);
      scene.physics->DispatchContactEvents();
      f64 t2 = ThreadSeconds();
      rawSeconds += t1 - t0;
      worldSeconds += t2 - t1;
    }
    state.SetIterationTime(worldSeconds / kSteps);
    state.counters["raw_us"] = rawSeconds / kSteps * 1e6;
    state.counters["world_us"] = worldSeconds / kSteps * 1e6;
    state.counters["ratio"] = worldSeconds / rawSeconds;
    state.counters["pairs"] = static_cast<f64>(scene.physics->currentCollisions.size());
  }
}

// The scene under the physics system against raw Bullet with its bodies awake and, in the same
// loop, raw Bullet with sleeping on.
void SystemStep(benchmark::State& state) {
  EnterScratchFolder();
  for (auto _ : state) {
    RawWorld awake(true);
    RawWorld sleeping(false);
    EngineScene scene(true);
    f64 awakeSeconds = 0.0;
    f64 sleepingSeconds = 0.0;
    f64 systemSeconds = 0.0;
    for (int i = 0; i < kSteps; ++i) {
      f64 t0 = ThreadSeconds();
      awake.world->stepSimulation(kDt, 10, 1.0f / 60.0f);
      f64 t1 = ThreadSeconds();
      sleeping.world->stepSimulation(kDt, 10, 1.0f / 60.0f);
      f64 t2 = ThreadSeconds();
      scene.system->Update();
      f64 t3 = ThreadSeconds();
      awakeSeconds += t1 - t0;
      sleepingSeconds += t2 - t1;
      systemSeconds += t3 - t2;
    }
    state.SetIterationTime(systemSeconds / kSteps);
    state.counters["raw_awake_us"] = awakeSeconds / kSteps * 1e6;
    state.counters["raw_sleeping_us"] = sleepingSeconds / kSteps * 1e6;
    state.counters["system_us"] = systemSeconds / kSteps * 1e6;
    state.counters["ratio"] = systemSeconds / awakeSeconds;
    state.counters["sleeping_ratio"] = sleepingSeconds / awakeSeconds;
  }
}

constexpr int kSyncBodies = 10000;

// 10,000 falling spheres with bodies, in `archetypes` archetypes (tags and a disabled joint).
struct SyncScene {
  explicit SyncScene(int archetypes) {
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    world = context->ActiveWorld();
    physics = std::make_unique<PhysicsWorld>();
    physics->SetWorld(world);
    for (int i = 0; i < kSyncBodies; ++i) {
      const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
      Zolt::World::AddComponent<Quor::Transform>(world, id);
      Zolt::World::AddComponent<Quor::Rigidbody>(world, id);
      const int kind = i % archetypes;
      if (kind & 1) Zolt::World::AddComponent<Tag_Selected>(world, id);
      if (kind & 2) Zolt::World::AddComponent<Zolt::Static>(world, id);
      if (kind & 4) Zolt::World::AddComponent<Quor::SpringJoint>(world, id);
      Quor::Transform* t = Zolt::World::GetComponent<Quor::Transform>(world, id);
      t->SetPosition({static_cast<f32>(i % 100) * 2.0f, 5.0f, static_cast<f32>(i / 100) * 2.0f});
      Quor::Rigidbody* rb = Zolt::World::GetComponent<Quor::Rigidbody>(world, id);
      rb->ColliderType = ColliderShape::Sphere;
      rb->Center = {0.0f, 0.25f, 0.0f};
      physics->CreateRigidBody(*t, *rb, id, 0);
    }
    // The plain loop's pairs, gathered once.
    using Bodies = Quor::PhysicsSystem::BodiesQuery;
    world->entityManager.GetQuery<Bodies>()->ForEach(
        [this](const Zolt::Entity&, Quor::Transform& t, Quor::Rigidbody& rb) { pairs.emplace_back(&t, &rb); });
  }
  ~SyncScene() {
    physics.reset();
    context.reset();
  }
  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  std::unique_ptr<PhysicsWorld> physics;
  std::vector<std::pair<Quor::Transform*, Quor::Rigidbody*>> pairs;
};

// Both syncs as the system runs them (two passes over the bodies query) against the plain loop.
void Syncs(benchmark::State& state) {
  EnterScratchFolder();
  SyncScene scene(static_cast<int>(state.range(0)));
  using Bodies = Quor::PhysicsSystem::BodiesQuery;
  Bodies* bodies = scene.world->entityManager.GetQuery<Bodies>();
  f64 loopSeconds = 0.0;
  f64 passSeconds = 0.0;
  for (auto _ : state) {
    const f64 t0 = ThreadSeconds();
    for (auto& [t, rb] : scene.pairs) Quor::PhysicsSystem::SyncTransformToBody(*t, *rb);
    for (auto& [t, rb] : scene.pairs) Quor::PhysicsSystem::SyncBodyToTransform(*t, *rb);
    const f64 t1 = ThreadSeconds();
    bodies->ParallelForEach(
        [](const Zolt::Entity&, Quor::Transform& t, Quor::Rigidbody& rb) {
          Quor::PhysicsSystem::SyncTransformToBody(t, rb);
        },
        Quor::PhysicsSystem::kPassOptions);
    bodies->ParallelForEach(
        [](const Zolt::Entity&, Quor::Transform& t, Quor::Rigidbody& rb) {
          Quor::PhysicsSystem::SyncBodyToTransform(t, rb);
        },
        Quor::PhysicsSystem::kPassOptions);
    const f64 t2 = ThreadSeconds();
    loopSeconds += t1 - t0;
    passSeconds += t2 - t1;
    state.SetIterationTime((t2 - t1) / kSyncBodies);  // per body
  }
  const f64 rows = kSyncBodies * static_cast<f64>(state.iterations());
  state.counters["loop_ns"] = loopSeconds / rows * 1e9;
  state.counters["pass_ns"] = passSeconds / rows * 1e9;
  state.counters["ratio"] = passSeconds / loopSeconds;
}

// The ray of index i: straight down over one of the grid's columns, a little off its centre.
void Ray(int i, btVector3& from, btVector3& to) {
  const int column = i % (kSide * kSide);
  const f32 x = (column / kSide - kSide / 2) * kSpacing + 0.1f * ((i / 7) % 3 - 1);
  const f32 z = (column % kSide - kSide / 2) * kSpacing + 0.1f * ((i / 3) % 3 - 1);
  from = btVector3(x, 30.0f, z);
  to = btVector3(x, -5.0f, z);
}

// 10,000 rays through the bodies at rest after 120 steps, raw and through RaycastAll in turn.
void Rays(benchmark::State& state) {
  EnterScratchFolder();
  RawWorld raw;
  EngineScene scene;
  for (int i = 0; i < 120; ++i) {
    raw.world->stepSimulation(kDt, 10, 1.0f / 60.0f);
    scene.physics->Step(kDt);
  }
  std::vector<RaycastHit> hits;
  std::size_t rawHits = 0;
  std::size_t worldHits = 0;
  f64 rawSeconds = 0.0;
  f64 worldSeconds = 0.0;
  for (auto _ : state) {
    const f64 before = worldSeconds;
    for (int i = 0; i < kRays; ++i) {
      btVector3 from;
      btVector3 to;
      Ray(i, from, to);
      f64 t0 = ThreadSeconds();
      {
        btCollisionWorld::AllHitsRayResultCallback result(from, to);
        result.m_collisionFilterGroup = -1;
        result.m_collisionFilterMask = -1;
        raw.world->rayTest(from, to, result);
        rawHits += result.m_collisionObjects.size();
      }
      f64 t1 = ThreadSeconds();
      hits.clear();
      scene.physics->RaycastAll(Physics::FromBullet(from), {0.0f, -1.0f, 0.0f}, hits, 35.0f, false);
      worldHits += hits.size();
      f64 t2 = ThreadSeconds();
      rawSeconds += t1 - t0;
      worldSeconds += t2 - t1;
    }
    state.SetIterationTime((worldSeconds - before) / kRays);
  }
  const f64 rays = kRays * static_cast<f64>(state.iterations());
  state.counters["raw_us"] = rawSeconds / rays * 1e6;
  state.counters["world_us"] = worldSeconds / rays * 1e6;
  state.counters["ratio"] = worldSeconds / rawSeconds;
  state.counters["hits_per_ray"] = static_cast<f64>(worldHits) / rays;
  state.counters["raw_hits_per_ray"] = static_cast<f64>(rawHits) / rays;
}

}  // namespace

BENCHMARK(Step)->Name("Step/world_vs_raw_bullet")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);
BENCHMARK(Rays)->Name("Rays/RaycastAll_vs_raw_rayTest")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(SystemStep)
    ->Name("SystemStep/system_vs_raw_bullet_awake")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1);
BENCHMARK(Syncs)->Name("Syncs/passes_vs_plain_loop")->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(50);
