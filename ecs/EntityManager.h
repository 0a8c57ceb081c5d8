// Zolt::EntityManager: one world's entity data: the entity table, the archetype list and map,
// and the world mutex that serialises finding and creating archetypes.
//
// The members are declared in the order the world is torn down in reverse: the archetype map
// (destroying every archetype) goes before the archetype list and the entity table.
#pragma once
#include <mutex>

#include "core/Types.h"
#include "ecs/Archetype.h"
#include "ecs/EntityTable.h"

namespace Zolt {

class EcsContext;
class World;

class EntityManager {
public:
  EntityManager(EcsContext* context_, World* world_) : context(context_), world(world_) {}
  EntityManager(const EntityManager&) = delete;
  EntityManager& operator=(const EntityManager&) = delete;

  EcsContext* context = nullptr;  // owning context (its registry)
  World* world = nullptr;         // owning world
  EntityTable entityTable;        // id to location, 32768 buckets
  ArchetypeList archetypes;       // every archetype in creation order, room for 512
  ArchetypeMap archetypeMap;      // signature to owned archetype, 1024 buckets
  std::mutex worldMutex;          // serialises finding and creating archetypes
};

}  // namespace Zolt
