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
#include <mutex>
#include <vector>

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

  // Empties the world without events: no entity is left, nothing is queued; archetypes and
  // queries stay. Not while a pass runs.
  void Clear();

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
};

}  // namespace Zolt
