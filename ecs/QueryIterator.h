// Zolt::QueryIterator: a row-by-row walk over the live rows of a query's archetypes on the
// calling thread, for code that cannot take a functor (the editor's hierarchy window). It
// flushes nothing; the query's rows must not change while it walks.
//
//   Zolt::QueryIterator it(query);
//   for (it.Begin(); !it.AtEnd(); it.Next()) Use(it.GetEntity());
#pragma once
#include <vector>

#include "core/Types.h"
#include "ecs/Archetype.h"
#include "ecs/ComponentFamily.h"
#include "ecs/QueryBase.h"

namespace Zolt {

struct Entity;

class QueryIterator {
public:
  // A walk over `query` (which must outlive the iterator); call Begin before use.
  explicit QueryIterator(QueryBase* query);

  // Positions on row 0 of the first archetype that has live rows (or at the end).
  void Begin();
  // Advances one row; past the last live row of an archetype, to row 0 of the next one that
  // has live rows (or to the end).
  void Next();
  // True once the walk has passed the last archetype.
  bool AtEnd() const { return archetypeIndex >= archetypeCount; }

  // The current row's Zolt::Entity (not at the end).
  Entity& GetEntity() const;
  // The current archetype (not at the end).
  Archetype* GetArchetype() const { return (*archetypes)[archetypeIndex]; }
  // The current row.
  u32 Row() const { return row; }
  // The current row's value of component T, or null when the archetype has no such column.
  template <typename T>
  T* Get() const {
    const ArchetypeStorage& storage = GetArchetype()->storage;
    const i32 column = storage.ColumnOf(DescriptorOf<T>().typeHash);
    return column < 0 ? nullptr : static_cast<T*>(storage.Value(static_cast<u64>(column), row));
  }

  std::vector<Archetype*>* archetypes = nullptr;  // the query's archetype list
  std::size_t archetypeCount = 0;                 // archetypes when the walk began
  std::size_t archetypeIndex = 0;                 // the current archetype
  u32 row = 0;                                    // the current row
  Entity* entities = nullptr;                     // the current archetype's Entity column
  u32 live = 0;                                   // the current archetype's live rows

private:
  // Moves to the first archetype from archetypeIndex on that has live rows.
  void SkipEmpty();
};

}  // namespace Zolt
