// Quor::AI::BTNodeArena: the memory a behaviour tree's nodes are made in, so the nodes of one tree
// (object and shared-pointer control block together) lie side by side instead of wherever the
// heap puts each one. A walk touches every node of its tree at every step; spread over the heap,
// most of those visits miss the cache.
//
// A node made here is an ordinary shared pointer (std::allocate_shared with BTArenaAllocator):
// owners, weak references, and destruction when the last owner lets go are what they are for any
// other node. Only the memory differs: it is handed out from blocks of a few kilobytes; a freed
// node's place is taken again by the next node of the same size, and the blocks go when the
// arena and every node made in it are gone (each node keeps its arena alive).
//
// Thread use: nodes live on the main thread, but a tree file may be read by a loading job, so
// the few calls here take a lock. Under AddressSanitizer free and unused space is poisoned.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Quor::AI {

class BTNodeArena {
public:
  // An arena whose first block holds `firstBlockBytes` (later blocks: kBlockBytes or the request).
  explicit BTNodeArena(std::size_t firstBlockBytes = kBlockBytes);
  ~BTNodeArena();
  BTNodeArena(const BTNodeArena&) = delete;
  BTNodeArena& operator=(const BTNodeArena&) = delete;

  // Size of the blocks after the first.
  static constexpr std::size_t kBlockBytes = 2048;
  // The alignment of every block.
  static constexpr std::size_t kMaxAlign = 64;

  // `bytes` of memory aligned to `align` (a power of two; above kMaxAlign it gets a block of its own).
  void* Allocate(std::size_t bytes, std::size_t align);
  // Gives back what Allocate returned for `bytes`.
  void Deallocate(void* p, std::size_t bytes);
  // Allocations not given back yet.
  std::size_t Live() const;
  // When nothing is live: drops every block; the next block holds `firstBlockBytes`. False (and
  // nothing done) while something is live.
  bool Reset(std::size_t firstBlockBytes);

  // A new T made by `arena` (object and control block in one allocation there).
  template <class T, class... Args>
  static std::shared_ptr<T> Make(const std::shared_ptr<BTNodeArena>& arena, Args&&... args);

private:
  struct Block {
    std::byte* data;
    std::size_t size;
    std::size_t align;
  };
  struct FreeSpot {
    void* p;
    std::size_t bytes;
  };

  mutable std::mutex m_Mutex;
  std::vector<Block> m_Blocks;      // every block, the one being filled last
  std::vector<FreeSpot> m_Free;     // given-back spots, reused by a request of the same size
  std::size_t m_Used = 0;           // bytes handed out of the last block
  std::size_t m_Live = 0;           // allocations not given back
  std::size_t m_NextBlockBytes;     // size of the next block
};

// The standard allocator interface over a shared arena; every copy keeps the arena alive.
template <class T>
class BTArenaAllocator {
public:
  using value_type = T;

  explicit BTArenaAllocator(std::shared_ptr<BTNodeArena> arena) : m_Arena(std::move(arena)) {}
  template <class U>
  BTArenaAllocator(const BTArenaAllocator<U>& other) : m_Arena(other.Arena()) {}

  T* allocate(std::size_t n) { return static_cast<T*>(m_Arena->Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, std::size_t n) { m_Arena->Deallocate(p, n * sizeof(T)); }
  const std::shared_ptr<BTNodeArena>& Arena() const { return m_Arena; }

  template <class U>
  bool operator==(const BTArenaAllocator<U>& other) const {
    return m_Arena == other.Arena();
  }
  template <class U>
  bool operator!=(const BTArenaAllocator<U>& other) const {
    return m_Arena != other.Arena();
  }

private:
  std::shared_ptr<BTNodeArena> m_Arena;
};

template <class T, class... Args>
std::shared_ptr<T> BTNodeArena::Make(const std::shared_ptr<BTNodeArena>& arena, Args&&... args) {
  if (arena == nullptr) return std::make_shared<T>(std::forward<Args>(args)...);
  return std::allocate_shared<T>(BTArenaAllocator<T>(arena), std::forward<Args>(args)...);
}

}  // namespace Quor::AI
