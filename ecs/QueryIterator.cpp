// The sequential query walk.
#include "ecs/QueryIterator.h"

#include "ecs/Entity.h"

namespace Zolt {

// Keeps the address of the query's own archetype list, not a copy; a null query gives a walk that
// is at its end after Begin.
QueryIterator::QueryIterator(QueryBase* query)
    : archetypes(query != nullptr ? query->GetArchetypes() : nullptr) {}

void QueryIterator::Begin() {
  archetypeCount = archetypes != nullptr ? archetypes->size() : 0;
  archetypeIndex = 0;
  SkipEmpty();
}

void QueryIterator::Next() {
  if (AtEnd()) return;
  if (++row < live) return;
  ++archetypeIndex;
  SkipEmpty();
}

// With live counts 0, 3, 0, 2 the walk takes three rows of the second archetype, then two of the
// fourth.
void QueryIterator::SkipEmpty() {
  row = 0;
  for (; archetypeIndex < archetypeCount; ++archetypeIndex) {
    ArchetypeStorage& storage = (*archetypes)[archetypeIndex]->storage;
    live = storage.Live();
    if (live != 0) {
      entities = &storage.EntityAt(0);
      return;
    }
  }
  entities = nullptr;
  live = 0;
}

Entity& QueryIterator::GetEntity() const { return entities[row]; }

}  // namespace Zolt
