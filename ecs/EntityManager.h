// Zolt::EntityManager: one world's entity data and every operation on entities: creation
// starts in the base archetype (Zolt::Archetype::CreateEntity); adding and removing components
// and tags moves an entity to the archetype of its new signature; destruction is queued until
// the end of the frame or done at once; cloning copies an entity with its descendants. Each
// operation publishes its world events (ecs/WorldEvents.h) in a fixed order:
// - Zolt::EntityCreated once the entity is live; none of ComponentAdded<Zolt::Entity>;
// - Zolt::ComponentAdded<T> after the entity is in its new archetype, T default-constructed;
// - Zolt::ComponentRemoved<T> while the entity's value of T still exists;
// - Zolt::EntityDestroyed after the removal events of all the entity's types.
//
// Threads. Every operation here may be called from any number of jobs at once and from the main
// thread (the thread that built the world), except FlushDestroyedEntities, Clear and
// ApplyDeferredChanges, which are the main thread's. Rows move (become live, are compacted, are
// flushed) only when MayMoveRows says so; a change made anywhere else (in a job, in a parallel
// pass, or while deferred events are delivered) keeps every row in place: its entity exists at
// once (found, with its components readable and writable), its rows become live and its deleted
// rows go at the next sync point, ApplyDeferredChanges, which the end of every parallel pass on
// the main thread, the start of every pass there and FlushDestroyedEntities run. The world
// events of such a change are not published on the thread that made it: they are queued and the
// sync point publishes them on the main thread, in the order they were made (events whose
// channel has no subscriber when they are made are dropped). While a queued ComponentRemoved or
// EntityDestroyed is published, reads of that entity (HasComponent, GetComponent,
// EntityExists) still see the values it had when the event was made, as a subscriber of the
// change made at once would.
//
// An operation on an id the world does not hold (or holds only as a destroyed row waiting for
// the end of a pass) does nothing and returns false, 0 or null. Component addresses stay valid
// only while the entity keeps its row: any add, remove, create, clone or destroy in the same
// archetype may move rows, so callers look a component up again after such a call.
//
// The members are declared in the reverse of the order the world is torn down in: the query
// map (destroying every query) goes first, then the query keys, the mutex, the archetype map
// (destroying every archetype), the archetype list, the pending-destroy list and the entity
// table.
#pragma once
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Scheduler.h"
#include "core/Types.h"
#include "ecs/Archetype.h"
#include "ecs/ComponentFamily.h"
#include "ecs/EntityTable.h"
#include "ecs/QueryBase.h"

namespace Zolt {

class EcsContext;
class World;

// Deepest hierarchy a clone copies; a deeper (or cyclic) one is cut there, with an error.
inline constexpr u32 kMaxHierarchyDepth = 1024;

class EntityManager {
public:
  EntityManager(EcsContext* context_, World* world_) : context(context_), world(world_) {}
  EntityManager(const EntityManager&) = delete;
  EntityManager& operator=(const EntityManager&) = delete;

  // The archetype of exactly these types, created on first use (its column order is the
  // component order of the call that creates it) and offered to every cached query. Null,
  // logged on "CORE", when the world already has 512 archetypes or the storage cannot be
  // built (the component list must hold Zolt::Entity).
  Archetype* GetOrCreateArchetype(const DescriptorList& components, const DescriptorList& tags);
  // The archetype {Zolt::Entity} without tags, where every new entity starts.
  Archetype* GetBaseArchetype();

  // Gives the entity every listed type it lacks (in one move), then publishes ComponentAdded for
  // each of them, components first, in the given order. False when the entity does not exist or
  // the move fails; true also when it already had every type.
  bool AddComponents(u64 id, const DescriptorList& components, const DescriptorList& tags);
  // Publishes ComponentRemoved for every listed type the entity has, components first, in the
  // given order, then takes them all away in one move. False when the entity does not exist or
  // the target archetype cannot be made (then nothing is published).
  bool RemoveComponents(u64 id, const DescriptorList& components, const DescriptorList& tags);
  // Moves the entity to the archetype of exactly these lists: the values of the types both
  // archetypes have move along, new types are default-constructed, the others are destroyed.
  // Publishes nothing. False, with nothing changed, when the entity does not exist or the
  // target archetype or row cannot be had.
  bool MoveEntity(u64 id, const DescriptorList& components, const DescriptorList& tags);

  // Queues the entity and all its descendants for destruction at the end of the frame, every
  // descendant before its parent. Safe from any thread.
  void DestroyEntity(u64 id);
  // Destroys every queued entity that still exists, in queue order (an id queued twice is
  // destroyed once), also those queued by the destruction events meanwhile; empties the queue.
  void FlushDestroyedEntities();
  // Destroys the entity at once, and before it its descendants, children first as the queue
  // would: a child is detached from its parent, then every type's ComponentRemoved is
  // published, then Zolt::EntityDestroyed, and the row and id are gone.
  void DestroyEntityNow(u64 id);
  // Copies the entity and its descendants: the copy has the source's types and values (and its
  // own id: `newId`, or a new GUID when 0) and publishes EntityCreated, then ComponentAdded of
  // each of its types. The top copy (depth 0) of a child becomes top-level; a copy of a prefab
  // master becomes an instance (Zolt::PrefabInstance naming the source); copies lose
  // Zolt::MasterPrefabChild; the source's children are copied in order and linked to the copy.
  // Returns the copy's id; 0 (logged) when the source does not exist or the id is refused.
  u64 CloneEntity(u64 source, u64 newId = 0, u32 depth = 0);

  // Creates the entities that an entity record describes (ecs/EntityRecord.h) and reads their
  // values. For each id of "EntityGUID", in order, an entity is created in the base archetype
  // with that id (0, or no "EntityGUID" at all, takes a new GUID; EntityCreated) and given the
  // record's types (ComponentAdded of each, components first, values still the defaults); once
  // every id exists, "Data" is read into them (ReadData). `id` receives the entity of a record
  // with one id; it is 0 for a record with an array of ids or when no entity was made.
  //
  // Records are outside input: a record that is not an object, or whose "ArchetypeSignature" is
  // not an object, "Components" or "Tags" not an array, "EntityGUID" neither an unsigned 64-bit
  // number nor an array, or "Data" not an array, is skipped whole. Within a record, what cannot
  // be used is skipped alone: a type that ReadSignature leaves out, an element of an id array
  // that is not an unsigned 64-bit number, an id already in the world (that entity keeps its
  // types and values), a "Data" element that is not an object. "Data" shorter than the ids
  // leaves the entities without one at their defaults; longer, the rest is ignored. Each skip
  // is a warning on "APP"; entities that exist before the call are never changed. (A value of
  // the wrong kind inside a data object is the JSON archive's to skip, with its own warning.)
  // True when the record was read whole; false when anything was skipped (the entities made
  // stay).
  bool ReadEntity(const rapidjson::Value& record, u64& id);
  // Appends the descriptors named by "Components" and "Tags" of a record's "ArchetypeSignature"
  // value to `components` and `tags`, in record order. Skipped, each with a warning on "APP": an
  // element that is not an unsigned 64-bit number, a hash the registry does not know, a tag
  // among the components or a component among the tags, a type listed before (or already on
  // the lists). A missing "Components" or "Tags" names no types; one that is not an array names
  // none either (false). True when every element was taken; false when any was skipped or
  // `signature` is not an object (then nothing is taken).
  bool ReadSignature(const rapidjson::Value& signature, DescriptorList& components,
                     DescriptorList& tags);

  // True when the entity exists and its signature holds `type`.
  bool HasComponent(u64 id, const ComponentTypeDescriptor& type);
  // The address of the entity's value of the component with `typeHash`; null when the entity
  // does not exist or lacks the type.
  void* GetComponentData(u64 id, u64 typeHash);
  // True when the entity table holds the id of a live entity.
  bool EntityExists(u64 id);
  // HasComponent and GetComponent through the live record alone (the world's own steps, which
  // must not see the values a queued removal being published still shows).
  bool HasLive(u64 id, const ComponentTypeDescriptor& type);
  void* GetLiveData(u64 id, u64 typeHash);
  template <typename T>
  bool HasLive(u64 id) {
    return HasLive(id, DescriptorOf<T>());
  }
  template <typename T>
  T* GetLive(u64 id) {
    return static_cast<T*>(GetLiveData(id, DescriptorOf<T>().typeHash));
  }

  // Empties the world without events: no entity is left, nothing is queued (also no deferred
  // change or event); archetypes and queries stay. Main thread, not while a pass runs.
  void Clear();

  // ---- Threads ----

  // True when rows may move now: on the world's main thread, outside every parallel pass it
  // runs, outside any job and outside the delivery of deferred events.
  bool MayMoveRows() const {
    return std::this_thread::get_id() == m_MainThread && m_MainPasses == 0 && !m_Delivering &&
           !Core::Scheduler::IsRunningJob();
  }
  // The sync point: publishes the queued world events on this thread in the order they were
  // made (with the changes their subscribers make meanwhile), then flushes every archetype
  // filed for a flush that no pass walks. Main thread; does nothing inside a parallel pass, a
  // job or a delivery.
  void ApplyDeferredChanges();
  // True when changes wait for ApplyDeferredChanges.
  bool HasDeferredChanges() const { return m_Deferred.load(std::memory_order_acquire); }
  // ApplyDeferredChanges when changes wait and rows may move: every operation that changes the
  // world starts with it, so a change made at once never meets rows that jobs left unsettled.
  void SyncIfPending() {
    if (HasDeferredChanges() && MayMoveRows()) ApplyDeferredChanges();
  }
  // A parallel pass begins or ends on the calling thread; the end of the outermost one on the
  // main thread is a sync point.
  void BeginParallelPass();
  void EndParallelPass();

  // Publishes a world event now (publish(entity)) when rows may move, else queues it for the
  // sync point when `subscribed` (null: always) says its channel has subscribers. `archetype`
  // and `row` say where the entity's values are while a queued removal or destruction is
  // published (null for the others).
  using EventFn = void (*)(u64 entity);
  using SubscribedFn = bool (*)();
  void Emit(EventFn publish, SubscribedFn subscribed, u64 entity, Archetype* archetype = nullptr,
            u32 row = 0);
  // Emit with MayMoveRows already asked (`now`), for operations that emit several events.
  void EmitAs(bool now, EventFn publish, SubscribedFn subscribed, u64 entity,
              Archetype* archetype = nullptr, u32 row = 0);
  // Files an archetype whose rows changed while they could not move (Archetype::RowsChanged).
  void FileForFlush(Archetype* archetype);

  // A new row of `archetype` for an entity (kInvalidRow when it is full). When rows cannot move
  // the calling thread takes it from a block of rows it reserved in that archetype, so threads
  // that create at once neither fight over the row counter nor share the rows' cache lines; a
  // block's rows wait flagged destroyed until used, and the unused ones are deleted when the
  // blocks are settled.
  u32 AllocateEntityRow(Archetype* archetype);
  // Flags `row` of `archetype` destroyed and lists it for deletion (when rows cannot move, on
  // the calling thread's list until the blocks are settled). False, logged, when the archetype
  // cannot take another deletion.
  bool DeleteRow(Archetype* archetype, u32 row);
  // Main thread, while no job runs: closes every thread's row blocks (their unused rows are
  // listed for deletion) and moves the listed deletions onto the archetypes. Rows move only
  // after this. Called by every change that moves rows and by the sync point.
  void SettleDeferredRows();

  // The per-type forms of the operations above.
  template <typename T>
  bool AddComponent(u64 id) {
    return AddComponents(id, ComponentList<T>(), TagList<T>());
  }
  template <typename T>
  bool RemoveComponent(u64 id) {
    return RemoveComponents(id, ComponentList<T>(), TagList<T>());
  }
  template <typename T>
  bool HasComponent(u64 id) {
    return HasComponent(id, DescriptorOf<T>());
  }
  template <typename T>
  T* GetComponent(u64 id) {
    return static_cast<T*>(GetComponentData(id, DescriptorOf<T>().typeHash));
  }

  // The world's cached query of type Q (a Zolt::Query, ecs/Query.h), created on first use and
  // matched against every archetype. Null, logged on "CORE", before the component types are
  // registered (the query's masks would be wrong for the life of the process) or when the world
  // already has 128 distinct queries.
  template <typename Q>
  Q* GetQuery();

  // The ids queued for destruction, in queue order (for tests and diagnostics).
  std::vector<u64> PendingDestroy();

  EcsContext* context = nullptr;     // owning context (its registry)
  World* world = nullptr;            // owning world
  EntityTable entityTable;           // id to location, 32768 buckets
  std::vector<u64> pendingDestroy;   // ids queued for destruction at the end of the frame
  std::mutex pendingMutex;           // guards pendingDestroy (jobs queue destructions too)
  ArchetypeList archetypes;          // every archetype in creation order, room for 512
  ArchetypeMap archetypeMap;         // signature to owned archetype, 1024 buckets
  std::mutex worldMutex;             // serialises finding and creating archetypes and queries
  std::vector<QueryKey> queryKeys;   // the key of every cached query, in creation order
  QueryMap queryMap;                 // query key to owned query, 128 buckets

private:
  // The record of a live entity (filed, filled and not flagged destroyed), or null.
  EntityLocation* FindLive(u64 id);
  // The archetype of `from`'s types plus (minus) the `count` given ones, through the
  // archetype's edge cache for one type; made when missing. Null when it cannot be made.
  Archetype* TargetOfAdd(Archetype* from, const ComponentTypeDescriptor* const* added, u32 count);
  Archetype* TargetOfRemove(Archetype* from, const ComponentTypeDescriptor* const* removed,
                            u32 count);
  // MoveEntity for the entity `id` whose live record is `record`.
  bool MoveRecord(u64 id, EntityLocation& record, Archetype* to);
  // The link components of the hierarchy (the scene library's types).
  enum class HierarchyType { Parent = 0, Children = 1 };
  // True when the entity of `record` may have that link (false only when it surely lacks it),
  // so the hierarchy hooks are called only for entities in a hierarchy.
  bool HasHierarchyType(const EntityLocation& record, HierarchyType type) {
    if (!m_HierarchyIdsKnown.load(std::memory_order_acquire)) {
      return ResolveHierarchyType(record, type);
    }
    const u32 typeId = m_HierarchyIds[static_cast<int>(type)].load(std::memory_order_relaxed);
    return typeId < 64 && record.archetype->entry->signature.test(typeId);
  }
  // HasHierarchyType before the ids are known: looks them up in the registry.
  bool ResolveHierarchyType(const EntityLocation& record, HierarchyType type);
  // Destroys one entity (not its descendants).
  void DestroyOne(u64 id);
  // Appends the entity's descendants, each after its own descendants and siblings in order:
  // the order in which the queue destroys a hierarchy (the hierarchy hooks, ecs/HierarchyHooks.h;
  // none without them).
  void CollectDescendants(u64 id, std::vector<u64>& order);
  // The steps of a clone that follow the row copy: detaching the top copy, the prefab tags, and
  // the copies of the source's children (the last and first through the hierarchy hooks).
  void FinishClone(u64 source, u64 clone, u32 depth);
  // True once the type table is registered in this world's registry (queries need the ids).
  bool TypesRegistered() const;
  // Offers a new archetype to every cached query (world mutex held).
  void OfferToQueries(Archetype* archetype);
  // During the publishing of a queued removal or destruction of `id`: the place its values were
  // in when the event was made (filled into `scratch`); null otherwise.
  const EntityLocation* FindViewed(u64 id, EntityLocation& scratch) const;
  // Publishes every queued event in order, until none is left.
  void DeliverDeferredEvents();
  // Flushes the filed archetypes that no pass walks; the others stay filed.
  void FlushFiledArchetypes();

  // A world event queued by a change that could not publish it at once.
  struct DeferredEvent {
    u64 sequence = 0;                // order of making, across threads
    EventFn publish = nullptr;       // publishes the event
    u64 entity = 0;                  // its entity
    Archetype* archetype = nullptr;  // where the entity's values are meanwhile (or null)
    u32 row = 0;                     // their row there
  };
  // Rows one thread reserved in one archetype.
  struct RowBlock {
    Archetype* archetype = nullptr;  // null: the entry is free
    u32 next = 0;                    // first unused row
    u32 end = 0;                     // one past the block's last row
    u32 size = 0;                    // rows of the block; the next one doubles it (up to 64)
  };
  static constexpr std::size_t kBlocksPerSlot = 8;
  // What the threads of one slot keep while rows cannot move (threads are spread over the
  // slots): their queued events, their open row blocks and their deletions.
  struct alignas(64) EventSlot {
    std::atomic<bool> busy{false};      // a thread uses the slot or the main thread drains it
    std::vector<DeferredEvent> events;  // in the order this slot's threads made them
    std::array<RowBlock, kBlocksPerSlot> blocks;               // open row blocks
    std::vector<std::pair<Archetype*, u32>> deletions;        // rows flagged, not yet listed
  };
  // Where reads see an entity while one of its queued removals is published.
  struct ReadView {
    u64 entity = 0;                  // the entity, 0 when no view applies
    Archetype* archetype = nullptr;  // the archetype holding its values
    u32 row = 0;                     // their row
  };
  static constexpr std::size_t kEventSlots = 64;

  std::thread::id m_MainThread = std::this_thread::get_id();  // the thread that built the world
  u32 m_MainPasses = 0;       // parallel passes the main thread runs now
  bool m_Delivering = false;  // the main thread publishes queued events
  ReadView m_View;            // main thread, during a delivery
  std::atomic<bool> m_Deferred{false};         // events or filed archetypes wait
  std::atomic<bool> m_Unsettled{false};        // row blocks are open or deletions wait
  std::atomic<u64> m_NextSequence{0};          // sequence of the next queued event
  u64 m_DeliveredSequence = 0;                 // every event numbered below was delivered
  std::array<EventSlot, kEventSlots> m_Slots;  // queued events by thread slot
  std::vector<DeferredEvent> m_Delivery;       // the batch being delivered (capacity reused)
  std::atomic<u32> m_HierarchyIds[2] = {64, 64};   // registry ids of Parent and Children
  std::atomic<bool> m_HierarchyIdsKnown{false};    // m_HierarchyIds hold the registered ids
  std::mutex m_FiledMutex;                     // guards m_Filed
  std::vector<Archetype*> m_Filed;             // archetypes waiting for a flush, filing order
  std::vector<Archetype*> m_FiledSpare;        // the list last flushed, emptied (main thread)
};

}  // namespace Zolt
