// Entity storage throughput over 16,000 entities: creating them, adding a component to each
// (moving every entity to a wider archetype), iterating columns of one, two and three
// components, and destroying half of them with compaction. Each figure is also given as
// "ns_per_entity" (printed with an SI suffix: 5.1n is 5.1 ns per entity per operation).
//
// The operations are those of the world, done directly on the storage: allocate a row and file
// the id in the entity table; move a row by allocating in the target, moving the shared values,
// flagging and marking the old row and compacting; destroy by flagging, marking and flushing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/Log.h"
#include "ecs/Archetype.h"
#include "ecs/ComponentFamily.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"

namespace {

constexpr u32 kEntities = 16000;

struct Position {
  float x = 0, y = 0, z = 0;  // payload
};
struct Velocity {
  float x = 1, y = 2, z = 3;  // payload
};
struct Health {
  float value = 1;  // payload
};

Zolt::ComponentTypeDescriptor g_Position =
    Zolt::MakeDescriptor<Position>(0xb001, "Position", Zolt::TypeKind::Component);
Zolt::ComponentTypeDescriptor g_Velocity =
    Zolt::MakeDescriptor<Velocity>(0xb002, "Velocity", Zolt::TypeKind::Component);
Zolt::ComponentTypeDescriptor g_Health =
    Zolt::MakeDescriptor<Health>(0xb003, "Health", Zolt::TypeKind::Component);

// A world with archetypes built from component lists (Entity first), like the world's lookup.
struct Bench {
  Bench() {
    Core::Log::SetEnabled(false);
    context = std::make_unique<Zolt::EcsContext>();
    world = context->ActiveWorld();
  }

  Zolt::Archetype* Make(Zolt::DescriptorList components) {
    components.insert(components.begin(), &Zolt::DescriptorOf<Zolt::Entity>());
    Zolt::EntityManager& em = world->entityManager;
    Zolt::ArchetypeEntry* entry = em.archetypes.Append({nullptr, {}, std::move(components), {}});
    auto archetype = std::make_unique<Zolt::Archetype>(context.get(), world, &em);
    archetype->Init(entry);
    entry->archetype = archetype.get();
    archetypes.push_back(std::move(archetype));
    return archetypes.back().get();
  }

  // Creates an entity in `a` the way the world does.
  void Create(Zolt::Archetype* a, u64 id) {
    const u32 row = a->storage.AllocateRow();
    a->storage.MakeRowsLive();
    Zolt::Entity& e = a->storage.EntityAt(row);
    e.id = id;
    e.SetLocation(world->entityManager.entityTable.Insert(id, a, static_cast<i32>(row)));
  }

  // Moves entity `id` to archetype `to`, the way adding a component does.
  void Move(u64 id, Zolt::Archetype* to) {
    Zolt::EntityLocation* location = world->entityManager.entityTable.Find(id);
    Zolt::Archetype* from = location->archetype;
    const u32 oldRow = static_cast<u32>(location->row);
    const u32 newRow = to->storage.AllocateRow();
    const Zolt::DescriptorList& toColumns = to->entry->components;
    for (u64 c = 0; c < toColumns.size(); ++c) {
      const i32 source = from->storage.ColumnOf(toColumns[c]->typeHash);
      if (source < 0) continue;
      toColumns[c]->MoveAssign(from->storage.Value(static_cast<u64>(source), oldRow),
                               to->storage.Value(c, newRow));
    }
    to->storage.MakeRowsLive();
    from->storage.EntityAt(oldRow).SetDestroyed();
    from->storage.MarkRowDeleted(oldRow);
    from->storage.MakeRowsLive();
    location->archetype = to;
    location->row = static_cast<i32>(newRow);
  }

  // Destroys entity `id` at once, the way the world does.
  void Destroy(u64 id) {
    Zolt::EntityLocation* location = world->entityManager.entityTable.Find(id);
    Zolt::Archetype* a = location->archetype;
    const u32 row = static_cast<u32>(location->row);
    a->storage.EntityAt(row).SetDestroyed();
    a->storage.MarkRowDeleted(row);
    a->destroyedIds.push_back(id);
    a->Flush();
  }

  std::unique_ptr<Zolt::EcsContext> context;
  Zolt::World* world = nullptr;
  std::vector<std::unique_ptr<Zolt::Archetype>> archetypes;  // destroyed before the world
};

u64 IdOf(u32 i) { return 0x9e3779b97f4a7c15ull * (i + 1); }

void PerEntity(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntities);
  state.counters["ns_per_entity"] = benchmark::Counter(
      static_cast<double>(kEntities),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CreateEntities(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<Bench>();
    Zolt::Archetype* base = bench->Make({});
    state.ResumeTiming();
    for (u32 i = 0; i < kEntities; ++i) bench->Create(base, IdOf(i));
    benchmark::DoNotOptimize(base->storage.Live());
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  PerEntity(state);
}
BENCHMARK(BM_CreateEntities)->Unit(benchmark::kMicrosecond);

void BM_AddComponent(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<Bench>();
    Zolt::Archetype* base = bench->Make({});
    Zolt::Archetype* wider = bench->Make({&g_Position});
    for (u32 i = 0; i < kEntities; ++i) bench->Create(base, IdOf(i));
    state.ResumeTiming();
    for (u32 i = 0; i < kEntities; ++i) bench->Move(IdOf(i), wider);
    benchmark::DoNotOptimize(wider->storage.Live());
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  PerEntity(state);
}
BENCHMARK(BM_AddComponent)->Unit(benchmark::kMicrosecond);

// 16,000 entities with Position, Velocity and Health; the passes read and write their columns
// as dense arrays (distinct columns never alias, which the passes tell the compiler).
struct IterationFixture {
  IterationFixture() {
    archetype = bench.Make({&g_Position, &g_Velocity, &g_Health});
    for (u32 i = 0; i < kEntities; ++i) bench.Create(archetype, IdOf(i));
    position = static_cast<Position*>(archetype->storage.Value(1, 0));
    velocity = static_cast<Velocity*>(archetype->storage.Value(2, 0));
    health = static_cast<Health*>(archetype->storage.Value(3, 0));
    live = archetype->storage.Live();
  }
  Bench bench;
  Zolt::Archetype* archetype = nullptr;
  Position* position = nullptr;
  Velocity* velocity = nullptr;
  Health* health = nullptr;
  u32 live = 0;
};

void BM_Iterate1Column(benchmark::State& state) {
  IterationFixture f;
  Position* __restrict position = f.position;
  for (auto _ : state) {
    for (u32 r = 0; r < f.live; ++r) {
      position[r].x += 1.0f;
      position[r].y += 1.0f;
      position[r].z += 1.0f;
    }
    benchmark::ClobberMemory();
  }
  PerEntity(state);
}
BENCHMARK(BM_Iterate1Column);

void BM_Iterate2Columns(benchmark::State& state) {
  IterationFixture f;
  Position* __restrict position = f.position;
  const Velocity* __restrict velocity = f.velocity;
  for (auto _ : state) {
    for (u32 r = 0; r < f.live; ++r) {
      position[r].x += velocity[r].x;
      position[r].y += velocity[r].y;
      position[r].z += velocity[r].z;
    }
    benchmark::ClobberMemory();
  }
  PerEntity(state);
}
BENCHMARK(BM_Iterate2Columns);

void BM_Iterate3Columns(benchmark::State& state) {
  IterationFixture f;
  Position* __restrict position = f.position;
  const Velocity* __restrict velocity = f.velocity;
  const Health* __restrict health = f.health;
  for (auto _ : state) {
    for (u32 r = 0; r < f.live; ++r) {
      const float h = health[r].value;
      position[r].x += velocity[r].x * h;
      position[r].y += velocity[r].y * h;
      position[r].z += velocity[r].z * h;
    }
    benchmark::ClobberMemory();
  }
  PerEntity(state);
}
BENCHMARK(BM_Iterate3Columns);

// Destroys every other entity, each at once (flag, mark, flush: one compaction per entity).
// The figure is per destroyed entity.
void BM_DestroyHalfAndCompact(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<Bench>();
    Zolt::Archetype* a = bench->Make({&g_Position, &g_Velocity});
    for (u32 i = 0; i < kEntities; ++i) bench->Create(a, IdOf(i));
    state.ResumeTiming();
    for (u32 i = 0; i < kEntities; i += 2) bench->Destroy(IdOf(i));
    benchmark::DoNotOptimize(a->storage.Live());
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_entity"] = benchmark::Counter(
      kEntities / 2.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DestroyHalfAndCompact)->Unit(benchmark::kMicrosecond);

// Destroys every other entity in batches of 1,000 deletions per compaction.
void BM_DestroyHalfBatchedCompact(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<Bench>();
    Zolt::Archetype* a = bench->Make({&g_Position, &g_Velocity});
    for (u32 i = 0; i < kEntities; ++i) bench->Create(a, IdOf(i));
    Zolt::EntityTable& table = bench->world->entityManager.entityTable;
    state.ResumeTiming();
    for (u32 i = 0; i < kEntities; i += 2) {
      const u64 id = IdOf(i);
      const Zolt::EntityLocation* location = table.Find(id);
      const u32 row = static_cast<u32>(location->row);
      a->storage.EntityAt(row).SetDestroyed();
      a->storage.MarkRowDeleted(row);
      a->destroyedIds.push_back(id);
      if (a->destroyedIds.size() == 1000) a->Flush();
    }
    a->Flush();
    benchmark::DoNotOptimize(a->storage.Live());
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_entity"] = benchmark::Counter(
      kEntities / 2.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DestroyHalfBatchedCompact)->Unit(benchmark::kMicrosecond);

}  // namespace
