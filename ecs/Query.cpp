// The parts of the queries that do not depend on their types: masks, the start and end of a
// pass, and running a parallel pass's jobs.
#include "ecs/Query.h"

#include "core/Log.h"

namespace Zolt::Detail {

QueryTypeInfo MakeQueryTypeInfo(DescriptorList include, DescriptorList tags,
                                DescriptorList exclude) {
  for (const ComponentTypeDescriptor* d : include) {
    if (d->IsTag()) {
      Core::Log::Core()->error("Query fetches the tag \"{0}\", which has no value", d->name);
    }
  }
  for (const ComponentTypeDescriptor* d : tags) {
    if (!d->IsTag()) {
      Core::Log::Core()->error("Query requires \"{0}\" as a tag; it is a component", d->name);
    }
  }
  QueryTypeInfo info;
  info.key.include = MakeSignature(include).to_ullong();
  info.key.tags = MakeSignature(tags).to_ullong();
  info.key.exclude = MakeSignature(exclude).to_ullong();
  info.include = std::move(include);
  info.tags = std::move(tags);
  info.exclude = std::move(exclude);
  return info;
}

void PassList::Add(Archetype* archetype, u32 live) {
  const PassArchetype p{archetype, live, m_Rows};
  if (m_Count < kInline) {
    m_Inline[m_Count] = p;
  } else {
    m_More.push_back(p);
  }
  ++m_Count;
  m_Rows += live;
}

std::size_t PassList::IndexOf(u32 row) const {
  // Archetypes are few: a binary search over their first rows.
  std::size_t low = 0;
  std::size_t high = m_Count;
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    if ((*this)[middle].first <= row) {
      low = middle;
    } else {
      high = middle;
    }
  }
  // Skip archetypes without rows that share the first row of the next.
  while (low + 1 < m_Count && (*this)[low].first + (*this)[low].live <= row) ++low;
  return low;
}

void BeginPass(QueryBase& query, PassList& pass) {
  if (query.entityManager == nullptr) return;
  // The changes that jobs made since the last sync point are seen by this pass.
  EntityManager& entities = *query.entityManager;
  if (entities.HasDeferredChanges() && entities.MayMoveRows()) entities.ApplyDeferredChanges();
  // Archetypes are added to the list under the world mutex, also from jobs.
  std::lock_guard<std::mutex> lock(query.entityManager->worldMutex);
  for (Archetype* a : *query.GetArchetypes()) pass.Add(a, a->BeginPass());
}

void EndPass(const PassList& pass) {
  for (std::size_t i = 0; i < pass.size(); ++i) pass[i].archetype->EndPass();
}

void ReportMissingColumn(const char* name) {
  Core::Log::Core()->error("An archetype of a query has no column of \"{0}\"", name);
}

}  // namespace Zolt::Detail
