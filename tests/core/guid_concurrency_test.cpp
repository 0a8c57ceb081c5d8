// GUID generation from many threads at once: no duplicates, no races.
#include "core/GUID.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(GuidConcurrency, ThreadedGenerationsHaveNoDuplicates) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 20000;
  std::vector<std::vector<u64>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &made] {
      made[t].reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) {
        Core::GUID g;
        g.Generate();
        made[t].push_back(g.num);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::vector<u64> all;
  for (auto& v : made) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(std::count(all.begin(), all.end(), 0u), 0);
}
