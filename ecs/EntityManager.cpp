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

// ---- Archetypes ----

Archetype* EntityManager::GetOrCreateArchetype(const DescriptorList& components,
                                               const DescriptorList& tags) {
  const Signature signature = MakeSignature(tags) | MakeSignature(components);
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

EntityLocation* EntityManager::FindLive(u64 id) {
  if (id == 0) return nullptr;
  EntityLocation* record = entityTable.Find(id);
  if (record == nullptr || record->archetype == nullptr || record->row < 0) return nullptr;
  const ArchetypeStorage& storage = record->archetype->storage;
  if (static_cast<u32>(record->row) >= storage.Allocated()) return nullptr;
  if (storage.EntityAt(static_cast<u32>(record->row)).IsDestroyed()) return nullptr;
  return record;
}

bool EntityManager::HasComponent(u64 id, const ComponentTypeDescriptor& type) {
  const EntityLocation* record = FindLive(id);
  if (record == nullptr || type.id >= 64) return false;
  return record->archetype->entry->signature.test(type.id);
}

void* EntityManager::GetComponentData(u64 id, u64 typeHash) {
  const EntityLocation* record = FindLive(id);
  if (record == nullptr) return nullptr;
  const ArchetypeStorage& storage = record->archetype->storage;
  const i32 column = storage.ColumnOf(typeHash);
  if (column < 0) return nullptr;
  return storage.Value(static_cast<u64>(column), static_cast<u32>(record->row));
}

bool EntityManager::EntityExists(u64 id) { return FindLive(id) != nullptr; }

// ---- Adding, removing, moving ----

bool EntityManager::AddComponents(u64 id, const DescriptorList& components,
                                  const DescriptorList& tags) {
  const EntityLocation* record = FindLive(id);
  if (record == nullptr) return false;
  const ArchetypeEntry& from = *record->archetype->entry;
  Signature present = from.signature;
  DescriptorList newComponents = from.components;
  DescriptorList newTags = from.tags;
  DescriptorList added;  // components first, then tags, in the given order
  for (const ComponentTypeDescriptor* d : components) {
    if (present.test(d->id)) continue;
    present.set(d->id);
    newComponents.push_back(d);
    added.push_back(d);
  }
  for (const ComponentTypeDescriptor* d : tags) {
    if (present.test(d->id)) continue;
    present.set(d->id);
    newTags.push_back(d);
    added.push_back(d);
  }
  if (added.empty()) return true;
  if (!MoveEntity(id, newComponents, newTags)) return false;
  for (const ComponentTypeDescriptor* d : added) d->OnAdd(id);
  return true;
}

bool EntityManager::RemoveComponents(u64 id, const DescriptorList& components,
                                     const DescriptorList& tags) {
  const EntityLocation* record = FindLive(id);
  if (record == nullptr) return false;
  const ArchetypeEntry& from = *record->archetype->entry;
  DescriptorList newComponents = from.components;
  DescriptorList newTags = from.tags;
  DescriptorList removed;  // components first, then tags, in the given order
  auto take = [&removed](DescriptorList& list, const ComponentTypeDescriptor* d) {
    auto it = std::find(list.begin(), list.end(), d);
    if (it == list.end()) return;
    list.erase(it);
    removed.push_back(d);
  };
  for (const ComponentTypeDescriptor* d : components) take(newComponents, d);
  for (const ComponentTypeDescriptor* d : tags) take(newTags, d);
  if (removed.empty()) return true;
  // The target must exist before anyone hears of the removal.
  if (GetOrCreateArchetype(newComponents, newTags) == nullptr) return false;
  for (const ComponentTypeDescriptor* d : removed) d->OnRemove(id);
  return MoveEntity(id, newComponents, newTags);
}

bool EntityManager::MoveEntity(u64 id, const DescriptorList& components,
                               const DescriptorList& tags) {
  EntityLocation* record = FindLive(id);
  if (record == nullptr) return false;
  Archetype* from = record->archetype;
  Archetype* to = GetOrCreateArchetype(components, tags);
  if (to == nullptr) return false;
  if (to == from) return true;
  if (from->storage.DeletedCount() >= kMaxDeletedRows) {
    Core::Log::Core()->error(
        "Cannot move entity {0}: its archetype has {1} deletions waiting for the end of a pass",
        id, kMaxDeletedRows);
    return false;
  }
  const u32 target = to->storage.AllocateRow();
  if (target == kInvalidRow) return false;
  const u32 source = static_cast<u32>(record->row);

  // The values both archetypes have move along; Zolt::Entity carries the id and the record.
  const ArchetypeStorage& q = from->storage;
  const ArchetypeStorage& r = to->storage;
  for (u64 column = 0; column < r.ColumnCount(); ++column) {
    const ComponentTypeDescriptor* d = r.Descriptors()[column];
    const i32 old = q.ColumnOf(d->typeHash);
    if (old < 0) continue;
    d->MoveAssign(q.Value(static_cast<u64>(old), source), r.Value(column, target));
  }
  // The record follows first: making the new rows live may compact the target, which updates
  // the record of every row it moves.
  record->archetype = to;
  record->row = static_cast<i32>(target);
  to->MakeRowsLiveUnlessWalked(false);

  from->storage.EntityAt(source).SetDestroyed();
  if (!from->storage.MarkRowDeleted(source)) {
    Core::Log::Core()->critical("Entity {0} left a row behind in its old archetype", id);
  }
  from->MakeRowsLiveUnlessWalked(true);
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
  if (FindLive(id) == nullptr) return;
  // Children go first, so none is left pointing at a dead parent.
  std::vector<u64> descendants;
  CollectDescendants(id, descendants);
  for (const u64 each : descendants) DestroyOne(each);
  DestroyOne(id);
}

void EntityManager::DestroyOne(u64 id) {
  if (FindLive(id) == nullptr) return;
  const HierarchyHooks& hooks = GetHierarchyHooks();
  if (hooks.detachFromParent != nullptr) hooks.detachFromParent(*world, id);
  const EntityLocation* record = FindLive(id);
  if (record == nullptr) return;
  const Archetype* archetype = record->archetype;
  if (archetype->storage.DeletedCount() >= kMaxDeletedRows) {
    Core::Log::Core()->error(
        "Cannot destroy entity {0}: its archetype has {1} deletions waiting for the end of a pass",
        id, kMaxDeletedRows);
    return;
  }
  for (const ComponentTypeDescriptor* d : archetype->entry->components) d->OnRemove(id);
  for (const ComponentTypeDescriptor* d : archetype->entry->tags) d->OnRemove(id);
  Core::Event::Publish(EntityDestroyed{id});

  // A handler may have moved or destroyed the entity meanwhile: the record says where it is.
  record = FindLive(id);
  if (record == nullptr) return;
  Archetype* a = record->archetype;
  const u32 row = static_cast<u32>(record->row);
  a->storage.EntityAt(row).SetDestroyed();
  if (!a->storage.MarkRowDeleted(row)) {
    Core::Log::Core()->critical("Entity {0} left its row behind", id);
  }
  a->FlushDestroyed(id);
}

// ---- Cloning ----

u64 EntityManager::CloneEntity(u64 source, u64 newId, u32 depth) {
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
  const u32 row = storage.AllocateRow();
  if (row == kInvalidRow) {
    entityTable.Remove(id);
    return 0;
  }
  Entity& clone = storage.EntityAt(row);
  clone.id = id;
  clone.SetLocation(record);
  // The copy of Zolt::Entity takes name, tag and layer; the clone keeps its own id and record.
  const u32 sourceRow = static_cast<u32>(from->row);
  for (u64 column = 0; column < storage.ColumnCount(); ++column) {
    storage.Descriptors()[column]->CopyAssign(storage.Value(column, sourceRow),
                                              storage.Value(column, row));
  }
  record->row = static_cast<i32>(row);
  archetype->MakeRowsLiveUnlessWalked(false);

  Core::Event::Publish(EntityCreated{id});
  for (const ComponentTypeDescriptor* d : archetype->entry->components) d->OnAdd(id);
  for (const ComponentTypeDescriptor* d : archetype->entry->tags) d->OnAdd(id);
  FinishClone(source, id, depth);
  return id;
}

void EntityManager::Clear() {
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
