// The sub-scenes' entity lists: appends, constant-time removal by emptying a slot, squeezing.
#include "scene/EntityList.h"

#include <algorithm>

EntityList::EntityList(std::initializer_list<u64> ids) { *this = ids; }

EntityList& EntityList::operator=(std::initializer_list<u64> ids) {
  clear();
  for (const u64 id : ids) push_back(id);
  return *this;
}

void EntityList::push_back(u64 id) {
  if (id == 0) return;
  Place& place = m_Where[id];
  if (place.count == 0) place.first = m_Slots.size();
  ++place.count;
  m_Slots.push_back(id);
  ++m_Count;
  ++m_Version;
}

bool EntityList::Remove(u64 id) {
  const auto found = m_Where.find(id);
  if (found == m_Where.end()) return false;
  Place& place = found->second;
  m_Slots[place.first] = 0;
  --m_Count;
  ++m_Version;
  if (--place.count == 0) {
    m_Where.erase(found);
  } else {
    // A listed duplicate: its next occurrence becomes the first (only duplicates pay the walk).
    std::size_t next = place.first + 1;
    while (m_Slots[next] != id) ++next;
    place.first = next;
  }
  if (m_Slots.size() - m_Count > std::max<std::size_t>(m_Count, 64)) Squeeze();
  return true;
}

bool EntityList::SwapFirst(u64 a, u64 b) {
  const auto pa = m_Where.find(a);
  const auto pb = m_Where.find(b);
  if (a == b || pa == m_Where.end() || pb == m_Where.end() || pa->second.count != 1 || pb->second.count != 1) {
    return false;
  }
  std::swap(m_Slots[pa->second.first], m_Slots[pb->second.first]);
  std::swap(pa->second.first, pb->second.first);
  ++m_Version;
  return true;
}

void EntityList::clear() {
  m_Slots.clear();
  ++m_Version;
  m_Where.clear();
  m_Count = 0;
}

u64 EntityList::back() const {
  auto last = std::find_if(m_Slots.rbegin(), m_Slots.rend(), [](u64 id) { return id != 0; });
  return last != m_Slots.rend() ? *last : 0;
}

void EntityList::Squeeze() {
  std::vector<u64> kept;
  kept.reserve(m_Count);
  for (std::size_t slot = 0; slot < m_Slots.size(); ++slot) {
    const u64 id = m_Slots[slot];
    if (id == 0) continue;
    Place& place = m_Where[id];
    if (place.first == slot) place.first = kept.size();
    kept.push_back(id);
  }
  m_Slots.swap(kept);
}

bool operator==(const EntityList& list, const std::vector<u64>& ids) {
  return list.size() == ids.size() && std::equal(list.begin(), list.end(), ids.begin());
}
