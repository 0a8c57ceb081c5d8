// Zolt::Query: a cached query over the entities that have certain components and tags and none
// of certain other types, walked on the calling thread (ForEach) or with one scheduler job per
// matching archetype (ParallelForEach).
//
//   using Movers = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform>,
//                              Zolt::Tags<>, Zolt::StandardExclusions>;
//   Movers* q = world->entityManager.GetQuery<Movers>();
//   q->ParallelForEach([](const Zolt::Entity& e, Transform& t) { ... }, {1, 2, 2});
//
// A query is created once per world and kept up to date: every new archetype is offered to it.
// The functor gets a reference to each listed component of a row, in list order. A pass walks
// the rows that are live when it starts; while it runs, the rows of the archetypes it walks stay
// in place: rows created meanwhile become live, and rows deleted meanwhile (which the walk
// skips) are removed, when the pass flushes every matching archetype at its end.
//
// What the functor of a parallel pass may do. It runs on several threads at once, each walking
// whole ranges of rows (an archetype may be shared by several threads). It may read and write the
// components of its own row and read any other entity. It may create, clone, add and remove
// components and tags, move, queue destructions (DestroyEntity) and destroy at once, from every job
// at once: a new entity is usable at once (found, its components readable and writable), no row of
// any archetype moves before the pass ends, and the world ends as if the jobs had run one after
// another. The world events of those changes are published on the main thread when the pass ends,
// in the order they were made (see EntityManager.h). It must not change, or hold component
// addresses of, an entity another job of the pass uses meanwhile, must guard whatever else it
// writes outside its own row, and must not call main-thread-only operations
// (FlushDestroyedEntities, Clear, scenes, prefabs, the renderer).
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Types.h"
#include "ecs/Archetype.h"
#include "ecs/ComponentFamily.h"
#include "ecs/Entity.h"
#include "ecs/EntityManager.h"
#include "ecs/QueryBase.h"
#include "ecs/Tags.h"

namespace Zolt {

// The components a query fetches for every row (each may be const).
template <typename... T>
struct Components {};
// The tags an entity must carry (not fetched).
template <typename... T>
struct Tags {};
// The types an entity must not have.
template <typename... T>
struct Exclude {};

// What almost every system query excludes: disabled entities, entities of disabled sub-scenes
// and the master copies of prefabs.
using StandardExclusions = Exclude<Disabled, SceneDisabled, MasterPrefab, MasterPrefabChild>;
// No exclusion at all.
using NoExclusions = Exclude<>;

namespace Detail {

// The type lists and the key of one query type.
struct QueryTypeInfo {
  DescriptorList include;  // the fetched components, in list order
  DescriptorList tags;     // the required tags
  DescriptorList exclude;  // the excluded types
  QueryKey key;            // the three masks
};

// Builds the masks of the three lists (the types must be registered); logs on "CORE" a tag
// among the components or a component among the tags.
QueryTypeInfo MakeQueryTypeInfo(DescriptorList include, DescriptorList tags,
                                DescriptorList exclude);

// One archetype of a pass and the rows the pass walks in it.
struct PassArchetype {
  Archetype* archetype = nullptr;  // a matching archetype
  u32 live = 0;                    // its live rows when the pass began
  u32 first = 0;                   // its first row's place among all rows of the pass
};

// The archetypes of one pass, in list order; a few live inside the list (no allocation).
class PassList {
public:
  bool empty() const { return m_Count == 0; }
  std::size_t size() const { return m_Count; }
  const PassArchetype& operator[](std::size_t i) const {
    return i < kInline ? m_Inline[i] : m_More[i - kInline];
  }
  // Appends an archetype with `live` rows.
  void Add(Archetype* archetype, u32 live);
  // Rows of the pass in all.
  u32 Rows() const { return m_Rows; }
  // The archetype holding row `row` of the pass (< Rows()).
  std::size_t IndexOf(u32 row) const;

private:
  static constexpr std::size_t kInline = 16;
  PassArchetype m_Inline[kInline];
  std::vector<PassArchetype> m_More;
  std::size_t m_Count = 0;
  u32 m_Rows = 0;
};

// Starts a pass over the query's archetypes as they are now (read under the world mutex):
// each keeps its rows in place until EndPass.
void BeginPass(QueryBase& query, PassList& pass);
// Ends the pass: every archetype of the pass, in list order, is flushed unless another pass
// still walks it (that one flushes it).
void EndPass(const PassList& pass);
// Logs that an archetype of a pass lacks a fetched column (cannot happen for a match).
void ReportMissingColumn(const char* name);

}  // namespace Detail

template <typename C, typename T = Tags<>, typename E = StandardExclusions>
class Query;

template <typename... Cs, typename... Ts, typename... Es>
class Query<Components<Cs...>, Tags<Ts...>, Exclude<Es...>> final : public QueryBase {
  static_assert(sizeof...(Cs) > 0, "a query fetches at least one component");

public:
  Query() { typeTag = TypeTag(); }

  // The matching archetypes, in the order they were added.
  std::vector<Archetype*>* GetArchetypes() override { return &archetypes; }

  // Keeps `archetype` when its signature S has every included component and required tag and
  // none of the excluded types.
  void AddArchetype(Archetype* archetype) override {
    if (archetype == nullptr || archetype->entry == nullptr) return;
    const u64 s = archetype->entry->signature.to_ullong();
    if ((s & include) == include && (s & tags) == tags && (s & exclude) == 0) {
      archetypes.push_back(archetype);
    }
  }

  // Calls `f` for every live row of every matching archetype on this thread, then flushes them.
  template <typename F>
  void ForEach(F&& f) {
    Detail::PassList pass;
    Detail::BeginPass(*this, pass);
    for (std::size_t i = 0; i < pass.size(); ++i) Walk(pass[i], 0, pass[i].live, f);
    Detail::EndPass(pass);
  }

  // The same work spread over the scheduler's workers and this thread
  // (Core::Scheduler::ParallelRanges over the rows of the pass, helping jobs made with
  // `options`): a pass that turns out short runs on this thread alone (at once, when its rows
  // were cheap enough in the last pass of this query and functor type); a longer one is cut
  // into ranges of rows, larger first, each walked whole by one thread, several per archetype
  // when it is large. Returns when every row is done; then every matching archetype is
  // flushed. Returns at once when nothing matches. `grain` is the fewest rows a thread takes at
  // a time: kPassGrain for rows of ordinary cost; 1 where each row is much work of its own (a
  // particle emitter steps its whole pool), so that a few hundred rows are still shared out.
  template <typename F>
  void ParallelForEach(F&& f, Core::Scheduler::JobOptions options, u32 grain = kPassGrain) {
    Detail::PassList pass;
    Detail::BeginPass(*this, pass);
    if (pass.empty()) return;
    entityManager->BeginParallelPass();
    if (pass.Rows() != 0) {
      struct Context {
        const Detail::PassList* pass;
        std::remove_reference_t<F>* f;
      };
      Context context{&pass, &f};
      Core::Scheduler::GetInstance().ParallelRanges(
          pass.Rows(), grain,
          [](void* c, u32 begin, u32 end) {
            const Context& x = *static_cast<const Context*>(c);
            std::size_t i = x.pass->IndexOf(begin);
            while (begin < end) {
              const Detail::PassArchetype& p = (*x.pass)[i++];
              const u32 stop = end - p.first < p.live ? end - p.first : p.live;
              Walk(p, begin - p.first, stop, *x.f);
              begin = p.first + stop;
            }
          },
          &context, options, &PassEstimate<std::remove_reference_t<F>>());
    }
    Detail::EndPass(pass);
    entityManager->EndParallelPass();
  }

  // The fewest rows a thread takes at a time in a parallel pass (unless the pass asks otherwise).
  static constexpr u32 kPassGrain = 32;

  // What a row of this query's parallel passes with functor type F cost when last measured:
  // a pass that it says is short runs on the calling thread at once.
  template <typename F>
  static Core::Scheduler::LoopEstimate& PassEstimate() {
    static Core::Scheduler::LoopEstimate estimate;
    return estimate;
  }

  // The query type's lists and key, built on the first call.
  static const Detail::QueryTypeInfo& TypeInfo() {
    static const Detail::QueryTypeInfo info = Detail::MakeQueryTypeInfo(
        {&DescriptorOf<std::remove_const_t<Cs>>()...}, {&DescriptorOf<Ts>()...},
        {&DescriptorOf<Es>()...});
    return info;
  }

  // The address that identifies this query type.
  static const void* TypeTag() {
    static const char tag = 0;
    return &tag;
  }

  u64 include = 0;                   // components an entity must have
  u64 tags = 0;                      // tags it must have
  u64 exclude = 0;                   // types it must not have
  std::vector<Archetype*> archetypes;  // matching archetypes, in the order they were added

private:
  // Calls `f` for rows [begin, end) of the pass's archetype `p`.
  template <typename F>
  static void Walk(const Detail::PassArchetype& p, u32 begin, u32 end, F& f) {
    WalkRows(p, begin, end, f, std::index_sequence_for<Cs...>{});
  }

  template <typename F, std::size_t... I>
  static void WalkRows(const Detail::PassArchetype& p, u32 begin, u32 end, F& f,
                       std::index_sequence<I...>) {
    if (begin >= end) return;
    const Archetype& archetype = *p.archetype;
    const ArchetypeStorage& storage = archetype.storage;
    u8* const columns[] = {ColumnOf<std::remove_const_t<Cs>>(storage)...};
    for (u8* column : columns) {
      if (column == nullptr) return;
    }
    const u32 live = end;
    u32 row = begin;
    // Until the functor deletes a row, no row needs a test. The count is a plain thread-local
    // read: when the functor makes no calls into the world the compiler sees that it does not
    // change, drops the test and vectorises the loop. (Rows of this walk belong to it: no other
    // thread deletes them.)
    const u32 deletions = t_RowDeletions;
    const bool deletedBefore =
        archetype.storage.DeletedCount() != 0 || archetype.IsMarkedForFlush();
    if (!deletedBefore) {
      while (row < live) {
        f(*reinterpret_cast<Cs*>(columns[I] + static_cast<std::size_t>(row) * sizeof(Cs))...);
        ++row;
        if (t_RowDeletions != deletions) break;
      }
    }
    // Rows deleted during the pass wait, flagged, for its end: the walk skips them.
    for (; row < live; ++row) {
      if (storage.EntityAt(row).IsDestroyed()) continue;
      f(*reinterpret_cast<Cs*>(columns[I] + static_cast<std::size_t>(row) * sizeof(Cs))...);
    }
  }

  template <typename C>
  static u8* ColumnOf(const ArchetypeStorage& storage) {
    const ComponentTypeDescriptor& d = DescriptorOf<C>();
    const i32 column = storage.ColumnOf(d.typeHash);
    if (column < 0) {
      Detail::ReportMissingColumn(d.name);
      return nullptr;
    }
    return storage.Column(static_cast<u64>(column));
  }
};

template <typename Q>
Q* EntityManager::GetQuery() {
  if (!TypesRegistered()) {
    Core::Log::Core()->error("A query was asked for before the component types are registered");
    return nullptr;
  }
  const Detail::QueryTypeInfo& info = Q::TypeInfo();
  std::lock_guard<std::mutex> lock(worldMutex);
  if (std::unique_ptr<QueryBase>* slot = queryMap.Find(info.key)) {
    QueryBase* last = nullptr;
    for (QueryBase* q = slot->get(); q != nullptr; q = q->sameKey.get()) {
      if (q->typeTag == Q::TypeTag()) return static_cast<Q*>(q);
      last = q;
    }
    // Another query type with the same masks: it gets a query of its own on the chain.
    auto created = std::make_unique<Q>();
    created->include = info.key.include;
    created->tags = info.key.tags;
    created->exclude = info.key.exclude;
    created->entityManager = this;
    created->archetypes = *last->GetArchetypes();
    Q* result = created.get();
    last->sameKey = std::move(created);
    return result;
  }
  auto created = std::make_unique<Q>();
  created->include = info.key.include;
  created->tags = info.key.tags;
  created->exclude = info.key.exclude;
  created->entityManager = this;
  for (ArchetypeEntry& entry : archetypes) created->AddArchetype(entry.archetype);
  Q* result = created.get();
  if (queryMap.Insert(info.key, std::move(created)) == nullptr) {
    Core::Log::Core()->error("A world cannot have more than {0} distinct queries",
                             QueryMap::kBuckets);
    return nullptr;
  }
  queryKeys.push_back(info.key);
  return result;
}

}  // namespace Zolt
