// Entity operations of a world: archetype lookup and creation, adding, removing and moving types,
// destruction now and at the end of the frame, component access and clearing. The steps that
// follow the hierarchy (cascades, the end of a clone) are in EntityHierarchy.cpp.
#include "ecs/EntityManager.h"

#include <algorithm>
#include <utility>

#include "core/Event.h"
#include "core/GUID.h"
#include "core/Log.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/HierarchyHooks.h"
#include "ecs/WorldEvents.h"

namespace Zolt {
namespace {

void PublishCreated(u64 entity) { Core::Event::Publish(EntityCreated{entity}); }
bool CreatedSubscribed() { return Core::Event::GetChannel<EntityCreated>().SubscriberCount() != 0; }
void PublishDestroyed(u64 entity) { Core::Event::Publish(EntityDestroyed{entity}); }
bool DestroyedSubscribed() {
  return Core::Event::GetChannel<EntityDestroyed>().SubscriberCount() != 0;
}

// The slot of the calling thread's queued events: threads are numbered in order of first use.
std::size_t ThreadSlot(std::size_t slots) {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t number = next.fetch_add(1, std::memory_order_relaxed);
  return number % slots;
}

template <typename Slot>
void LockSlot(Slot& slot) {
  while (slot.busy.exchange(true, std::memory_order_acquire)) {
    while (slot.busy.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
}

}  // namespace

// ---- Threads ----

void EntityManager::Emit(EventFn publish, SubscribedFn subscribed, u64 entity,
                         Archetype* archetype, u32 row) {
  EmitAs(MayMoveRows(), publish, subscribed, entity, archetype, row);
}

void EntityManager::EmitAs(bool now, EventFn publish, SubscribedFn subscribed, u64 entity,
                           Archetype* archetype, u32 row) {
  if (now) {
    publish(entity);
    return;
  }
  if (subscribed != nullptr && !subscribed()) return;
  EventSlot& slot = m_Slots[ThreadSlot(kEventSlots)];
  LockSlot(slot);
  // Taken under the slot's lock, so one slot's events are in sequence order.
  const u64 sequence = m_NextSequence.fetch_add(1, std::memory_order_relaxed);
  slot.events.push_back(DeferredEvent{sequence, publish, entity, archetype, row});
  slot.busy.store(false, std::memory_order_release);
  m_Deferred.store(true, std::memory_order_release);
}

u32 EntityManager::AllocateEntityRow(Archetype* archetype) {
  ArchetypeStorage& storage = archetype->storage;
  if (MayMoveRows()) return storage.AllocateRow();
  EventSlot& slot = m_Slots[ThreadSlot(kEventSlots)];
  LockSlot(slot);
  RowBlock* block = nullptr;
  RowBlock* free = nullptr;
  for (RowBlock& b : slot.blocks) {
    if (b.archetype == archetype) {
      block = &b;
      break;
    }
    if (b.archetype == nullptr && free == nullptr) free = &b;
  }
  if (block == nullptr) {
    if (free == nullptr) {
      // Every entry is taken: the first block's unused rows wait for deletion, its entry goes.
      free = &slot.blocks[0];
      for (u32 r = free->next; r < free->end; ++r) slot.deletions.emplace_back(free->archetype, r);
      *free = RowBlock{};
    }
    block = free;
    block->archetype = archetype;
  }
  if (block->next >= block->end) {
    u32 count = block->size == 0 ? 4 : std::min<u32>(block->size * 2, 64);
    const u32 first = storage.AllocateRows(count);
    if (first == kInvalidRow) {
      slot.busy.store(false, std::memory_order_release);
      return kInvalidRow;
    }
    // Reserved rows are flagged destroyed: walks and lookups pass them by until one is used.
    for (u32 r = first; r < first + count; ++r) storage.EntityAt(r).SetDestroyed();
    block->next = first;
    block->end = first + count;
    block->size = count;
    m_Unsettled.store(true, std::memory_order_release);
    archetype->RowsChanged();  // files the archetype for the flush that settles the block
  }
  const u32 row = block->next++;
  slot.busy.store(false, std::memory_order_release);
  return row;
}

bool EntityManager::DeleteRow(Archetype* archetype, u32 row) {
  ArchetypeStorage& storage = archetype->storage;
  storage.EntityAt(row).SetDestroyed();
  if (MayMoveRows()) {
    if (m_Unsettled.load(std::memory_order_acquire)) SettleDeferredRows();
    if (storage.MarkRowDeleted(row)) return true;
    Core::Log::Core()->critical("A row of archetype {0} could not be listed for deletion",
                                archetype->entry->signature.to_ullong());
    return false;
  }
  ++t_RowDeletions;  // a walk on this thread sees the deletion at once
  EventSlot& slot = m_Slots[ThreadSlot(kEventSlots)];
  LockSlot(slot);
  slot.deletions.emplace_back(archetype, row);
  slot.busy.store(false, std::memory_order_release);
  m_Unsettled.store(true, std::memory_order_release);
  return true;
}

void EntityManager::SettleDeferredRows() {
  if (!m_Unsettled.load(std::memory_order_acquire)) return;
  if (!m_Unsettled.exchange(false, std::memory_order_acq_rel)) return;
  for (EventSlot& slot : m_Slots) {
    LockSlot(slot);
    for (RowBlock& b : slot.blocks) {
      if (b.archetype == nullptr) continue;
      for (u32 r = b.next; r < b.end; ++r) slot.deletions.emplace_back(b.archetype, r);
      b = RowBlock{};
    }
    for (const auto& [archetype, row] : slot.deletions) {
      if (!archetype->storage.MarkRowDeleted(row)) {
        Core::Log::Core()->critical("A row of archetype {0} could not be listed for deletion",
                                    archetype->entry->signature.to_ullong());
      }
    }
    slot.deletions.clear();
    slot.busy.store(false, std::memory_order_release);
  }
}

void EntityManager::FileForFlush(Archetype* archetype) {
  {
    std::lock_guard<std::mutex> lock(m_FiledMutex);
    m_Filed.push_back(archetype);
  }
  m_Deferred.store(true, std::memory_order_release);
}

void EntityManager::BeginParallelPass() {
  if (std::this_thread::get_id() == m_MainThread) ++m_MainPasses;
}

void EntityManager::EndParallelPass() {
  if (std::this_thread::get_id() != m_MainThread || m_MainPasses == 0) return;
  --m_MainPasses;
  if (MayMoveRows()) ApplyDeferredChanges();
}

void EntityManager::ApplyDeferredChanges() {
  if (!Core::CheckMainThread("Zolt::EntityManager::ApplyDeferredChanges")) return;
  if (!MayMoveRows() || !m_Deferred.exchange(false, std::memory_order_acq_rel)) return;
  DeliverDeferredEvents();
  SettleDeferredRows();
  FlushFiledArchetypes();
}

void EntityManager::DeliverDeferredEvents() {
  // Nothing queued since the last delivery: the slots need no visit. (Every parallel pass ends
  // here for the archetypes it filed, mostly without a single event.)
  if (m_NextSequence.load(std::memory_order_acquire) == m_DeliveredSequence) return;
  m_Delivering = true;
  for (;;) {
    // Read before the slots: an event queued after this has a later number, so a round found
    // empty has delivered every event numbered below it.
    const u64 upTo = m_NextSequence.load(std::memory_order_acquire);
    m_Delivery.clear();
    for (EventSlot& slot : m_Slots) {
      LockSlot(slot);
      m_Delivery.insert(m_Delivery.end(), slot.events.begin(), slot.events.end());
      slot.events.clear();
      slot.busy.store(false, std::memory_order_release);
    }
    if (m_Delivery.empty()) {
      m_DeliveredSequence = upTo;
      break;
    }
    std::sort(m_Delivery.begin(), m_Delivery.end(),
              [](const DeferredEvent& a, const DeferredEvent& b) { return a.sequence < b.sequence; });
    // Subscribers may change the world meanwhile: their events go to the slots, for the next
    // round, never into this batch.
    for (const DeferredEvent& e : m_Delivery) {
      m_View = ReadView{e.archetype != nullptr ? e.entity : 0, e.archetype, e.row};
      e.publish(e.entity);
    }
    m_View = ReadView{};
  }
  m_Delivering = false;
}

void EntityManager::FlushFiledArchetypes() {
  // The two lists trade places, so neither is allocated again on the next pass.
  std::vector<Archetype*> filed;
  filed.swap(m_FiledSpare);
  {
    std::lock_guard<std::mutex> lock(m_FiledMutex);
    filed.swap(m_Filed);
  }
  // An archetype still walked here belongs to a pass of the main thread that has not ended:
  // that pass's end flushes it (its deleted rows are listed by now).
  for (Archetype* a : filed) {
    if (a->TakeFlushMark() && a->PassCount() == 0) a->Flush();
  }
  filed.clear();
  m_FiledSpare.swap(filed);
}

bool EntityManager::ResolveHierarchyType(const EntityLocation& record, HierarchyType type) {
  {
    // The link components are the scene library's; the world knows them by their table rows.
    const u64 hashes[2] = {kTypeTable[TypeRow<Quor::Parent>::value].hash,
                           kTypeTable[TypeRow<Quor::Children>::value].hash};
    for (int i = 0; i < 2; ++i) {
      const ComponentTypeDescriptor* d =
          context != nullptr ? context->registry.Find(hashes[i]) : nullptr;
      m_HierarchyIds[i].store(d != nullptr && d->id < 64 ? d->id : 64, std::memory_order_relaxed);
    }
    // Known for good once the table is registered; until then every answer is "maybe".
    if (!TypesRegistered()) return true;
    m_HierarchyIdsKnown.store(true, std::memory_order_release);
  }
  const u32 typeId = m_HierarchyIds[static_cast<int>(type)].load(std::memory_order_relaxed);
  return typeId < 64 && record.archetype->entry->signature.test(typeId);
}

// ---- Archetypes ----

Archetype* EntityManager::GetOrCreateArchetype(const DescriptorList& components,
                                               const DescriptorList& tags) {
  const Signature signature = MakeSignature(tags) | MakeSignature(components);
  // Archetypes are never removed, so one that is filed can be taken without the world mutex.
  if (std::unique_ptr<Archetype>* found = archetypeMap.Find(signature)) return found->get();
  std::lock_guard<std::mutex> lock(worldMutex);
  if (std::unique_ptr<Archetype>* found = archetypeMap.Find(signature)) return found->get();

  auto archetype = std::make_unique<Archetype>(context, world, this);
  Archetype* created = archetype.get();
  ArchetypeEntry* entry = archetypes.Append(ArchetypeEntry{created, signature, components, tags});
  if (entry == nullptr) return nullptr;
  if (!created->Init(entry)) {
    archetypes.RemoveLast();
    return nullptr;
  }
  if (archetypeMap.Insert(signature, std::move(archetype)) == nullptr) {
    // Cannot happen under the mutex with 1024 buckets for 512 archetypes; the map destroyed it.
    archetypes.RemoveLast();
    Core::Log::Core()->error("Cannot file a new archetype");
    return nullptr;
  }
  OfferToQueries(created);
  return created;
}

Archetype* EntityManager::GetBaseArchetype() {
  static const DescriptorList components{&DescriptorOf<Entity>()};
  static const DescriptorList tags;
  return GetOrCreateArchetype(components, tags);
}

void EntityManager::OfferToQueries(Archetype* archetype) {
  for (const QueryKey& key : queryKeys) {
    std::unique_ptr<QueryBase>* slot = queryMap.Find(key);
    if (slot == nullptr) continue;
    for (QueryBase* q = slot->get(); q != nullptr; q = q->sameKey.get()) q->AddArchetype(archetype);
  }
}

bool EntityManager::TypesRegistered() const {
  return context != nullptr && context->registry.NextId() >= kTypeCount;
}

// ---- Lookups ----

namespace {

// The last records the main thread found, by the id's low bits: an operation looks its entity
// up several times (and the hierarchy steps again), and the table takes a lock each time. An
// entry is only trusted when the row it leads to holds that very id and points back at that
// record, so a record given to another id since, or a table cleared or rebuilt, is never
// mistaken. It is read and filled only while rows may move (the main thread, no job, no pass):
// then no other thread writes records or rows, so the unlocked look races with nothing. (A job
// may hold a stale id whose record another job is filling for a new entity meanwhile.)
struct FoundRecord {
  const EntityManager* owner = nullptr;
  u64 id = 0;
  EntityLocation* record = nullptr;
};
thread_local FoundRecord t_Found[8];

}  // namespace

EntityLocation* EntityManager::FindLive(u64 id) {
  if (id == 0) return nullptr;
  const bool alone = MayMoveRows();
  FoundRecord& cached = t_Found[id & 7];
  EntityLocation* record = nullptr;
  if (alone && cached.owner == this && cached.id == id) {
    record = cached.record;
    if (record->archetype != nullptr && record->row >= 0) {
      const ArchetypeStorage& storage = record->archetype->storage;
      const u32 row = static_cast<u32>(record->row);
      if (row < storage.Allocated()) {
        const Entity& entity = storage.EntityAt(row);
        if (entity.id == id && entity.Location() == record) {
          return entity.IsDestroyed() ? nullptr : record;
        }
      }
    }
  }
  record = entityTable.Find(id);
  if (record == nullptr || record->archetype == nullptr || record->row < 0) return nullptr;
  const ArchetypeStorage& storage = record->archetype->storage;
  if (static_cast<u32>(record->row) >= storage.Allocated()) return nullptr;
  if (storage.EntityAt(static_cast<u32>(record->row)).IsDestroyed()) return nullptr;
  if (alone) cached = FoundRecord{this, id, record};
  return record;
}

const EntityLocation* EntityManager::FindViewed(u64 id, EntityLocation& scratch) const {
  if (m_View.entity == 0 || id != m_View.entity) return nullptr;
  // A queued removal or destruction of this entity is being published: its values are where
  // they were when it was made, in a row that no flush has touched since.
  const ArchetypeStorage& storage = m_View.archetype->storage;
  if (m_View.row >= storage.Allocated() || storage.EntityAt(m_View.row).id != id) return nullptr;
  scratch.archetype = m_View.archetype;
  scratch.row = static_cast<i32>(m_View.row);
  return &scratch;
}

bool EntityManager::HasLive(u64 id, const ComponentTypeDescriptor& type) {
  const EntityLocation* record = FindLive(id);
  return record != nullptr && type.id < 64 && record->archetype->entry->signature.test(type.id);
}

void* EntityManager::GetLiveData(u64 id, u64 typeHash) {
  const EntityLocation* record = FindLive(id);
  if (record == nullptr) return nullptr;
  const ArchetypeStorage& storage = record->archetype->storage;
  const i32 column = storage.ColumnOf(typeHash);
  if (column < 0) return nullptr;
  return storage.Value(static_cast<u64>(column), static_cast<u32>(record->row));
}

bool EntityManager::HasComponent(u64 id, const ComponentTypeDescriptor& type) {
  EntityLocation scratch;
  const EntityLocation* viewed = FindViewed(id, scratch);
  if (viewed == nullptr) return HasLive(id, type);
  return type.id < 64 && viewed->archetype->entry->signature.test(type.id);
}

void* EntityManager::GetComponentData(u64 id, u64 typeHash) {
  EntityLocation scratch;
  const EntityLocation* viewed = FindViewed(id, scratch);
  if (viewed == nullptr) return GetLiveData(id, typeHash);
  const ArchetypeStorage& storage = viewed->archetype->storage;
  const i32 column = storage.ColumnOf(typeHash);
  if (column < 0) return nullptr;
  return storage.Value(static_cast<u64>(column), static_cast<u32>(viewed->row));
}

bool EntityManager::EntityExists(u64 id) {
  EntityLocation scratch;
  return FindViewed(id, scratch) != nullptr || FindLive(id) != nullptr;
}

// ---- Adding, removing, moving ----

namespace {

// Up to 64 descriptors without a heap list (a signature has 64 ids): the caller's array, of
// which the first `count` are set (it is not cleared first; this is the hot path).
struct TypeSet {
  const ComponentTypeDescriptor** types = nullptr;
  u32 count = 0;
  void Add(const ComponentTypeDescriptor* d) { types[count++] = d; }
};

// False (logged) when a listed type has no registered id.
bool Registered(const DescriptorList& list) {
  for (const ComponentTypeDescriptor* d : list) {
    if (d == nullptr || d->id >= 64) {
      Core::Log::Core()->error("A type that is not registered cannot be added or removed");
      return false;
    }
  }
  return true;
}

}  // namespace

Archetype* EntityManager::TargetOfAdd(Archetype* from, const ComponentTypeDescriptor* const* added,
                                      u32 count) {
  if (count == 1) {
    if (Archetype* cached = from->AddEdge(added[0]->id)) return cached;
  }
  Signature signature = from->entry->signature;
  for (u32 i = 0; i < count; ++i) signature.set(added[i]->id);
  // The archetype's last several-type add, trusted only when its signature is the one wanted.
  Archetype* last = from->LastMultiAdd();
  if (last != nullptr && last->entry->signature == signature) return last;
  Archetype* to = nullptr;
  if (std::unique_ptr<Archetype>* found = archetypeMap.Find(signature)) {
    to = found->get();
  } else {
    // The new archetype's columns: the old ones, then the added components in the given order.
    DescriptorList components = from->entry->components;
    DescriptorList tags = from->entry->tags;
    for (u32 i = 0; i < count; ++i) (added[i]->IsTag() ? tags : components).push_back(added[i]);
    to = GetOrCreateArchetype(components, tags);
  }
  if (to != nullptr) {
    if (count == 1) {
      from->SetAddEdge(added[0]->id, to);
    } else {
      from->SetLastMultiAdd(to);
    }
  }
  return to;
}

Archetype* EntityManager::TargetOfRemove(Archetype* from,
                                         const ComponentTypeDescriptor* const* removed, u32 count) {
  if (count == 1) {
    if (Archetype* cached = from->RemoveEdge(removed[0]->id)) return cached;
  }
  Signature signature = from->entry->signature;
  for (u32 i = 0; i < count; ++i) signature.reset(removed[i]->id);
  Archetype* to = nullptr;
  if (std::unique_ptr<Archetype>* found = archetypeMap.Find(signature)) {
    to = found->get();
  } else {
    DescriptorList components;
    DescriptorList tags;
    for (const ComponentTypeDescriptor* d : from->entry->components) {
      if (signature.test(d->id)) components.push_back(d);
    }
    for (const ComponentTypeDescriptor* d : from->entry->tags) {
      if (signature.test(d->id)) tags.push_back(d);
    }
    to = GetOrCreateArchetype(components, tags);
  }
  if (to != nullptr && count == 1) from->SetRemoveEdge(removed[0]->id, to);
  return to;
}

bool EntityManager::AddComponents(u64 id, const DescriptorList& components,
                                  const DescriptorList& tags) {
  SyncIfPending();
  if (!Registered(components) || !Registered(tags)) return false;
  EntityLocation* record = FindLive(id);
  if (record == nullptr) return false;
  Signature present = record->archetype->entry->signature;
  const ComponentTypeDescriptor* addedTypes[64];
  TypeSet added{addedTypes, 0};  // components first, then tags, in the given order
  for (const DescriptorList* list : {&components, &tags}) {
    for (const ComponentTypeDescriptor* d : *list) {
      if (present.test(d->id)) continue;
      present.set(d->id);
      added.Add(d);
    }
  }
  if (added.count == 0) return true;
  Archetype* to = TargetOfAdd(record->archetype, added.types, added.count);
  if (to == nullptr || !MoveRecord(id, *record, to)) return false;
  const bool now = MayMoveRows();
  for (u32 i = 0; i < added.count; ++i) {
    EmitAs(now, added.types[i]->OnAdd, added.types[i]->AddSubscribed, id);
  }
  return true;
}

bool EntityManager::RemoveComponents(u64 id, const DescriptorList& components,
                                     const DescriptorList& tags) {
  SyncIfPending();
  if (!Registered(components) || !Registered(tags)) return false;
  EntityLocation* record = FindLive(id);
  if (record == nullptr) return false;
  Signature present = record->archetype->entry->signature;
  const ComponentTypeDescriptor* removedTypes[64];
  TypeSet removed{removedTypes, 0};  // components first, then tags, in the given order
  for (const ComponentTypeDescriptor* d : components) {
    if (d->IsTag() || !present.test(d->id)) continue;
    present.reset(d->id);
    removed.Add(d);
  }
  for (const ComponentTypeDescriptor* d : tags) {
    if (!d->IsTag() || !present.test(d->id)) continue;
    present.reset(d->id);
    removed.Add(d);
  }
  if (removed.count == 0) return true;
  // The target must exist before anyone hears of the removal.
  Archetype* holder = record->archetype;
  Archetype* to = TargetOfRemove(holder, removed.types, removed.count);
  if (to == nullptr) return false;
  const u32 row = static_cast<u32>(record->row);
  const bool now = MayMoveRows();
  for (u32 i = 0; i < removed.count; ++i) {
    EmitAs(now, removed.types[i]->OnRemove, removed.types[i]->RemoveSubscribed, id, holder, row);
  }
  // A subscriber may have moved or destroyed the entity meanwhile.
  record = FindLive(id);
  if (record == nullptr) return false;
  if (record->archetype != holder) {
    to = TargetOfRemove(record->archetype, removed.types, removed.count);
    if (to == nullptr) return false;
  }
  return MoveRecord(id, *record, to);
}

bool EntityManager::MoveEntity(u64 id, const DescriptorList& components,
                               const DescriptorList& tags) {
  SyncIfPending();
  EntityLocation* record = FindLive(id);
  if (record == nullptr) return false;
  Archetype* to = GetOrCreateArchetype(components, tags);
  if (to == nullptr) return false;
  return MoveRecord(id, *record, to);
}

bool EntityManager::MoveRecord(u64 id, EntityLocation& record, Archetype* to) {
  Archetype* from = record.archetype;
  if (to == from) return true;
  if (from->storage.DeletedCount() >= kMaxDeletedRows) {
    Core::Log::Core()->error(
        "Cannot move entity {0}: its archetype has {1} deletions waiting for the end of a pass",
        id, kMaxDeletedRows);
    return false;
  }
  const u32 target = AllocateEntityRow(to);
  if (target == kInvalidRow) return false;
  const u32 source = static_cast<u32>(record.row);

  // The values both archetypes have move along; Zolt::Entity carries the id and the record.
  const ArchetypeStorage& q = from->storage;
  const ArchetypeStorage& r = to->storage;
  const DescriptorList& columns = r.Descriptors();
  for (u64 column = 0; column < r.ColumnCount(); ++column) {
    const ComponentTypeDescriptor* d = columns[column];
    if (!from->entry->signature.test(d->id)) continue;
    const i32 old = q.ColumnOf(d->typeHash);
    if (old < 0) continue;
    d->MoveAssign(q.Value(static_cast<u64>(old), source), r.Value(column, target));
  }
  // The record follows first: making the new rows live may compact the target, which updates
  // the record of every row it moves.
  record.archetype = to;
  record.row = static_cast<i32>(target);
  to->RowsChanged();

  if (!DeleteRow(from, source)) {
    Core::Log::Core()->critical("Entity {0} left a row behind in its old archetype", id);
  }
  from->RowsChanged();
  return true;
}

// ---- Destruction ----

void EntityManager::DestroyEntity(u64 id) {
  std::vector<u64> order;
  CollectDescendants(id, order);
  order.push_back(id);
  std::lock_guard<std::mutex> lock(pendingMutex);
  pendingDestroy.insert(pendingDestroy.end(), order.begin(), order.end());
}

void EntityManager::FlushDestroyedEntities() {
  if (!Core::CheckMainThread("Zolt::EntityManager::FlushDestroyedEntities")) return;
  ApplyDeferredChanges();
  for (;;) {
    std::vector<u64> batch;
    {
      std::lock_guard<std::mutex> lock(pendingMutex);
      batch.swap(pendingDestroy);
    }
    if (batch.empty()) return;
    for (const u64 id : batch) {
      if (FindLive(id) != nullptr) DestroyEntityNow(id);
    }
  }
}

std::vector<u64> EntityManager::PendingDestroy() {
  std::lock_guard<std::mutex> lock(pendingMutex);
  return pendingDestroy;
}

void EntityManager::DestroyEntityNow(u64 id) {
  SyncIfPending();
  const EntityLocation* record = FindLive(id);
  if (record == nullptr) return;
  // Children go first, so none is left pointing at a dead parent.
  if (HasHierarchyType(*record, HierarchyType::Parent)) {
    std::vector<u64> descendants;
    CollectDescendants(id, descendants);
    for (const u64 each : descendants) DestroyOne(each);
  }
  DestroyOne(id);
}

void EntityManager::DestroyOne(u64 id) {
  const EntityLocation* record = FindLive(id);
  if (record == nullptr) return;
  if (HasHierarchyType(*record, HierarchyType::Children)) {
    const HierarchyHooks& hooks = GetHierarchyHooks();
    if (hooks.detachFromParent != nullptr) hooks.detachFromParent(*world, id);
    record = FindLive(id);
  }
  if (record == nullptr) return;
  Archetype* archetype = record->archetype;
  if (archetype->storage.DeletedCount() >= kMaxDeletedRows) {
    Core::Log::Core()->error(
        "Cannot destroy entity {0}: its archetype has {1} deletions waiting for the end of a pass",
        id, kMaxDeletedRows);
    return;
  }
  const u32 holderRow = static_cast<u32>(record->row);
  const bool now = MayMoveRows();
  for (const ComponentTypeDescriptor* d : archetype->entry->components) {
    EmitAs(now, d->OnRemove, d->RemoveSubscribed, id, archetype, holderRow);
  }
  for (const ComponentTypeDescriptor* d : archetype->entry->tags) {
    EmitAs(now, d->OnRemove, d->RemoveSubscribed, id, archetype, holderRow);
  }
  EmitAs(now, &PublishDestroyed, &DestroyedSubscribed, id, archetype, holderRow);

  // A handler may have moved or destroyed the entity meanwhile: the record says where it is.
  record = FindLive(id);
  if (record == nullptr) return;
  Archetype* a = record->archetype;
  const u32 row = static_cast<u32>(record->row);
  if (!DeleteRow(a, row)) {
    Core::Log::Core()->critical("Entity {0} left its row behind", id);
  }
  a->FlushDestroyed(id);
}

// ---- Cloning ----

u64 EntityManager::CloneEntity(u64 source, u64 newId, u32 depth) {
  SyncIfPending();
  EntityLocation* from = FindLive(source);
  if (from == nullptr) {
    Core::Log::Core()->error("Cannot clone entity {0}: it does not exist", source);
    return 0;
  }
  Archetype* archetype = from->archetype;
  u64 id = newId;
  if (id == 0) {
    Core::GUID guid;
    guid.Generate();
    id = guid.num;
    if (id == 0) {
      Core::Log::Core()->error("Cannot clone entity {0}: no new id could be made", source);
      return 0;
    }
  }
  // Claim the id first, as a creation does: a refused id leaves no row behind.
  InsertResult result = InsertResult::Inserted;
  EntityLocation* record = entityTable.Insert(id, archetype, -1, &result);
  if (record == nullptr) {
    Core::Log::Core()->error("Cannot clone entity {0} as {1}: {2}", source, id,
                             result == InsertResult::Duplicate ? "the id is already in the world"
                                                               : "the world is full");
    return 0;
  }
  ArchetypeStorage& storage = archetype->storage;
  const u32 row = AllocateEntityRow(archetype);
  if (row == kInvalidRow) {
    entityTable.Remove(id);
    return 0;
  }
  Entity& clone = storage.EntityAt(row);
  clone.id = id;
  clone.location = reinterpret_cast<std::uintptr_t>(record);  // a reserved row's flag goes
  // The copy of Zolt::Entity takes name, tag and layer; the clone keeps its own id and record.
  const u32 sourceRow = static_cast<u32>(from->row);
  for (u64 column = 0; column < storage.ColumnCount(); ++column) {
    storage.Descriptors()[column]->CopyAssign(storage.Value(column, sourceRow),
                                              storage.Value(column, row));
  }
  record->row = static_cast<i32>(row);
  archetype->RowsChanged();

  const bool now = MayMoveRows();
  EmitAs(now, &PublishCreated, &CreatedSubscribed, id);
  for (const ComponentTypeDescriptor* d : archetype->entry->components) {
    EmitAs(now, d->OnAdd, d->AddSubscribed, id);
  }
  for (const ComponentTypeDescriptor* d : archetype->entry->tags) {
    EmitAs(now, d->OnAdd, d->AddSubscribed, id);
  }
  FinishClone(source, id, depth);
  return id;
}

void EntityManager::Clear() {
  if (!Core::CheckMainThread("Zolt::EntityManager::Clear")) return;
  m_Unsettled.store(false, std::memory_order_release);
  for (EventSlot& slot : m_Slots) {
    LockSlot(slot);
    slot.events.clear();
    slot.blocks = {};
    slot.deletions.clear();
    slot.busy.store(false, std::memory_order_release);
  }
  {
    std::lock_guard<std::mutex> lock(m_FiledMutex);
    for (Archetype* a : m_Filed) a->TakeFlushMark();
    m_Filed.clear();
  }
  m_Deferred.store(false, std::memory_order_release);
  entityTable.Clear();
  {
    std::lock_guard<std::mutex> lock(pendingMutex);
    pendingDestroy.clear();
  }
  std::lock_guard<std::mutex> lock(worldMutex);
  for (ArchetypeEntry& entry : archetypes) {
    entry.archetype->storage.DestroyAllRows();
    entry.archetype->destroyedIds.clear();
  }
}

}  // namespace Zolt
