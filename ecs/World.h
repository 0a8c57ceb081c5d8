// Zolt::World: one complete entity world and the per-type component access of its entities.
#pragma once
#include "core/Types.h"
#include "ecs/ComponentFamily.h"
#include "ecs/EntityManager.h"

namespace Zolt {

class EcsContext;

class World {
public:
  explicit World(EcsContext* context_) : context(context_), entityManager(context_, this) {}
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The address of entity `id`'s value of component T, or null when the entity does not exist
  // or lacks T (callers test presence first; nothing is read through a missing record).
  template <typename T>
  static T* GetComponent(World* world, u64 id) {
    static_assert(!kIsTag<T>, "a tag has no value");
    return static_cast<T*>(world->GetComponentData(id, DescriptorOf<T>().typeHash));
  }

  // The address of entity `id`'s value of the component with `typeHash`, or null.
  void* GetComponentData(u64 id, u64 typeHash);

  EcsContext* context = nullptr;  // owning context
  EntityManager entityManager;    // the entity data
};

}  // namespace Zolt
