// The world's query cache: Zolt::QueryKey (the three masks of a query), its hash, the polymorphic
// base of every cached query, and Zolt::QueryMap, the table from key to owned query.
#pragma once
#include <memory>
#include <vector>

#include "core/Types.h"
#include "ecs/ConcurrentHashMap.h"

namespace Zolt {

class Archetype;

// The masks of one query.
struct QueryKey {
  u64 include = 0;  // components an entity must have
  u64 tags = 0;     // tags it must have
  u64 exclude = 0;  // types it must not have

  bool operator==(const QueryKey& o) const {
    return include == o.include && tags == o.tags && exclude == o.exclude;
  }
};

// The hash under which a key is filed: the FNV-1a 64 of each mask (include, tags, exclude)
// folded into a seed with seed ^= h + 0x9e3779b9 + (seed << 6) + (seed >> 2).
inline u64 QueryKeyHash(const QueryKey& key) {
  u64 seed = 0;
  for (const u64 mask : {key.include, key.tags, key.exclude}) {
    const u64 h = Fnv1a64(mask);
    seed ^= h + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
  }
  return seed;
}

class EntityManager;

// Base of every cached query.
//
// Two query types can have the same masks (the same types listed in another order, or fetched
// const in one and writable in the other); the map files one query per key, and the queries of
// the other types with that key hang off it on the sameKey chain, each with its own list.
class QueryBase {
public:
  virtual ~QueryBase() = default;
  // The query's matching archetypes, in the order they were added.
  virtual std::vector<Archetype*>* GetArchetypes() = 0;
  // Offers a newly created archetype; the query keeps it when the masks match.
  virtual void AddArchetype(Archetype* archetype) = 0;

  const void* typeTag = nullptr;         // identifies the query's class (one per Query type)
  EntityManager* entityManager = nullptr;  // the world's entity data (its world mutex)
  std::unique_ptr<QueryBase> sameKey;    // the next query type with the same masks, or null
};

// Home of a query key: its QueryKeyHash.
struct QueryKeyHome {
  u64 operator()(const QueryKey& key) const { return QueryKeyHash(key); }
};

// Query key to owned query, 128 buckets; destroying the map destroys every query.
using QueryMap = ConcurrentHashMap<QueryKey, std::unique_ptr<QueryBase>, 128, QueryKeyHome>;

}  // namespace Zolt
