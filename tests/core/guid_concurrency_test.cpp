// GUID generation from many threads at once: no duplicates, no races, none 0.
#include "core/GUID.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(GuidConcurrency, TenMillionFromEightThreadsHaveNoDuplicates) {
  // Each thread draws from its own pool of random bytes: no two may hand out the same bytes.
  constexpr int kThreads = 8;
  constexpr int kPerThread = 1250000;
  // made[t][b]: the numbers thread t made whose top three bits are b, so that the check below
  // can sort the eight ranges on eight threads.
  std::vector<std::array<std::vector<u64>, kThreads>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &made] {
      for (auto& range : made[t]) range.reserve(kPerThread / kThreads * 2);
      for (int i = 0; i < kPerThread; ++i) {
        Core::GUID g;
        g.Generate();
        made[t][g.num >> 61].push_back(g.num);
      }
    });
  }
  for (auto& th : threads) th.join();
  threads.clear();

  std::atomic<u64> total{0};
  std::atomic<u64> duplicates{0};
  std::atomic<u64> zeros{0};
  for (int b = 0; b < kThreads; ++b) {
    threads.emplace_back([b, &made, &total, &duplicates, &zeros] {
      std::vector<u64> range;
      for (int t = 0; t < kThreads; ++t) range.insert(range.end(), made[t][b].begin(), made[t][b].end());
      std::sort(range.begin(), range.end());
      for (std::size_t i = 1; i < range.size(); ++i) {
        if (range[i] == range[i - 1]) duplicates.fetch_add(1);
      }
      zeros.fetch_add(static_cast<u64>(std::count(range.begin(), range.end(), 0u)));
      total.fetch_add(range.size());
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(total.load(), static_cast<u64>(kThreads) * kPerThread);
  EXPECT_EQ(duplicates.load(), 0u);
  EXPECT_EQ(zeros.load(), 0u);
}
