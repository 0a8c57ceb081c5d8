// The entity table under eight threads: inserts whose homes collide claim buckets with
// compare-and-exchange while other threads find and remove keys of other homes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "ecs/ConcurrentHashMap.h"
#include "ecs/EntityTable.h"

namespace {

constexpr int kThreads = 8;
constexpr u64 kPerThread = 1500;

// Thread t's i-th id: all threads share 512 homes 32 buckets apart, so the threads race for the
// same buckets and the chains of neighbouring homes run through each other.
u64 IdOf(int t, u64 i) {
  return ((static_cast<u64>(t) * kPerThread + i + 1) << 15) | ((i % 512) * 32);
}

TEST(EntityTableConcurrency, EightThreadsInsertFindAndRemoveCollidingIds) {
  auto table = std::make_unique<Zolt::EntityTable>();
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (u64 i = 0; i < kPerThread; ++i) {
        Zolt::EntityLocation* l = table->Insert(IdOf(t, i), nullptr, static_cast<i32>(i));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(table->Find(IdOf(t, i)), l);
        if (i % 3 == 0) {
          EXPECT_TRUE(table->Remove(IdOf(t, i)));
        }
      }
    });
  }
  for (auto& th : threads) th.join();

  std::set<i32> buckets;
  for (int t = 0; t < kThreads; ++t) {
    for (u64 i = 0; i < kPerThread; ++i) {
      Zolt::EntityLocation* l = table->Find(IdOf(t, i));
      if (i % 3 == 0) {
        EXPECT_EQ(l, nullptr);
        continue;
      }
      ASSERT_NE(l, nullptr) << t << " " << i;
      EXPECT_EQ(l->row, static_cast<i32>(i));
      EXPECT_TRUE(buckets.insert(table->IndexOf(IdOf(t, i))).second) << "no two ids share a bucket";
    }
  }
}

}  // namespace
