// Zolt::EntityManager: one world's entity data: the entity table, the archetype list and map,
// the world mutex that serialises finding and creating archetypes and queries, and the query
// cache.
//
// The members are declared in the reverse of the order the world is torn down in: the query map
// (destroying every query) goes first, then the query keys, the mutex, the archetype map
// (destroying every archetype), the archetype list and the entity table.
#pragma once
#include <mutex>
#include <vector>

#include "core/Types.h"
#include "ecs/Archetype.h"
#include "ecs/EntityTable.h"
#include "ecs/QueryBase.h"

namespace Zolt {

class EcsContext;
class World;

class EntityManager {
public:
  EntityManager(EcsContext* context_, World* world_) : context(context_), world(world_) {}
  EntityManager(const EntityManager&) = delete;
  EntityManager& operator=(const EntityManager&) = delete;

  EcsContext* context = nullptr;    // owning context (its registry)
  World* world = nullptr;           // owning world
  EntityTable entityTable;          // id to location, 32768 buckets
  ArchetypeList archetypes;         // every archetype in creation order, room for 512
  ArchetypeMap archetypeMap;        // signature to owned archetype, 1024 buckets
  std::mutex worldMutex;            // serialises finding and creating archetypes and queries
  std::vector<QueryKey> queryKeys;  // the key of every cached query, in creation order
  QueryMap queryMap;                // query key to owned query, 128 buckets
};

}  // namespace Zolt
