// SpinTeam: the best a parallel loop can do on this machine at the moment it is measured, as a
// peer for the scheduler's figures. Its helper threads never sleep: they spin on a generation
// counter (as an OpenMP team with OMP_WAIT_POLICY=active does), so a loop handed to them pays no
// push, no wake-up and no range hand-out, only an even split into one contiguous part per thread.
// On a quiet machine it runs a loop about `threads` times faster than one thread; on a machine
// whose cores are busy with other work it shows how much of that is left, which is the ceiling
// for the scheduler's ParallelFor and parallel passes measured beside it.
//
// The helpers burn their cores while the team lives, so a benchmark makes one only for the time
// it measures the team, never while it measures the scheduler.
#pragma once
#include <atomic>
#include <thread>
#include <vector>

#include "core/Types.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace QuorBench {

class SpinTeam {
public:
  // Starts `helpers` spinning threads (the calling thread is one more member).
  explicit SpinTeam(u32 helpers) {
    for (u32 i = 0; i < helpers; ++i) m_Threads.emplace_back([this, i] { Spin(i + 1); });
  }
  ~SpinTeam() {
    m_Stop.store(true, std::memory_order_release);
    for (std::thread& t : m_Threads) t.join();
  }
  SpinTeam(const SpinTeam&) = delete;
  SpinTeam& operator=(const SpinTeam&) = delete;

  // Threads of the team, the calling thread included.
  u32 Size() const { return static_cast<u32>(m_Threads.size()) + 1; }

  // Calls fn(i) for every i in [0, count), each thread a contiguous part, and returns when all
  // parts are done.
  template <typename F>
  void For(u32 count, F& fn) {
    m_Count = count;
    m_Context = &fn;
    m_Call = [](void* context, u32 begin, u32 end) {
      F& f = *static_cast<F*>(context);
      for (u32 i = begin; i < end; ++i) f(i);
    };
    m_Finished.store(0, std::memory_order_relaxed);
    m_Generation.fetch_add(1, std::memory_order_release);
    RunPart(0);
    const u32 helpers = Size() - 1;
    while (m_Finished.load(std::memory_order_acquire) < helpers) Relax();
  }

private:
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
  }
  void RunPart(u32 part) {
    const u64 parts = Size();
    const u32 begin = static_cast<u32>(m_Count * part / parts);
    const u32 end = static_cast<u32>(m_Count * (part + 1) / parts);
    m_Call(m_Context, begin, end);
  }
  void Spin(u32 part) {
    u64 seen = 0;
    while (!m_Stop.load(std::memory_order_acquire)) {
      const u64 generation = m_Generation.load(std::memory_order_acquire);
      if (generation == seen) {
        Relax();
        continue;
      }
      seen = generation;
      RunPart(part);
      m_Finished.fetch_add(1, std::memory_order_release);
    }
  }

  std::vector<std::thread> m_Threads;      // the helpers, spinning
  std::atomic<u64> m_Generation{0};        // raised once per loop
  std::atomic<u32> m_Finished{0};          // helpers done with the current loop
  std::atomic<bool> m_Stop{false};         // set by the destructor
  u32 m_Count = 0;                         // indices of the current loop
  void* m_Context = nullptr;               // its function object
  void (*m_Call)(void*, u32, u32) = nullptr;  // calls it for a part
};

}  // namespace QuorBench
