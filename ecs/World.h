// Zolt::World: one complete entity world: its system list and its entity data, the per-type
// component operations on its entities and the writing of an entity's record (ecs/EntityRecord.h).
// The engine has exactly one (the context's active world).
#pragma once
#include "core/Types.h"
#include "ecs/ComponentFamily.h"
#include "ecs/EntityManager.h"
#include "ecs/SystemList.h"

namespace Core {
class JsonArchive;
}  // namespace Core

namespace Zolt {

class EcsContext;

class World {
public:
  explicit World(EcsContext* context_)
      : context(context_), systemList(context_, this), entityManager(context_, this) {}
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Gives entity `id` the component or tag T (see EntityManager::AddComponents): nothing when
  // it has T; otherwise it moves to the archetype with T, then ComponentAdded<T> is published.
  // False when the entity does not exist or the move fails.
  template <typename T>
  static bool AddComponent(World* world, u64 id) {
    return world->entityManager.AddComponent<T>(id);
  }

  // Takes the component or tag T away from entity `id` (see EntityManager::RemoveComponents):
  // ComponentRemoved<T> while the value exists, then the move. Nothing when it lacks T.
  template <typename T>
  static bool RemoveComponent(World* world, u64 id) {
    return world->entityManager.RemoveComponent<T>(id);
  }

  // The address of entity `id`'s value of component T, or null when the entity does not exist
  // or lacks T (callers test presence first; nothing is read through a missing record). The
  // address is valid until the next structural change in the entity's archetype.
  template <typename T>
  static T* GetComponent(World* world, u64 id) {
    return world->entityManager.GetComponent<T>(id);
  }

  // True when entity `id` exists and has the component or tag T.
  template <typename T>
  static bool HasComponent(World* world, u64 id) {
    return world->entityManager.HasComponent<T>(id);
  }

  // The address of entity `id`'s value of the component with `typeHash`, or null.
  void* GetComponentData(u64 id, u64 typeHash) {
    return entityManager.GetComponentData(id, typeHash);
  }

  // Writes the record of entity `id` (its "ArchetypeSignature", its "EntityGUID" and "Data" with
  // one object holding every column's value, in column order) into the object the writer has
  // open. False, with nothing written and a warning on "APP", when the entity does not exist.
  bool WriteEntity(u64 id, Core::JsonArchive& writer);

  EcsContext* context = nullptr;  // owning context
  SystemList systemList;          // the systems, run once per frame; destroyed last
  EntityManager entityManager;    // the entity data
};

}  // namespace Zolt
