// Component access through the entity table: the entity's record names its archetype and row.
#include "ecs/World.h"

namespace Zolt {

void* World::GetComponentData(u64 id, u64 typeHash) {
  const EntityLocation* location = entityManager.entityTable.Find(id);
  if (location == nullptr || location->archetype == nullptr) return nullptr;
  const ArchetypeStorage& storage = location->archetype->storage;
  const i32 column = storage.ColumnOf(typeHash);
  if (column < 0 || location->row < 0 || static_cast<u32>(location->row) >= storage.Allocated()) {
    return nullptr;
  }
  return storage.Value(static_cast<u64>(column), static_cast<u32>(location->row));
}

}  // namespace Zolt
