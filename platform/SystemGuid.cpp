// getrandom-backed system GUIDs and the replaceable source seam used by tests.
//
// One getrandom call per GUID made entity creation a system call each; the real source keeps a
// small per-thread pool instead, refilled with one call per 64 GUIDs. Every GUID still takes 16
// fresh bytes from the kernel's generator, never reused: a pool is private to its thread, and a
// process made by fork throws the copy it inherited away before its first GUID.
#include "platform/SystemGuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace Platform {
namespace {

std::atomic<SystemGuidSource> g_Source{&GenerateSystemGuid};

constexpr std::size_t kGuidBytes = 16;
constexpr std::size_t kPooledGuids = 64;  // GUIDs per getrandom call

// Counts the forks of this process: a pool filled before the last one is stale in the child.
std::atomic<unsigned> g_Forks{0};
void OnForkChild() { g_Forks.fetch_add(1, std::memory_order_relaxed); }

// One thread's unused random bytes.
struct Pool {
  unsigned char bytes[kGuidBytes * kPooledGuids] = {};
  std::size_t next = kPooledGuids;  // index of the next unused GUID; kPooledGuids: empty
  unsigned forks = 0;               // g_Forks when it was filled
};
thread_local Pool t_Pool;

// Fills `out` with `size` bytes from getrandom; false when the kernel gives none.
bool Random(unsigned char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = getrandom(out + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool GenerateSystemGuid(SystemGuid& out) {
  static std::once_flag forkHandler;
  std::call_once(forkHandler, [] { pthread_atfork(nullptr, nullptr, &OnForkChild); });

  Pool& pool = t_Pool;
  const unsigned forks = g_Forks.load(std::memory_order_relaxed);
  if (pool.next >= kPooledGuids || pool.forks != forks) {
    if (!Random(pool.bytes, sizeof(pool.bytes))) {
      pool.next = kPooledGuids;
      return false;
    }
    pool.next = 0;
    pool.forks = forks;
  }
  unsigned char* bytes = pool.bytes + pool.next * kGuidBytes;
  ++pool.next;
  // Version 4 / variant 1 bits, as a Windows GUID from CoCreateGuid carries them.
  bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  SystemGuid g;
  std::memcpy(&g.data1, bytes, 4);
  std::memcpy(&g.data2, bytes + 4, 2);
  std::memcpy(&g.data3, bytes + 6, 2);
  std::memcpy(g.data4, bytes + 8, 8);
  std::memset(bytes, 0, kGuidBytes);  // used once: nothing of it stays behind
  out = g;
  return true;
}

void SetSystemGuidSource(SystemGuidSource source) {
  g_Source.store(source ? source : &GenerateSystemGuid);
}

SystemGuidSource GetSystemGuidSource() { return g_Source.load(); }

}  // namespace Platform
