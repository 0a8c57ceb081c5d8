// The world's operations at the size of a scene: a small update over 16,000 entities in four
// archetypes through a query fetching one, two or three components, walked on one thread
// (ForEach) and as one scheduler job per archetype (ParallelForEach, options {1, 2, 2});
// creating and destroying entities (queued, then flushed); adding and removing a component.
// "ns_per_entity" (or per operation) is printed with an SI suffix: 1.2n is 1.2 ns.
//
// The parallel figures depend on the workers: QUOR_BENCH_WORKERS (default 7) of the scheduler's
// workers are started, which with the calling thread makes eight threads; run the program
// under `taskset -c 0-7` to keep it on eight cores. The passes make one job per archetype, so
// four archetypes give at most four threads work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "scene/Children.h"
#include "scene/Parent.h"

namespace {

constexpr u32 kEntities = 16000;
constexpr u32 kArchetypes = 4;

struct Position {
  float x = 0, y = 0, z = 0;  // payload
};
struct Velocity {
  float x = 1, y = 2, z = 3;  // payload
};
struct Acceleration {
  float x = 0.5f, y = 0.25f, z = 0.125f;  // payload
};

// Components that make the four archetypes and fill the rest of the type table.
#define QUOR_BENCH_FILLER(N) \
  struct Filler##N {         \
    int value = N;           \
  };
QUOR_BENCH_FILLER(7)
QUOR_BENCH_FILLER(8)
QUOR_BENCH_FILLER(9)
QUOR_BENCH_FILLER(10)
QUOR_BENCH_FILLER(11)
QUOR_BENCH_FILLER(12)
QUOR_BENCH_FILLER(13)
QUOR_BENCH_FILLER(14)
QUOR_BENCH_FILLER(15)
QUOR_BENCH_FILLER(16)
QUOR_BENCH_FILLER(17)
QUOR_BENCH_FILLER(18)
QUOR_BENCH_FILLER(19)
QUOR_BENCH_FILLER(20)
QUOR_BENCH_FILLER(21)
QUOR_BENCH_FILLER(22)
QUOR_BENCH_FILLER(23)
QUOR_BENCH_FILLER(24)
QUOR_BENCH_FILLER(25)
#undef QUOR_BENCH_FILLER

}  // namespace

namespace Zolt {
template <>
inline ComponentTypeDescriptor g_Descriptor<Position> =
    MakeDescriptor<Position>(0xbe0c000000000004ull, "Position", TypeKind::Component);
template <>
inline ComponentTypeDescriptor g_Descriptor<Velocity> =
    MakeDescriptor<Velocity>(0xbe0c000000000005ull, "Velocity", TypeKind::Component);
template <>
inline ComponentTypeDescriptor g_Descriptor<Acceleration> =
    MakeDescriptor<Acceleration>(0xbe0c000000000006ull, "Acceleration", TypeKind::Component);
#define QUOR_BENCH_FILLER(N)                                                         \
  template <>                                                                        \
  inline ComponentTypeDescriptor g_Descriptor<Filler##N> =                           \
      MakeDescriptor<Filler##N>(0xbe0c000000000000ull + N, "Filler", TypeKind::Component);
QUOR_BENCH_FILLER(7)
QUOR_BENCH_FILLER(8)
QUOR_BENCH_FILLER(9)
QUOR_BENCH_FILLER(10)
QUOR_BENCH_FILLER(11)
QUOR_BENCH_FILLER(12)
QUOR_BENCH_FILLER(13)
QUOR_BENCH_FILLER(14)
QUOR_BENCH_FILLER(15)
QUOR_BENCH_FILLER(16)
QUOR_BENCH_FILLER(17)
QUOR_BENCH_FILLER(18)
QUOR_BENCH_FILLER(19)
QUOR_BENCH_FILLER(20)
QUOR_BENCH_FILLER(21)
QUOR_BENCH_FILLER(22)
QUOR_BENCH_FILLER(23)
QUOR_BENCH_FILLER(24)
QUOR_BENCH_FILLER(25)
#undef QUOR_BENCH_FILLER
}  // namespace Zolt

namespace {

using Zolt::DescriptorOf;

void StartWorkers() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    u32 count = 7;
    if (const char* text = std::getenv("QUOR_BENCH_WORKERS")) {
      count = static_cast<u32>(std::strtoul(text, nullptr, 10));
    }
    if (count > s.WorkerCount()) count = s.WorkerCount();
    for (u32 i = 1; i <= count; ++i) s.StartWorker(i);
  });
}

// A world with the benchmark's types registered.
struct Bench {
  Bench() {
    Core::Log::SetEnabled(false);
    StartWorkers();
    static Zolt::ComponentTypeDescriptor* const table[Zolt::kTypeCount - 1] = {
        &DescriptorOf<Quor::Parent>(),
        &DescriptorOf<Quor::Children>(),
        &DescriptorOf<Zolt::PrefabInstance>(),
        &DescriptorOf<Position>(),
        &DescriptorOf<Velocity>(),
        &DescriptorOf<Acceleration>(),
        &DescriptorOf<Filler7>(),
        &DescriptorOf<Filler8>(),
        &DescriptorOf<Filler9>(),
        &DescriptorOf<Filler10>(),
        &DescriptorOf<Filler11>(),
        &DescriptorOf<Filler12>(),
        &DescriptorOf<Filler13>(),
        &DescriptorOf<Filler14>(),
        &DescriptorOf<Filler15>(),
        &DescriptorOf<Filler16>(),
        &DescriptorOf<Filler17>(),
        &DescriptorOf<Filler18>(),
        &DescriptorOf<Filler19>(),
        &DescriptorOf<Filler20>(),
        &DescriptorOf<Filler21>(),
        &DescriptorOf<Filler22>(),
        &DescriptorOf<Filler23>(),
        &DescriptorOf<Filler24>(),
        &DescriptorOf<Filler25>(),
        &DescriptorOf<Zolt::Disabled>(),
        &DescriptorOf<Zolt::SceneDisabled>(),
        &DescriptorOf<Zolt::MasterPrefab>(),
        &DescriptorOf<Zolt::MasterPrefabChild>(),
        &DescriptorOf<Tag_Selected>(),
        &DescriptorOf<Zolt::Static>(),
    };
    context = std::make_unique<Zolt::EcsContext>();
    context->registry.RegisterTable(table);
    world = context->ActiveWorld();
    entities = &world->entityManager;
  }

  // 16,000 entities with Position, Velocity and Acceleration, a quarter each with one of four
  // fillers (four archetypes).
  void MakeMovers() {
    const Zolt::DescriptorList split[kArchetypes] = {
        {&DescriptorOf<Filler7>()},
        {&DescriptorOf<Filler8>()},
        {&DescriptorOf<Filler9>()},
        {&DescriptorOf<Filler10>()}};
    for (u32 i = 0; i < kEntities; ++i) {
      Zolt::DescriptorList components{&DescriptorOf<Position>(), &DescriptorOf<Velocity>(),
                                      &DescriptorOf<Acceleration>()};
      components.push_back(split[i % kArchetypes][0]);
      const u64 id = entities->GetBaseArchetype()->CreateEntity(i + 1);
      entities->AddComponents(id, components, {});
    }
  }

  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  Zolt::EntityManager* entities = nullptr;
};

constexpr float kDt = 1.0f / 60.0f;
constexpr Core::Scheduler::JobOptions kEngineOptions{1, 2, 2};

using Q1 = Zolt::Query<Zolt::Components<Position>>;
using Q2 = Zolt::Query<Zolt::Components<Position, const Velocity>>;
using Q3 = Zolt::Query<Zolt::Components<Position, Velocity, const Acceleration>>;

// The small update of a pass fetching 1, 2 or 3 components.
struct Update1 {
  void operator()(Position& p) const { p.x += kDt; }
};
struct Update2 {
  void operator()(Position& p, const Velocity& v) const {
    p.x += v.x * kDt;
    p.y += v.y * kDt;
    p.z += v.z * kDt;
  }
};
struct Update3 {
  void operator()(Position& p, Velocity& v, const Acceleration& a) const {
    v.x += a.x * kDt;
    v.y += a.y * kDt;
    v.z += a.z * kDt;
    p.x += v.x * kDt;
    p.y += v.y * kDt;
    p.z += v.z * kDt;
  }
};

// A heavier update (about 30 ns of arithmetic per entity), to show where the passes' fixed
// cost stops mattering.
struct UpdateHeavy {
  void operator()(Position& p, Velocity& v, const Acceleration& a) const {
    for (int i = 0; i < 8; ++i) {
      v.x = std::sqrt(v.x * v.x + a.x * kDt + 1.0f);
      v.y = std::sqrt(v.y * v.y + a.y * kDt + 1.0f);
      v.z = std::sqrt(v.z * v.z + a.z * kDt + 1.0f);
    }
    p.x += v.x * kDt;
    p.y += v.y * kDt;
    p.z += v.z * kDt;
  }
};

void PerEntity(benchmark::State& state, double count) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.counters["ns_per_entity"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Q, typename F, bool Parallel>
void BM_Pass(benchmark::State& state) {
  Bench bench;
  bench.MakeMovers();
  Q* query = bench.entities->GetQuery<Q>();
  for (auto _ : state) {
    if constexpr (Parallel) {
      query->ParallelForEach(F{}, kEngineOptions);
    } else {
      query->ForEach(F{});
    }
  }
  PerEntity(state, kEntities);
}
BENCHMARK_TEMPLATE(BM_Pass, Q1, Update1, false)->Name("ForEach/1_component")->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, Q1, Update1, true)->Name("ParallelForEach/1_component")->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, Q2, Update2, false)->Name("ForEach/2_components")->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, Q2, Update2, true)->Name("ParallelForEach/2_components")->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, Q3, Update3, false)->Name("ForEach/3_components")->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, Q3, Update3, true)->Name("ParallelForEach/3_components")->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, Q3, UpdateHeavy, false)
    ->Name("ForEach/3_components_heavy")
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Pass, Q3, UpdateHeavy, true)
    ->Name("ParallelForEach/3_components_heavy")
    ->UseRealTime();

// Creating 1000 entities in the base archetype, queuing them all and flushing the queue.
void BM_CreateDestroy(benchmark::State& state) {
  Bench bench;
  constexpr u32 kBatch = 1000;
  std::vector<u64> ids(kBatch);
  Zolt::Archetype* base = bench.entities->GetBaseArchetype();
  for (auto _ : state) {
    for (u32 i = 0; i < kBatch; ++i) ids[i] = base->CreateEntity(0);
    for (const u64 id : ids) bench.entities->DestroyEntity(id);
    bench.entities->FlushDestroyedEntities();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
  state.counters["ns_per_create_and_destroy"] = benchmark::Counter(
      kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateDestroy)->Name("CreateDestroy");

// Adding Velocity to 1000 entities with Position and taking it away again (2000 moves).
void BM_AddRemove(benchmark::State& state) {
  Bench bench;
  constexpr u32 kBatch = 1000;
  std::vector<u64> ids;
  for (u32 i = 0; i < kBatch; ++i) {
    const u64 id = bench.entities->GetBaseArchetype()->CreateEntity(i + 1);
    bench.entities->AddComponent<Position>(id);
    ids.push_back(id);
  }
  for (auto _ : state) {
    for (const u64 id : ids) bench.entities->AddComponent<Velocity>(id);
    for (const u64 id : ids) bench.entities->RemoveComponent<Velocity>(id);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * kBatch));
  state.counters["ns_per_add_or_remove"] = benchmark::Counter(
      2 * kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddRemove)->Name("AddRemove");

// 100,000 entities spawned by the rows of a pass, as game code spawns from particles, scripts
// or behaviour trees: each of 10,000 spawners in eight archetypes creates one entity with a new
// GUID and gives it Position, in ten passes; after each pass the spawned entities are destroyed
// again (not timed), which keeps the world within its 32,768 entities. The parallel form runs
// the passes as ParallelForEach on the workers and this thread; the serial form is the same
// functor in ForEach on this thread. "ns_per_spawn" is wall time per spawned entity.
constexpr u32 kSpawnerArchetypes = 8;
constexpr u32 kSpawners = 10000;
constexpr u32 kSpawnPasses = 10;

using Spawners = Zolt::Query<Zolt::Components<const Zolt::Entity, const Velocity>>;

template <bool Parallel>
void BM_Spawn(benchmark::State& state) {
  Bench bench;
  Zolt::EntityManager& entities = *bench.entities;
  const Zolt::ComponentTypeDescriptor* split[kSpawnerArchetypes] = {
      &DescriptorOf<Filler7>(),  &DescriptorOf<Filler8>(),  &DescriptorOf<Filler9>(),
      &DescriptorOf<Filler10>(), &DescriptorOf<Filler11>(), &DescriptorOf<Filler12>(),
      &DescriptorOf<Filler13>(), &DescriptorOf<Filler14>()};
  for (u32 i = 0; i < kSpawners; ++i) {
    const u64 id = entities.GetBaseArchetype()->CreateEntity(0);
    entities.AddComponents(id, {&DescriptorOf<Velocity>(), split[i % kSpawnerArchetypes]}, {});
  }
  Spawners* spawners = entities.GetQuery<Spawners>();
  using Spawned = Zolt::Query<Zolt::Components<const Zolt::Entity, const Position>>;
  Spawned* spawned = entities.GetQuery<Spawned>();
  Zolt::Archetype* base = entities.GetBaseArchetype();
  auto spawn = [&entities, base](const Zolt::Entity&, const Velocity&) {
    const u64 id = base->CreateEntity(0);
    entities.AddComponent<Position>(id);
  };
  for (auto _ : state) {
    for (u32 pass = 0; pass < kSpawnPasses; ++pass) {
      if constexpr (Parallel) {
        spawners->ParallelForEach(spawn, kEngineOptions);
      } else {
        spawners->ForEach(spawn);
      }
      state.PauseTiming();
      spawned->ForEach([&entities](const Zolt::Entity& e, const Position&) {
        entities.DestroyEntity(e.id);
      });
      entities.FlushDestroyedEntities();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSpawners * kSpawnPasses));
  state.counters["ns_per_spawn"] = benchmark::Counter(
      kSpawners * kSpawnPasses,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_Spawn, false)->Name("Spawn100k/serial")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Spawn, true)->Name("Spawn100k/parallel")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
