// Zolt::EntityTable: entity id to the entity's place in storage (archetype and row), one per
// world. Its home bucket is the id's low 15 bits: ids are random 64-bit GUIDs, so those bits are
// already well spread. Every entity's Zolt::Entity value keeps the address of its record here.
#pragma once
#include "core/Types.h"
#include "ecs/ConcurrentHashMap.h"

namespace Zolt {

class Archetype;

// Where an entity is stored.
struct EntityLocation {
  i32 row = 0;                     // the entity's row in its archetype
  Archetype* archetype = nullptr;  // the archetype that stores the entity
};
static_assert(alignof(EntityLocation) >= 2, "bit 0 of a location's address is the destroyed flag");

// Home of an entity id: the id itself (the table keeps its low bits).
struct EntityIdHome {
  u64 operator()(u64 id) const { return id; }
};

// Number of live entities a world can hold.
inline constexpr u32 kMaxEntities = 32768;

class EntityTable : public ConcurrentHashMap<u64, EntityLocation, kMaxEntities, EntityIdHome> {
  using Base = ConcurrentHashMap<u64, EntityLocation, kMaxEntities, EntityIdHome>;

public:
  using Base::Find;

  // Files `id` at (archetype, row) and returns the address of the stored record; null when the
  // id is already in the table or the table is full (`result` says which).
  EntityLocation* Insert(u64 id, Archetype* archetype, i32 row, InsertResult* result = nullptr) {
    return Base::Insert(id, EntityLocation{row, archetype}, result);
  }
};

}  // namespace Zolt
