// The node arena's blocks, spots and poisoning.
#include "ai/bt/BTNodeArena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QUOR_BT_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOR_BT_ARENA_ASAN 1
#endif
#endif

#if defined(QUOR_BT_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#define QUOR_BT_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QUOR_BT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QUOR_BT_POISON(p, n) ((void)(p), (void)(n))
// Without the sanitizer both macros still evaluate their arguments, so these count as used and the
// calls need no conditions around them.
#define QUOR_BT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Quor::AI {

namespace {

// Hands out memory by moving an offset through the last block, and keeps given-back spots in a
// list that is searched first. Allocate tries a free spot of the exact size, then the rest of the
// last block, then a new block. Deallocate only lists the spot; blocks return to the heap in Reset
// or the destructor. One mutex guards this state, and space not handed out stays poisoned in
// sanitizer builds.
constexpr std::size_t kGrain = 16;

std::size_t RoundUp(std::size_t value, std::size_t align) { return (value + align - 1) / align * align; }

}  // namespace

BTNodeArena::BTNodeArena(std::size_t firstBlockBytes) : m_NextBlockBytes(std::max<std::size_t>(firstBlockBytes, 64)) {}

BTNodeArena::~BTNodeArena() {
  for (const Block& block : m_Blocks) {
    // The heap must get its memory back unpoisoned, or later users of these addresses would be
    // reported.
    QUOR_BT_UNPOISON(block.data, block.size);
    ::operator delete(block.data, std::align_val_t(block.align));
  }
}

void* BTNodeArena::Allocate(std::size_t bytes, std::size_t align) {
  // Every spot starts and ends on a 16-byte boundary: no two spots share a sanitizer granule.
  bytes = RoundUp(std::max<std::size_t>(bytes, 1), kGrain);
  align = std::max(align, kGrain);
  const std::lock_guard<std::mutex> lock(m_Mutex);
  ++m_Live;
  for (auto it = m_Free.begin(); it != m_Free.end(); ++it) {
    // Only an exact size fits: a free spot of 48 bytes is not split for a request of 32.
    if (it->bytes == bytes && reinterpret_cast<std::uintptr_t>(it->p) % align == 0) {
      void* p = it->p;
      m_Free.erase(it);
      QUOR_BT_UNPOISON(p, bytes);
      return p;
    }
  }
  if (!m_Blocks.empty() && align <= kMaxAlign) {
    const Block& last = m_Blocks.back();
    // Rounding the offset is enough because each block starts on at least a 64-byte boundary. With
    // 48 bytes used, a request for 32 aligned to 64 starts at 64 and leaves m_Used at 96.
    const std::size_t at = RoundUp(m_Used, align);
    if (at + bytes <= last.size) {
      m_Used = at + bytes;
      std::byte* p = last.data + at;
      QUOR_BT_UNPOISON(p, bytes);
      return p;
    }
  }
  // A new block: the planned size, or the request's own when it is larger (or more aligned).
  const std::size_t blockAlign = std::max(align, kMaxAlign);
  // A request of 3000 bytes, already rounded to 3008, gets a block of 3008 when 2048 was planned.
  const std::size_t size = RoundUp(std::max(bytes, m_NextBlockBytes), kMaxAlign);
  m_NextBlockBytes = kBlockBytes;
  auto* data = static_cast<std::byte*>(::operator new(size, std::align_val_t(blockAlign)));
  QUOR_BT_POISON(data, size);
  if (align > kMaxAlign && !m_Blocks.empty()) {
    // Keep filling the current block afterwards: the special one goes before it.
    m_Blocks.insert(m_Blocks.end() - 1, Block{data, size, blockAlign});
  } else {
    m_Blocks.push_back(Block{data, size, blockAlign});
    // m_Used always describes the block at the back of the list, so it changes only when the new
    // block goes there.
    m_Used = bytes;
  }
  QUOR_BT_UNPOISON(data, bytes);
  return data;
}

void BTNodeArena::Deallocate(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  // Must round as Allocate does, and `bytes` must be the size asked for there; otherwise the spot
  // is listed under a wrong size.
  bytes = RoundUp(std::max<std::size_t>(bytes, 1), kGrain);
  const std::lock_guard<std::mutex> lock(m_Mutex);
  --m_Live;
  QUOR_BT_POISON(p, bytes);
  m_Free.push_back(FreeSpot{p, bytes});
}

std::size_t BTNodeArena::Live() const {
  const std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Live;
}

bool BTNodeArena::Reset(std::size_t firstBlockBytes) {
  const std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_Live != 0) return false;
  for (const Block& block : m_Blocks) {
    QUOR_BT_UNPOISON(block.data, block.size);
    ::operator delete(block.data, std::align_val_t(block.align));
  }
  m_Blocks.clear();
  // The free spots point into the blocks just released, so both lists have to be emptied together.
  m_Free.clear();
  m_Used = 0;
  m_NextBlockBytes = std::max<std::size_t>(firstBlockBytes, 64);
  return true;
}

}  // namespace Quor::AI
