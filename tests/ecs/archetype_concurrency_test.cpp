// Lock-free row allocation and deletion marking from eight threads at once in one archetype.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "ecs/Archetype.h"
#include "ecs/Entity.h"
#include "tests/ecs/support/StorageFixture.h"

namespace {

using ZoltTest::StorageFixture;

// Stresses one archetype's storage from eight threads at once, once for row allocation and once
// for marking rows deleted. In both tests the threads work on rows of their own and share only the
// storage's internal counters and lists. The main thread joins the workers before it reads
// results, so the checks and the final flush run without competition. Results are sorted first
// because the order in which threads get through is not fixed.
constexpr int kThreads = 8;

// Eight threads allocate 1000 rows each in an archetype whose 472-byte column crosses a page
// every few rows, so allocations keep meeting commits in progress.
TEST_F(StorageFixture, EightThreadsAllocateDistinctConstructedRows) {
  constexpr u32 kPerThread = 1000;
  Zolt::Archetype* a =
      MakeArchetype({&ZoltTest::Wide472Descriptor(), &ZoltTest::CountedDescriptor()});
  // The outer vector has its full size before a thread starts, and thread t appends only to
  // rows[t], so collecting the results needs no lock.
  std::vector<std::vector<u32>> rows(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // A start gate: a thread counts itself in and yields until all eight have arrived, so that
      // the allocations overlap instead of running one thread after another.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (u32 i = 0; i < kPerThread; ++i) {
        const u32 row = a->storage.AllocateRow();
        // Each thread writes its own rows right away: they must be committed and constructed.
        auto* wide = static_cast<ZoltTest::Wide472*>(a->storage.Value(1, row));
        wide->bytes[0] = static_cast<unsigned char>(t + 1);
        wide->bytes[471] = static_cast<unsigned char>(t + 1);
        // Ids cannot clash between threads because i stays below 1000: thread 2 at i = 5 writes
        // 3000005.
        a->storage.EntityAt(row).id = 1000000u * (t + 1) + i;
        rows[t].push_back(row);
      }
    });
  }
  for (auto& th : threads) th.join();

  std::vector<u32> all;
  for (int t = 0; t < kThreads; ++t) all.insert(all.end(), rows[t].begin(), rows[t].end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), kThreads * kPerThread);
  for (u32 i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i) << "rows are 0 to 7999, each once";
  EXPECT_EQ(a->storage.Allocated(), kThreads * kPerThread);
  EXPECT_EQ(ZoltTest::g_LiveValues, static_cast<int>(kThreads * kPerThread));
  for (int t = 0; t < kThreads; ++t) {
    for (u32 row : rows[t]) {
      const auto* wide = static_cast<ZoltTest::Wide472*>(a->storage.Value(1, row));
      EXPECT_EQ(wide->bytes[0], t + 1);
      EXPECT_EQ(wide->bytes[471], t + 1);
      EXPECT_EQ(static_cast<ZoltTest::Counted*>(a->storage.Value(2, row))->value, 5);
      EXPECT_EQ(a->storage.EntityAt(row).Name, "Entity");
    }
  }
  a->Flush();
  EXPECT_EQ(a->storage.Live(), kThreads * kPerThread);
}

TEST_F(StorageFixture, EightThreadsMarkRowsDeletedWithoutLosingAnEntry) {
  constexpr u32 kPerThread = 100;
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::CountedDescriptor()});
  const u32 rows = 2 * kThreads * kPerThread;
  for (u32 r = 0; r < rows; ++r) ASSERT_EQ(a->storage.AllocateRow(), r);
  a->storage.MakeRowsLive();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Thread t deletes the even rows t, t + 8, ... of the first half.
      for (u32 i = 0; i < kPerThread; ++i) {
        // The rows interleave between threads: thread 3 at i = 2 takes 2 * (2 * 8 + 3) = 38.
        // Together the threads cover the even rows from 0 to 1598, so neighbouring entries come
        // from different threads.
        const u32 row = 2 * (i * kThreads + static_cast<u32>(t));
        a->storage.EntityAt(row).SetDestroyed();
        EXPECT_TRUE(a->storage.MarkRowDeleted(row));
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(a->storage.DeletedCount(), kThreads * kPerThread);
  std::vector<u32> listed(a->storage.DeletedRows(),
                          a->storage.DeletedRows() + a->storage.DeletedCount());
  // List order depends on scheduling. Once sorted, entry i must be 2 * i; a lost or doubled entry
  // would shift the ones after it.
  std::sort(listed.begin(), listed.end());
  for (u32 i = 0; i < listed.size(); ++i) ASSERT_EQ(listed[i], 2 * i);
  a->Flush();
  EXPECT_EQ(a->storage.Live(), rows - kThreads * kPerThread);
  // The 800 survivors now fill rows 0 to 799, so a flagged entity here would mean that compaction
  // kept or moved a deleted row.
  for (u32 r = 0; r < a->storage.Live(); ++r) EXPECT_FALSE(a->storage.EntityAt(r).IsDestroyed());
  EXPECT_EQ(ZoltTest::g_LiveValues, static_cast<int>(a->storage.Live()));
}

}  // namespace
