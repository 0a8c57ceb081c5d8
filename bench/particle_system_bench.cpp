// The particle step at 100 emitters of 1,000 live particles each (SPHERE spawn, RANDOM
// directions, gravity; lives long enough that none dies and the full pools spawn nothing, so
// every step ages, moves, scales and colours 100,000 particles and writes their instance
// records): the system's own step on eight workers and the calling thread (ParticleSystem::Update,
// its parallel pass; the program starts eight of the scheduler's workers, fewer on a smaller
// machine) and on the calling thread alone (StepEmitter for each emitter in a walk of the same query), against
// a plain loop written here over the same ParticleRecord pools into the same records
// (BM_PlainLoop). "ns_per_particle" is the step's time divided by the particles stepped.
//
// Args: the number of archetypes the emitters are spread over (1: one archetype; 4: the tags
// Zolt::Static and Tag_Selected split them): the pass shares out emitters one at a time across
// archetypes, so both should scale alike.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

#include "core/Event.h"
#include "core/Log.h"
#include "core/MathFunctions.h"
#include "core/Scheduler.h"
#include "ecs/EcsContext.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "graphics/GeometryInstance.h"
#include "graphics/GraphicsReflection.h"
#include "graphics/MeshRenderer.h"
#include "graphics/ParticleSystem.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"

namespace {

constexpr u32 kEmitters = 100;
constexpr u32 kParticles = 1000;
constexpr f32 kStep = 1.0f / 60.0f;
constexpr u32 kWorkers = 8;

void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Log::SetEnabled(false);
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount() && i <= kWorkers; ++i) s.StartWorker(i);
  });
}

// The emitters' settings: one burst fills the pool, and nobody dies for the length of a run.
Quor::ParticleEmitter Settings() {
  Quor::ParticleEmitter e;
  e.spawnShape = Particle::SPAWN_SHAPE::RANDOM;
  e.lifeTimeRange = {1e5f, 1e5f};
  e.spawnRate = 2e5f;  // longer than a life: the pool holds one burst
  e.particlesPerSpawn = kParticles;
  e.gravity = {0.0f, -1.0f, 0.0f};
  e.startColor = {1.0f, 0.5f, 0.0f, 1.0f};
  e.endColor = {0.2f, 0.2f, 0.2f, 0.0f};
  return e;
}

// A world of emitters with full pools and render records, and the system over it.
struct Bench {
  explicit Bench(u32 archetypes) {
    StartWorkersOnce();
    Quor::RegisterGraphicsReflection();
    Vantor::geometryInstances.clear();
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterComponentTypes();
    world = context->ActiveWorld();
    scenes.paused = false;
    for (u32 i = 0; i < kEmitters; ++i) {
      const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
      Zolt::World::AddComponent<Quor::Transform>(world, id);
      Zolt::World::AddComponent<Quor::MeshRenderer>(world, id);
      Zolt::World::AddComponent<Quor::ParticleEmitter>(world, id);
      if (archetypes > 1 && i % 2 == 1) Zolt::World::AddComponent<Zolt::Static>(world, id);
      if (archetypes > 2 && i % 4 >= 2) Zolt::World::AddComponent<Tag_Selected>(world, id);
      *Zolt::World::GetComponent<Quor::ParticleEmitter>(world, id) = Settings();
      Zolt::World::GetComponent<Quor::Transform>(world, id)->SetPosition({static_cast<f32>(i), 0.0f, 0.0f});
      Vantor::CreateGeometryInstance(Vantor::GeometryInstance{}, id);
      ids.push_back(id);
    }
    system = std::make_unique<Quor::ParticleSystem>(world, Quor::SimulationClock{&scenes, &fixedStep});
    system->OnPlayInit();
    for (const u64 id : ids) Zolt::World::GetComponent<Quor::ParticleEmitter>(world, id)->PlayOnce();
    system->Update();  // every pool full
  }
  ~Bench() { Vantor::geometryInstances.clear(); }

  // The particles alive now.
  u64 Live() const {
    u64 live = 0;
    for (const u64 id : ids) live += Zolt::World::GetComponent<Quor::ParticleEmitter>(world, id)->liveCount;
    return live;
  }

  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  SceneManager scenes;
  f32 fixedStep = kStep;
  std::vector<u64> ids;
  std::unique_ptr<Quor::ParticleSystem> system;
};

void Report(benchmark::State& state, u64 particles) {
  state.counters["particles"] = static_cast<double>(particles);
  state.counters["ns_per_particle"] = benchmark::Counter(
      static_cast<double>(particles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SystemEightWorkers(benchmark::State& state) {
  Bench bench(static_cast<u32>(state.range(0)));
  for (auto _ : state) bench.system->Update();
  Report(state, bench.Live());
}

void BM_SystemOneThread(benchmark::State& state) {
  Bench bench(static_cast<u32>(state.range(0)));
  auto* query = bench.world->entityManager.GetQuery<Quor::ParticleSystem::SimulatedEmitters>();
  for (auto _ : state) {
    query->ForEach([](const Zolt::Entity& entity, const Quor::Transform& transform, const Quor::MeshRenderer&,
                      Quor::ParticleEmitter& emitter) {
      Quor::ParticleSystem::StepEmitter(entity.id, transform, emitter, kStep);
    });
  }
  Report(state, bench.Live());
}

// The same particle structs stepped by a loop with nothing around it: no query, no instance
// lookup, no emitter state, one records list per emitter.
void BM_PlainLoop(benchmark::State& state) {
  Bench bench(1);
  struct Pool {
    std::vector<Quor::ParticleRecord> particles;
    std::vector<Vantor::InstanceData> records;
  };
  std::vector<Pool> pools;
  for (const u64 id : bench.ids) {
    pools.push_back({Zolt::World::GetComponent<Quor::ParticleEmitter>(bench.world, id)->particles, {}});
    pools.back().records.reserve(kParticles);
  }
  const Quor::ParticleEmitter settings = Settings();
  const f32 g = kStep;
  for (auto _ : state) {
    for (Pool& pool : pools) {
      pool.records.clear();
      for (Quor::ParticleRecord& p : pool.particles) {
        if (!p.alive) continue;
        p.remaining -= g;
        if (p.remaining < 0.0f) {
          p.alive = false;
          continue;
        }
        const f32 a = 1.0f - p.remaining / p.lifetime;
        p.position = p.position + p.velocity * g;
        const f32 s = settings.scaleMultiplier.x * (1.0f - a) + settings.scaleMultiplier.y * a;
        p.scale = Core::Math::Vec3(s, s, s);
        p.velocity = p.velocity + settings.gravity * g;
        Vantor::InstanceData& r = pool.records.emplace_back();
        const Core::Math::Mat4x4 rot = Core::Math::QuatToMatrix(p.rotation);
        for (int row = 0; row < 3; ++row) {
          for (int col = 0; col < 3; ++col) r.matrix.m[row * 4 + col] = rot.m[row * 4 + col] * s;
        }
        r.matrix.m[3] = p.position.x;
        r.matrix.m[7] = p.position.y;
        r.matrix.m[11] = p.position.z;
        const Color4& c0 = settings.startColor;
        const Color4& c1 = settings.endColor;
        r.color = {c0.r * (1.0f - a) + c1.r * a, c0.g * (1.0f - a) + c1.g * a, c0.b * (1.0f - a) + c1.b * a,
                   c0.a * (1.0f - a) + c1.a * a};
      }
    }
    benchmark::DoNotOptimize(pools.data());
    benchmark::ClobberMemory();
  }
  Report(state, static_cast<u64>(kEmitters) * kParticles);
}

BENCHMARK(BM_PlainLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SystemOneThread)->ArgName("archetypes")->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SystemEightWorkers)->ArgName("archetypes")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
