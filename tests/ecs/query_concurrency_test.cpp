// Parallel passes on the scheduler with its workers running: every row visited exactly once by
// jobs on more than one thread, a few heavy rows shared with a grain of one, group-0 jobs kept
// on the calling thread, rows created and entities queued for destruction from jobs, a pass
// started inside a job of another pass, and a pass whose jobs the scheduler refuses (group 0
// from a worker).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/Scheduler.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "tests/ecs/support/WorldFixture.h"

namespace {

using Zolt::Components;
using Zolt::Entity;
using ZoltTest::Health;
using ZoltTest::Label;
using ZoltTest::Position;
using ZoltTest::Velocity;
using Scheduler = Core::Scheduler;

using Counters = Zolt::Query<Components<const Entity, Health>>;
using Labels = Zolt::Query<Components<Label>>;

constexpr Scheduler::JobOptions kEngineOptions{1, 2, 2};

// Starts the process scheduler's workers once; this thread (the test's) is its main thread.
void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Scheduler& s = Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

class ParallelPassTest : public ZoltTest::WorldFixture {
protected:
  void SetUp() override {
    StartWorkersOnce();
    WorldFixture::SetUp();
  }

  // `perArchetype` entities with Health 0 in each of four archetypes (Health alone, with
  // Position, with Velocity, with both).
  void MakeFourArchetypes(u64 perArchetype) {
    const Zolt::DescriptorList extras[] = {
        {},
        {&Zolt::DescriptorOf<Position>()},
        {&Zolt::DescriptorOf<Velocity>()},
        {&Zolt::DescriptorOf<Position>(), &Zolt::DescriptorOf<Velocity>()}};
    u64 id = 1;
    for (const auto& extra : extras) {
      Zolt::DescriptorList components{&Zolt::DescriptorOf<Health>()};
      components.insert(components.end(), extra.begin(), extra.end());
      for (u64 i = 0; i < perArchetype; ++i, ++id) {
        const u64 e = Create(id);
        ASSERT_TRUE(entities->AddComponents(e, components, {}));
        entities->GetComponent<Health>(e)->value = 0;
      }
    }
  }
};

// About a microsecond of arithmetic.
u32 BusyWork(u64 seed) {
  volatile u32 x = static_cast<u32>(seed);
  for (u32 i = 0; i < 300; ++i) x = x * 3u + i;
  return x;
}

TEST_F(ParallelPassTest, EveryRowIsVisitedExactlyOnceByJobsOnSeveralThreads) {
  ASSERT_GE(Scheduler::GetInstance().WorkerCount(), 1u);
  constexpr u64 kPerArchetype = 1000;
  MakeFourArchetypes(kPerArchetype);
  Counters* q = entities->GetQuery<Counters>();
  ASSERT_EQ(q->GetArchetypes()->size(), 4u);

  // Rows of real work: the pass is shared. Once this thread has walked rows past its first
  // measurement, it holds until another thread has walked one (bounded, so a pass run on one
  // thread fails instead of hanging).
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> otherThread{false};
  std::atomic<int> callerRows{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  q->ParallelForEach(
      [&](const Entity&, Health& h) {
        BusyWork(static_cast<u64>(h.value));
        if (std::this_thread::get_id() != caller) {
          otherThread = true;
        } else if (callerRows.fetch_add(1) == 100) {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!otherThread.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
          }
        }
        {
          std::lock_guard<std::mutex> lock(mutex);
          threads.insert(std::this_thread::get_id());
        }
        ++h.value;  // each row belongs to one thread: no other one touches it
      },
      kEngineOptions);

  EXPECT_GE(threads.size(), 2u) << "rows ran on more than one thread";
  for (u64 id = 1; id <= 4 * kPerArchetype; ++id) {
    ASSERT_EQ(entities->GetComponent<Health>(id)->value, 1) << "entity " << id;
  }
}

TEST_F(ParallelPassTest, APassOfOneGrainRunsOnTheCallingThreadAlone) {
  // The calling thread walks a first range alone before it decides; a pass no longer than
  // that range is done before any worker is asked.
  MakeFourArchetypes(Zolt::Query<Components<const Entity, Health>>::kPassGrain / 4);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  std::atomic<int> rows{0};
  entities->GetQuery<Counters>()->ParallelForEach(
      [&](const Entity&, Health& h) {
        ++h.value;
        rows.fetch_add(1);
        if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
      },
      kEngineOptions);
  EXPECT_EQ(rows.load(), static_cast<int>(Counters::kPassGrain));
  EXPECT_EQ(elsewhere.load(), 0);
}

TEST_F(ParallelPassTest, AFewHeavyRowsAreSharedWhenThePassAsksForAGrainOfOne) {
  // Four rows of about 100 microseconds each (one per archetype): with the usual grain this
  // thread would walk all of them in its first range; with a grain of one the others are shared
  // out. This thread holds in its second row until another thread has walked one (bounded).
  MakeFourArchetypes(1);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> otherThread{false};
  std::atomic<int> callerRows{0};
  std::atomic<int> rows{0};
  entities->GetQuery<Counters>()->ParallelForEach(
      [&](const Entity&, Health& h) {
        for (int i = 0; i < 100; ++i) BusyWork(static_cast<u64>(i));
        if (std::this_thread::get_id() != caller) {
          otherThread = true;
        } else if (callerRows.fetch_add(1) == 1) {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!otherThread.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        }
        ++h.value;
        rows.fetch_add(1);
      },
      kEngineOptions, 1);
  EXPECT_TRUE(otherThread.load()) << "a row ran on another thread";
  EXPECT_EQ(rows.load(), 4);
  for (u64 id = 1; id <= 4; ++id) EXPECT_EQ(entities->GetComponent<Health>(id)->value, 1) << "entity " << id;
}

TEST_F(ParallelPassTest, ALargeArchetypeIsSplitAndEachRowVisitedOnceWhileNewRowsWait) {
  // One archetype of 4,000 rows of real work: several threads walk ranges of it; the rows each
  // row creates (in the same archetype) wait for the next pass.
  const Zolt::DescriptorList components{&Zolt::DescriptorOf<Health>()};
  for (u64 id = 1; id <= 4000; ++id) ASSERT_TRUE(entities->AddComponents(Create(id), components, {}));
  Counters* q = entities->GetQuery<Counters>();
  ASSERT_EQ(q->GetArchetypes()->size(), 1u);
  std::vector<std::atomic<int>> visits(8001);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> otherThread{false};
  std::atomic<int> callerRows{0};
  q->ParallelForEach(
      [&](const Entity& e, Health& h) {
        BusyWork(e.id);
        if (std::this_thread::get_id() != caller) {
          otherThread = true;
        } else if (callerRows.fetch_add(1) == 100) {
          // Hold until another thread walks a range of the same archetype (bounded).
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!otherThread.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
          }
        }
        visits[e.id].fetch_add(1);
        if (e.id <= 4000) {
          const u64 copy = entities->CloneEntity(e.id, e.id + 4000);
          ASSERT_EQ(copy, e.id + 4000);
        }
        h.value = 7;
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
      },
      kEngineOptions);
  for (u64 id = 1; id <= 4000; ++id) ASSERT_EQ(visits[id].load(), 1) << id;
  for (u64 id = 4001; id <= 8000; ++id) ASSERT_EQ(visits[id].load(), 0) << "made in the pass";
  EXPECT_GE(threads.size(), 2u) << "the one archetype was shared";

  std::atomic<int> second{0};
  q->ParallelForEach([&](const Entity&, Health&) { second++; }, kEngineOptions);
  EXPECT_EQ(second.load(), 8000) << "the copies, from the next pass on";
}

TEST_F(ParallelPassTest, GroupZeroJobsAllRunOnTheCallingThread) {
  MakeFourArchetypes(200);
  std::atomic<int> elsewhere{0};
  std::atomic<int> rows{0};
  const std::thread::id caller = std::this_thread::get_id();
  entities->GetQuery<Counters>()->ParallelForEach(
      [&](const Entity&, Health&) {
        rows.fetch_add(1);
        if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
      },
      Scheduler::JobOptions{1, 0, 2});
  EXPECT_EQ(rows.load(), 800);
  EXPECT_EQ(elsewhere.load(), 0);
}

TEST_F(ParallelPassTest, AnEmptyMatchingArchetypeGetsAJobThatCallsNothing) {
  MakeFourArchetypes(1);
  entities->DestroyEntityNow(1);  // the Health-only archetype is empty now
  std::atomic<int> rows{0};
  entities->GetQuery<Counters>()->ParallelForEach([&](const Entity&, Health&) { rows++; },
                                                  kEngineOptions);
  EXPECT_EQ(rows.load(), 3);
}

TEST_F(ParallelPassTest, RowsCreatedByJobsAreVisitedByTheNextPassAndQueuedDestructionsWait) {
  constexpr u64 kPerArchetype = 300;
  MakeFourArchetypes(kPerArchetype);
  Counters* q = entities->GetQuery<Counters>();
  // Each job clones the odd rows of its own archetype (marking the copies 7) and queues its
  // rows above 250 for destruction.
  std::atomic<u64> first{0};
  q->ParallelForEach(
      [&](const Entity& e, Health& h) {
        first++;
        EXPECT_NE(h.value, 7) << "a copy made during this pass";
        if (e.id % 2 == 1) {
          const u64 copy = entities->CloneEntity(e.id);
          ASSERT_NE(copy, 0u);
          entities->GetComponent<Health>(copy)->value = 7;
        }
        if ((e.id - 1) % kPerArchetype >= 250) entities->DestroyEntity(e.id);
      },
      kEngineOptions);
  EXPECT_EQ(first.load(), 4 * kPerArchetype);
  EXPECT_EQ(entities->PendingDestroy().size(), 4u * 50u);

  std::atomic<u64> second{0};
  std::atomic<u64> copies{0};
  q->ParallelForEach(
      [&](const Entity&, Health& h) {
        second++;
        if (h.value == 7) copies++;
      },
      kEngineOptions);
  EXPECT_EQ(copies.load(), 2 * kPerArchetype) << "every copy, in the next pass";
  EXPECT_EQ(second.load(), 4 * kPerArchetype + 2 * kPerArchetype);

  entities->FlushDestroyedEntities();
  std::atomic<u64> third{0};
  q->ParallelForEach([&](const Entity&, Health&) { third++; }, kEngineOptions);
  EXPECT_EQ(third.load(), 4 * 250 + 2 * kPerArchetype);
}

TEST_F(ParallelPassTest, APassStartedInsideAJobOfAnotherPassCompletes) {
  MakeFourArchetypes(100);
  for (u64 id = 1000; id < 1050; ++id) {
    const u64 e = Create(id);
    ASSERT_TRUE(entities->AddComponent<Label>(e));
  }
  std::atomic<int> inner{0};
  std::atomic<int> outer{0};
  entities->GetQuery<Counters>()->ParallelForEach(
      [&](const Entity& e, Health&) {
        outer++;
        if ((e.id - 1) % 100 == 0) {
          entities->GetQuery<Labels>()->ParallelForEach([&](Label&) { inner++; }, kEngineOptions);
        }
      },
      kEngineOptions);
  EXPECT_EQ(outer.load(), 400);
  EXPECT_EQ(inner.load(), 4 * 50) << "one inner pass per outer archetype";
}

TEST_F(ParallelPassTest, GroupZeroFromAWorkerIsRunOnThatWorker) {
  MakeFourArchetypes(50);
  std::atomic<int> rows{0};
  std::atomic<int> elsewhere{0};
  Scheduler::Channel done;
  done.AddJob(std::make_shared<Scheduler::CallableJob>(Scheduler::JobOptions{1, 1, 2}, [&] {
    const std::thread::id worker = std::this_thread::get_id();
    // No other thread would run group-0 jobs for a worker: the pass runs them itself.
    entities->GetQuery<Counters>()->ParallelForEach(
        [&](const Entity&, Health&) {
          rows++;
          if (std::this_thread::get_id() != worker) elsewhere++;
        },
        Scheduler::JobOptions{1, 0, 2});
  }));
  Scheduler& s = Scheduler::GetInstance();
  ASSERT_TRUE(s.PushJobs(done));
  s.HelpUntilDone(done);
  EXPECT_EQ(rows.load(), 200);
  EXPECT_EQ(elsewhere.load(), 0);
}

}  // namespace
