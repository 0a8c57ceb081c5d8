// Zolt::ConcurrentHashMap: the fixed-capacity hash table behind the entity world's lookups (type
// hash to descriptor, entity id to location, signature to archetype, query key to query).
//
// It never allocates, grows or rehashes: N buckets live inside the object. Every key has a home
// bucket; the keys of one home form a chain threaded through the array by 16-bit offsets counted
// from the home (modulo N), so a chain may pass through buckets that are homes of other chains.
// Each bucket has its own lock, which guards the chain that starts at it: a one-byte spin lock,
// since it is held only for a short walk (and it keeps a bucket of the entity table at 32 bytes). An insert holds only
// its home's lock and claims a free bucket anywhere with one compare-and-exchange of that bucket's
// `next`, which is why `next` is atomic: inserts of other homes race on it. A full table refuses
// an insert instead of probing forever.
#pragma once
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>

#include "core/Types.h"

namespace Zolt {

// FNV-1a 64 over `size` bytes.
inline u64 Fnv1a64(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  u64 h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// FNV-1a 64 over the 8 bytes of `value`, lowest byte first.
inline u64 Fnv1a64(u64 value) {
  u64 h = 0xcbf29ce484222325ull;
  for (int i = 0; i < 8; ++i) {
    h ^= (value >> (8 * i)) & 0xFFu;
    h *= 0x100000001b3ull;
  }
  return h;
}

// A one-byte lock for very short critical sections: spins with a pause, then yields.
class SpinLock {
public:
  void lock() {
    while (m_Taken.exchange(true, std::memory_order_acquire)) {
      u32 spins = 0;
      while (m_Taken.load(std::memory_order_relaxed)) {
        if (++spins < 64) {
          Pause();
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { m_Taken.store(false, std::memory_order_release); }

private:
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::atomic<bool> m_Taken{false};  // held
};

// What an insert did.
enum class InsertResult {
  Inserted,   // the key was stored
  Duplicate,  // the key was already present; nothing changed
  Full,       // no free bucket was left; nothing changed
};

namespace Detail {
// Logs on "CORE" that a table of `buckets` buckets refused a key because it is full.
void ReportFullTable(u32 buckets);
}  // namespace Detail

// Fixed table of N buckets (N a power of two, at most 32768) from K to V. `Home` maps a key to a
// number whose low bits select the key's home bucket. V is destroyed with the table, so a table
// of owning pointers owns its values.
template <typename K, typename V, u32 N, typename Home>
class ConcurrentHashMap {
  static_assert(N >= 2 && N <= 32768 && (N & (N - 1)) == 0, "N must be a power of two up to 32768");

public:
  // `next` of a free bucket.
  static constexpr u16 kFree = 0xFFFF;
  // `next` of a chain's last bucket; `head` of an empty chain.
  static constexpr u16 kEndOfChain = 0xFFFE;
  // Number of buckets.
  static constexpr u32 kBuckets = N;

  ConcurrentHashMap() = default;
  ConcurrentHashMap(const ConcurrentHashMap&) = delete;
  ConcurrentHashMap& operator=(const ConcurrentHashMap&) = delete;

  // The value stored under `key`, or null. The address stays valid until the key is removed.
  V* Find(const K& key) {
    const u32 home = HomeOf(key);
    std::lock_guard<SpinLock> lock(m_Buckets[home].lock);
    Bucket* b = FindLocked(home, key);
    return b != nullptr ? &b->value : nullptr;
  }

  // Stores `key` with `value` and returns the stored value's address; null when the key is
  // present (the first value stays) or the table is full (logged on "CORE").
  V* Insert(const K& key, V value, InsertResult* result = nullptr) {
    const u32 home = HomeOf(key);
    Bucket& h = m_Buckets[home];
    std::lock_guard<SpinLock> lock(h.lock);
    if (FindLocked(home, key) != nullptr) {
      if (result != nullptr) *result = InsertResult::Duplicate;
      return nullptr;
    }
    // Probe linearly from the home; the claim links the new bucket in front of the chain.
    for (u32 step = 0; step < N; ++step) {
      const u32 index = (home + step) & (N - 1);
      Bucket& b = m_Buckets[index];
      // A plain look first: an occupied bucket is passed without a locked instruction.
      if (b.next.load(std::memory_order_relaxed) != kFree) continue;
      u16 expected = kFree;
      if (!b.next.compare_exchange_strong(expected, h.head, std::memory_order_acq_rel,
                                          std::memory_order_relaxed)) {
        continue;  // another home claimed it first
      }
      b.key = key;
      h.head = static_cast<u16>(step);
      b.value = std::move(value);  // before the unlock, so a Find never sees the key without it
      if (result != nullptr) *result = InsertResult::Inserted;
      return &b.value;
    }
    Detail::ReportFullTable(N);
    if (result != nullptr) *result = InsertResult::Full;
    return nullptr;
  }

  // Unlinks the key's bucket from its chain and frees it; false when the key is absent. The
  // bucket keeps its old key and value until it is claimed again.
  bool Remove(const K& key) {
    const u32 home = HomeOf(key);
    Bucket& h = m_Buckets[home];
    std::lock_guard<SpinLock> lock(h.lock);
    Bucket* previous = nullptr;
    u16 offset = h.head;
    while (offset != kEndOfChain) {
      Bucket& b = m_Buckets[(home + offset) & (N - 1)];
      const u16 next = b.next.load(std::memory_order_relaxed);
      if (b.key == key) {
        if (previous != nullptr) {
          previous->next.store(next, std::memory_order_relaxed);
        } else {
          h.head = next;
        }
        b.next.store(kFree, std::memory_order_release);
        return true;
      }
      previous = &b;
      offset = next;
    }
    return false;
  }

  // Puts every bucket back into the new state (no key, default value, free, empty chain). Only
  // safe while no other thread uses the table.
  void Clear() {
    for (Bucket& b : m_Buckets) {
      b.key = K{};
      b.value = V{};
      b.next.store(kFree, std::memory_order_relaxed);
      b.head = kEndOfChain;
    }
  }

  // Home bucket of `key`.
  static u32 HomeOf(const K& key) { return static_cast<u32>(Home{}(key)) & (N - 1); }

  // Index of the bucket holding `key`, or -1 (for tests and diagnostics).
  i32 IndexOf(const K& key) {
    const u32 home = HomeOf(key);
    std::lock_guard<SpinLock> lock(m_Buckets[home].lock);
    Bucket* b = FindLocked(home, key);
    return b != nullptr ? static_cast<i32>(b - m_Buckets) : -1;
  }
  // `head` of bucket `index` as a home: offset of its chain's first bucket, or kEndOfChain
  // (for tests and diagnostics; index < N).
  u16 HeadOffset(u32 index) {
    std::lock_guard<SpinLock> lock(m_Buckets[index].lock);
    return m_Buckets[index].head;
  }
  // `next` of bucket `index`: kFree, kEndOfChain or an offset from the chain's home (for tests
  // and diagnostics; index < N).
  u16 NextOffset(u32 index) const { return m_Buckets[index].next.load(std::memory_order_acquire); }

private:
  struct Bucket {
    K key{};                       // the key, while the bucket is occupied
    V value{};                     // the value stored with the key
    std::atomic<u16> next{kFree};  // kFree, kEndOfChain, or offset of the chain's next bucket
    u16 head = kEndOfChain;        // as a home: offset of its chain's first bucket
    SpinLock lock;                 // guards the chain that starts here
  };

  // Walks the chain of `home` (whose lock is held) for `key`.
  Bucket* FindLocked(u32 home, const K& key) {
    u16 offset = m_Buckets[home].head;
    while (offset != kEndOfChain) {
      Bucket& b = m_Buckets[(home + offset) & (N - 1)];
      if (b.key == key) return &b;
      offset = b.next.load(std::memory_order_relaxed);
    }
    return nullptr;
  }

  Bucket m_Buckets[N];  // the whole table, allocated with its owner
};

}  // namespace Zolt
