// EntityList: the entity ids of a sub-scene in filing order, the order its file lists them in.
// It reads like a std::vector<u64> (range-for, size, empty, back, push_back, comparison with a
// vector), but an id leaves it in constant time: removing marks the id's slot empty, and the
// empty slots are squeezed out once they outnumber the ids, so destroying or unloading N entities
// costs O(N) instead of a search through the list for each. Ids may be listed more than once;
// removing takes the first occurrence. Id 0 names no entity and is never listed.
//
// Like a vector, changing the list invalidates its iterators. Main thread only.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "core/Types.h"

class EntityList {
public:
  // Walks the listed ids in filing order, stepping over emptied slots.
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = u64;
    using difference_type = std::ptrdiff_t;
    using pointer = const u64*;
    using reference = const u64&;

    const_iterator() = default;
    const_iterator(const u64* at, const u64* end) : m_At(at), m_End(end) { Skip(); }
    reference operator*() const { return *m_At; }
    const_iterator& operator++() {
      ++m_At;
      Skip();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_At == other.m_At; }
    bool operator!=(const const_iterator& other) const { return m_At != other.m_At; }

  private:
    void Skip() {
      while (m_At != m_End && *m_At == 0) ++m_At;
    }
    const u64* m_At = nullptr;   // the current slot
    const u64* m_End = nullptr;  // one past the last slot
  };
  using iterator = const_iterator;
  using value_type = u64;

  EntityList() = default;
  EntityList(std::initializer_list<u64> ids);
  EntityList& operator=(std::initializer_list<u64> ids);

  // Appends `id` (0 is ignored); no duplicate check.
  void push_back(u64 id);
  // Removes the first occurrence of `id` (the following ids keep their order); false when it is
  // not listed.
  bool Remove(u64 id);
  // Exchanges the places of `a` and `b` when each is listed exactly once (the editor's reordering
  // of roots); false, nothing changed, otherwise.
  bool SwapFirst(u64 a, u64 b);
  // Whether `id` is listed.
  bool Contains(u64 id) const { return m_Where.count(id) != 0; }
  // Forgets every id.
  void clear();

  // A count of the changes made to the list (appends, removals, swaps, clears): two equal
  // readings mean the same list in the same order (a copy starts with its source's count).
  u64 Version() const { return m_Version; }
  // Number of listed ids.
  std::size_t size() const { return m_Count; }
  bool empty() const { return m_Count == 0; }
  // The last listed id (the list must not be empty).
  u64 back() const;
  const_iterator begin() const { return {m_Slots.data(), m_Slots.data() + m_Slots.size()}; }
  const_iterator end() const { return {m_Slots.data() + m_Slots.size(), m_Slots.data() + m_Slots.size()}; }
  // The listed ids as a vector, in filing order.
  std::vector<u64> ToVector() const { return {begin(), end()}; }

  friend bool operator==(const EntityList& list, const std::vector<u64>& ids);
  friend bool operator==(const std::vector<u64>& ids, const EntityList& list) { return list == ids; }
  friend bool operator!=(const EntityList& list, const std::vector<u64>& ids) { return !(list == ids); }
  friend bool operator==(const EntityList& a, const EntityList& b) { return a == b.ToVector(); }

private:
  // Where an id is listed: its first slot and how many times it is listed.
  struct Place {
    std::size_t first = 0;  // slot of the first occurrence
    u32 count = 0;          // occurrences
  };
  // Drops the emptied slots and renumbers the places (when they outnumber the ids).
  void Squeeze();

  std::vector<u64> m_Slots;                  // the ids in filing order; 0 marks an emptied slot
  std::unordered_map<u64, Place> m_Where;    // listed id -> its place
  std::size_t m_Count = 0;                   // ids listed (non-empty slots)
  u64 m_Version = 0;                         // changes made so far
};
