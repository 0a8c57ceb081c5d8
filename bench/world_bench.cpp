// The world's operations at the size of a scene: a small update over 16,000 entities in four
// archetypes through a query fetching one, two or three components, walked on one thread
// (ForEach) and shared with the workers (ParallelForEach, options {1, 2, 2}); the same passes
// with their serial, parallel and hand-written forms timed side by side in one run (PassRatio);
// creating and destroying entities; adding and removing a component; spawning from a pass.
// "ns_per_entity" (or per operation) is printed with an SI suffix: 1.2n is 1.2 ns.
//
// What peers write for the same work (we do not link them; their forms are given so the
// figures can be read against them):
//   EnTT:   registry.view<Position, Velocity, const Acceleration>().each(update);
//           auto e = registry.create(); registry.emplace<Position>(e); registry.emplace<Velocity>(e);
//           registry.destroy(e);            registry.emplace<Velocity>(e); registry.remove<Velocity>(e);
//   flecs:  world.each(update);  world.entity().add<Position>().add<Velocity>().destruct();
// The hand-written form ("raw") is the loop such a view compiles to at best: a plain loop over
// arrays of the three components.
//
// The parallel figures depend on the workers: QUOR_BENCH_WORKERS (default 7) of the scheduler's
// workers are started, which with the calling thread makes eight threads; run the program
// under `taskset -c 0-7` to keep it on eight cores.
#include <benchmark/benchmark.h>

#include <chrono>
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

#include "SpinTeam.h"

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

// ---- Serial, parallel and hand-written passes side by side ----

// `worlds` worlds of `perWorld` movers each (a world holds at most 32,768 entities, so 160,000
// rows take five), with the same rows as plain arrays for the hand-written loop.
struct PassWorlds {
  PassWorlds(u32 worlds, u32 perWorld) {
    for (u32 w = 0; w < worlds; ++w) {
      benches.push_back(std::make_unique<Bench>());
      Bench& b = *benches.back();
      const Zolt::DescriptorList split[kArchetypes] = {
          {&DescriptorOf<Filler7>()},
          {&DescriptorOf<Filler8>()},
          {&DescriptorOf<Filler9>()},
          {&DescriptorOf<Filler10>()}};
      for (u32 i = 0; i < perWorld; ++i) {
        Zolt::DescriptorList components{&DescriptorOf<Position>(), &DescriptorOf<Velocity>(),
                                        &DescriptorOf<Acceleration>()};
        components.push_back(split[i % kArchetypes][0]);
        b.entities->AddComponents(b.entities->GetBaseArchetype()->CreateEntity(0), components, {});
      }
      queries.push_back(b.entities->GetQuery<Q3>());
    }
    rows = worlds * perWorld;
    positions.resize(rows);
    velocities.resize(rows);
    accelerations.resize(rows);
  }
  std::vector<std::unique_ptr<Bench>> benches;
  std::vector<Q3*> queries;
  u32 rows = 0;
  std::vector<Position> positions;
  std::vector<Velocity> velocities;
  std::vector<Acceleration> accelerations;
};

// One iteration times the hand-written loop, ForEach and ParallelForEach over the same rows, in
// turn; the counters give each per row and the parallel pass's speed-up over the serial one.
template <typename F>
void BM_PassRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  PassWorlds worlds(static_cast<u32>(state.range(0)), static_cast<u32>(state.range(1)));
  double raw = 0.0;
  double serial = 0.0;
  double parallel = 0.0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    for (u32 i = 0; i < worlds.rows; ++i) {
      F{}(worlds.positions[i], worlds.velocities[i], worlds.accelerations[i]);
    }
    benchmark::DoNotOptimize(worlds.positions.data());
    benchmark::ClobberMemory();
    Clock::time_point t1 = Clock::now();
    for (Q3* q : worlds.queries) q->ForEach(F{});
    Clock::time_point t2 = Clock::now();
    for (Q3* q : worlds.queries) q->ParallelForEach(F{}, kEngineOptions);
    Clock::time_point t3 = Clock::now();
    raw += std::chrono::duration<double, std::nano>(t1 - t0).count();
    serial += std::chrono::duration<double, std::nano>(t2 - t1).count();
    parallel += std::chrono::duration<double, std::nano>(t3 - t2).count();
  }
  const double n = static_cast<double>(state.iterations()) * worlds.rows;
  state.counters["raw_ns_per_row"] = raw / n;
  state.counters["serial_ns_per_row"] = serial / n;
  state.counters["parallel_ns_per_row"] = parallel / n;
  state.counters["speedup"] = serial / parallel;
}
BENCHMARK_TEMPLATE(BM_PassRatio, UpdateHeavy)
    ->Name("PassRatio/heavy")
    ->Args({5, 32000})  // 160,000 rows
    ->Args({1, 16000})
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_PassRatio, Update3)->Name("PassRatio/light")->Args({1, 16000})->UseRealTime();

// The peer of the parallel pass: the hand-written loop over the same number of rows split evenly
// over a team of eight threads that spin instead of sleeping (bench/SpinTeam.h), with the
// one-thread loop beside, in one run. It is what the machine gives eight threads at the moment,
// the ceiling for ParallelForEach; it runs in a benchmark of its own, since its threads burn
// their cores while it lives.
template <typename F>
void BM_PassTeam(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const u32 rows = static_cast<u32>(state.range(0));
  std::vector<Position> positions(rows);
  std::vector<Velocity> velocities(rows);
  std::vector<Acceleration> accelerations(rows);
  auto row = [&](u32 i) { F{}(positions[i], velocities[i], accelerations[i]); };
  QuorBench::SpinTeam team(7);
  double raw = 0.0;
  double spinning = 0.0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (u32 i = 0; i < rows; ++i) row(i);
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
    const Clock::time_point t1 = Clock::now();
    team.For(rows, row);
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
    const Clock::time_point t2 = Clock::now();
    raw += std::chrono::duration<double, std::nano>(t1 - t0).count();
    spinning += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations()) * rows;
  state.counters["raw_ns_per_row"] = raw / n;
  state.counters["team_ns_per_row"] = spinning / n;
  state.counters["speedup"] = raw / spinning;
}
BENCHMARK_TEMPLATE(BM_PassTeam, UpdateHeavy)->Name("PassTeam/heavy")->Arg(160000)->Arg(16000)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PassTeam, Update3)->Name("PassTeam/light")->Arg(16000)->UseRealTime();

// ---- Creating and destroying ----

// An entity with a new GUID given Position and Velocity, then destroyed at once.
void BM_CreateWithTwoDestroy(benchmark::State& state) {
  Bench bench;
  Zolt::EntityManager& entities = *bench.entities;
  Zolt::Archetype* base = entities.GetBaseArchetype();
  const Zolt::DescriptorList two{&DescriptorOf<Position>(), &DescriptorOf<Velocity>()};
  for (auto _ : state) {
    const u64 id = base->CreateEntity(0);
    entities.AddComponents(id, two, {});
    entities.DestroyEntityNow(id);
  }
  state.counters["ns_per_entity"] = benchmark::Counter(
      1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateWithTwoDestroy)->Name("CreateWithTwoDestroy");

// The same with each component added alone and the destruction queued, 1000 at a time.
void BM_CreateWithTwoQueuedDestroy(benchmark::State& state) {
  Bench bench;
  Zolt::EntityManager& entities = *bench.entities;
  Zolt::Archetype* base = entities.GetBaseArchetype();
  constexpr u32 kBatch = 1000;
  std::vector<u64> ids(kBatch);
  for (auto _ : state) {
    for (u32 i = 0; i < kBatch; ++i) {
      ids[i] = base->CreateEntity(0);
      entities.AddComponent<Position>(ids[i]);
      entities.AddComponent<Velocity>(ids[i]);
    }
    for (const u64 id : ids) entities.DestroyEntity(id);
    entities.FlushDestroyedEntities();
  }
  state.counters["ns_per_entity"] = benchmark::Counter(
      kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateWithTwoQueuedDestroy)->Name("CreateWithTwoQueuedDestroy");

// 100,000 entities spawned by the rows of a pass, as game code spawns from particles, scripts
// or behaviour trees: each of 10,000 spawners in eight archetypes creates one entity with a new
// GUID and gives it Position, in ten passes; after each pass the spawned entities are destroyed
// again (not timed), which keeps the world within its 32,768 entities. Each iteration times the
// serial form (the functor in ForEach on this thread) and the parallel one (ParallelForEach on
// the workers and this thread) in turn; the counters give wall time per spawned entity.
constexpr u32 kSpawnerArchetypes = 8;
constexpr u32 kSpawners = 10000;
constexpr u32 kSpawnPasses = 10;

using Spawners = Zolt::Query<Zolt::Components<const Zolt::Entity, const Velocity>>;

void BM_Spawn(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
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
  auto clear = [&] {
    spawned->ForEach([&entities](const Zolt::Entity& e, const Position&) {
      entities.DestroyEntity(e.id);
    });
    entities.FlushDestroyedEntities();
  };
  double serial = 0.0;
  double parallel = 0.0;
  for (auto _ : state) {
    for (u32 pass = 0; pass < kSpawnPasses; ++pass) {
      const Clock::time_point t0 = Clock::now();
      spawners->ForEach(spawn);
      const Clock::time_point t1 = Clock::now();
      clear();
      const Clock::time_point t2 = Clock::now();
      spawners->ParallelForEach(spawn, kEngineOptions);
      const Clock::time_point t3 = Clock::now();
      clear();
      serial += std::chrono::duration<double, std::nano>(t1 - t0).count();
      parallel += std::chrono::duration<double, std::nano>(t3 - t2).count();
    }
  }
  const double n = static_cast<double>(state.iterations()) * kSpawners * kSpawnPasses;
  state.counters["serial_ns_per_spawn"] = serial / n;
  state.counters["parallel_ns_per_spawn"] = parallel / n;
  state.counters["speedup"] = serial / parallel;
}
BENCHMARK(BM_Spawn)->Name("Spawn100k")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
