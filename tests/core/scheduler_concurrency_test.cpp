// The scheduler with running workers (also run under ThreadSanitizer): routing by group, the
// workers' priority order, batches whose triggers and jobs die right after done (under ASan and
// TSan any touch after free is caught), nested passes, refused group-0 pushes, and Stop.
#include "core/Scheduler.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "support/LogCapture.h"

namespace {

using Core::Scheduler;
using JobOptions = Scheduler::JobOptions;

void StartWorkers(Scheduler& scheduler) {
  for (u32 i = 1; i <= scheduler.WorkerCount(); ++i) scheduler.StartWorker(i);
}

std::shared_ptr<Scheduler::CallableJob> MakeJob(JobOptions options, std::function<void()> work) {
  return std::make_shared<Scheduler::CallableJob>(options, std::move(work));
}

// Waits without helping, so only the workers run jobs meanwhile.
void WaitWithoutHelping(const Scheduler::TriggerBase& trigger) {
  while (!trigger.IsDone()) std::this_thread::yield();
}

// A job counted at destruction, so a test can see that every job died exactly once.
class CountedJob final : public Scheduler::Job {
public:
  CountedJob(JobOptions options, std::atomic<int>* runs, std::atomic<int>* destroyed)
      : Job(options), m_Runs(runs), m_Destroyed(destroyed) {}
  ~CountedJob() override { m_Destroyed->fetch_add(1, std::memory_order_relaxed); }
  void Execute() override { m_Runs->fetch_add(1, std::memory_order_release); }

private:
  std::atomic<int>* m_Runs = nullptr;
  std::atomic<int>* m_Destroyed = nullptr;
};

// A channel that counts its Reset calls (made once per batch, right before done).
class CountingChannel final : public Scheduler::Channel {
public:
  void Reset() override {
    resets.fetch_add(1, std::memory_order_relaxed);
    Channel::Reset();
  }
  std::atomic<int> resets{0};
};

TEST(SchedulerRoutingConcurrency, GroupOneNeverRunsOnTheMainThreadAndGroupZeroOnlyThere) {
  Scheduler scheduler(3);
  StartWorkers(scheduler);
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<int> groupOneOnMain{0};
  std::atomic<int> groupZeroElsewhere{0};
  std::atomic<int> runs{0};
  for (int pass = 0; pass < 200; ++pass) {
    Scheduler::Channel done;
    for (int i = 0; i < 12; ++i) {
      const u8 group = static_cast<u8>(i % 3);
      done.AddJob(MakeJob({1, group, static_cast<u8>(i % 5)}, [&, group] {
        const bool onMain = std::this_thread::get_id() == main;
        if (group == 1 && onMain) groupOneOnMain.fetch_add(1);
        if (group == 0 && !onMain) groupZeroElsewhere.fetch_add(1);
        runs.fetch_add(1);
      }));
    }
    ASSERT_TRUE(scheduler.PushJobs(done));
    scheduler.HelpUntilDone(done);
  }
  scheduler.Stop();
  EXPECT_EQ(runs.load(), 200 * 12);
  EXPECT_EQ(groupOneOnMain.load(), 0);
  EXPECT_EQ(groupZeroElsewhere.load(), 0);
}

TEST(SchedulerRoutingConcurrency, WorkersLeaveGroupZeroToTheMainThread) {
  Scheduler scheduler(1);
  StartWorkers(scheduler);
  std::atomic<bool> groupZeroRan{false};
  std::thread::id groupZeroThread;
  Scheduler::Channel mainOnly;
  mainOnly.AddJob(MakeJob({1, 0, 0}, [&] {
    groupZeroThread = std::this_thread::get_id();
    groupZeroRan = true;
  }));
  ASSERT_TRUE(scheduler.PushJobs(mainOnly));
  // The worker is free and group 0 was queued first: a worker that served it would run it now.
  Scheduler::Channel workerJob;
  workerJob.AddJob(MakeJob({1, 1, 0}, [] {}));
  ASSERT_TRUE(scheduler.PushJobs(workerJob));
  WaitWithoutHelping(workerJob);
  EXPECT_FALSE(groupZeroRan.load());
  scheduler.HelpUntilDone(mainOnly);
  EXPECT_TRUE(groupZeroRan.load());
  EXPECT_EQ(groupZeroThread, std::this_thread::get_id());
}

TEST(SchedulerOrderConcurrency, WorkerTakesPriorityOrderAndGroupOneBeforeGroupTwo) {
  Scheduler scheduler(1);
  StartWorkers(scheduler);
  // Hold the only worker so that everything below is queued before it looks again.
  std::atomic<bool> gateEntered{false};
  std::atomic<bool> gateOpen{false};
  Scheduler::Channel gate;
  gate.AddJob(MakeJob({1, 1, 0}, [&] {
    gateEntered = true;
    while (!gateOpen) std::this_thread::yield();
  }));
  ASSERT_TRUE(scheduler.PushJobs(gate));
  while (!gateEntered) std::this_thread::yield();

  const struct {
    u8 group;
    u8 priority;
    const char* name;
  } pushed[] = {{2, 0, "g2 p0"}, {1, 3, "g1 p3a"}, {1, 0, "g1 p0a"}, {1, 2, "g1 p2"},
                {1, 0, "g1 p0b"}, {2, 4, "g2 p4"}, {1, 4, "g1 p4"},  {1, 3, "g1 p3b"}};
  std::mutex orderMutex;
  std::vector<std::string> order;
  Scheduler::Channel done;
  for (const auto& p : pushed) {
    const std::string name = p.name;
    done.AddJob(MakeJob({1, p.group, p.priority}, [&, name] {
      std::lock_guard<std::mutex> lock(orderMutex);
      order.push_back(name);
    }));
  }
  ASSERT_TRUE(scheduler.PushJobs(done));
  gateOpen = true;
  WaitWithoutHelping(done);
  EXPECT_EQ(order, (std::vector<std::string>{"g1 p0a", "g1 p0b", "g1 p2", "g1 p3a", "g1 p3b", "g1 p4",
                                             "g2 p0", "g2 p4"}));
}

// The pattern of every parallel pass: a trigger on the stack, shared jobs, help, clear done,
// and the trigger destroyed at once. Jobs die as soon as the last reference goes.
TEST(SchedulerBatchConcurrency, ManyBatchesSetDoneOnceAndNothingIsTouchedAfterFree) {
  Scheduler scheduler(4);
  StartWorkers(scheduler);
  std::atomic<int> created{0};
  std::atomic<int> destroyed{0};
  constexpr int kBatches = 1500;
  for (int batch = 0; batch < kBatches; ++batch) {
    const int k = 1 + batch % 64;
    std::atomic<int> runs{0};
    std::vector<std::atomic<int>> perJob(k);
    {
      auto done = std::make_unique<CountingChannel>();
      for (int i = 0; i < k; ++i) {
        if (i % 7 == 3) {
          done->AddJob(std::make_shared<CountedJob>(JobOptions{1, 2, static_cast<u8>(i % 5)}, &perJob[i], &destroyed));
        } else {
          done->AddJob(MakeJob({1, static_cast<u8>(1 + i % 2), static_cast<u8>(i % 5)}, [&perJob, i] {
            perJob[i].fetch_add(1, std::memory_order_relaxed);
          }));
        }
        created.fetch_add(i % 7 == 3 ? 1 : 0, std::memory_order_relaxed);
      }
      // An unowned job beside the batch, deleted by whichever thread runs it.
      ASSERT_TRUE(scheduler.PushJob(new CountedJob({0, 2, 2}, &runs, &destroyed)));
      created.fetch_add(1, std::memory_order_relaxed);
      ASSERT_TRUE(scheduler.PushJobs(*done));
      scheduler.HelpUntilDone(*done);
      ASSERT_EQ(done->resets.load(), 1);
      ASSERT_EQ(done->Count(), 0);
      ASSERT_TRUE(done->Jobs().empty());
      done->ClearDone();
    }  // the trigger dies here, as the stack trigger of a pass does
    for (int i = 0; i < k; ++i) ASSERT_EQ(perJob[i].load(), 1) << "job " << i << " of batch " << batch;
    // The unowned job may still be queued: wait for it before its counter goes out of scope.
    while (runs.load() == 0) {
      Scheduler::QueuedJob taken = scheduler.PopJob();
      if (taken) Scheduler::RunJob(taken);
    }
  }
  scheduler.Stop();
  EXPECT_EQ(destroyed.load(), created.load()) << "each job dies exactly once, after its run";
}

TEST(SchedulerBatchConcurrency, PassesSubmittedFromJobsComplete) {
  Scheduler scheduler(3);
  StartWorkers(scheduler);
  std::atomic<int> innerRuns{0};
  for (int round = 0; round < 50; ++round) {
    Scheduler::Channel outer;
    for (int i = 0; i < 6; ++i) {
      outer.AddJob(MakeJob({1, 2, 2}, [&scheduler, &innerRuns] {
        Scheduler::Channel inner;
        for (int j = 0; j < 5; ++j) {
          inner.AddJob(MakeJob({1, 2, 2}, [&innerRuns] { innerRuns.fetch_add(1); }));
        }
        scheduler.PushJobs(inner);
        scheduler.HelpUntilDone(inner);
      }));
    }
    ASSERT_TRUE(scheduler.PushJobs(outer));
    scheduler.HelpUntilDone(outer);
  }
  EXPECT_EQ(innerRuns.load(), 50 * 6 * 5);
}

TEST(SchedulerPushConcurrency, GroupZeroFromAnotherThreadIsRefusedAndLogged) {
  Support::LogCapture capture;
  Scheduler scheduler(2);
  StartWorkers(scheduler);
  std::atomic<int> fromWorker{-1};
  Scheduler::Channel done;
  done.AddJob(MakeJob({1, 1, 2}, [&] {
    fromWorker = scheduler.PushJob(MakeJob({1, 0, 2}, [] {})) ? 1 : 0;
  }));
  ASSERT_TRUE(scheduler.PushJobs(done));
  WaitWithoutHelping(done);
  EXPECT_EQ(fromWorker.load(), 0);

  bool fromThread = true;
  int runs = 0;
  std::thread other([&] {
    fromThread = scheduler.PushJob(new Scheduler::CallableJob({0, 0, 0}, [&runs] { ++runs; }));
  });
  other.join();
  EXPECT_FALSE(fromThread);
  // Nothing of group 0 is queued for the main thread either.
  EXPECT_FALSE(scheduler.PopJob());
  EXPECT_EQ(runs, 0);
  scheduler.Stop();
  EXPECT_EQ(capture.Count("CORE: A job of group 0 was refused: only the main thread runs group 0, and only "
                          "it may push one."),
            2);
}

TEST(SchedulerWakeConcurrency, PushesMeetPollingAndSleepingWorkersAndNoJobWaitsForAWakeUp) {
  // Four threads push one job at a time and wait, without helping, until a worker has run it;
  // now and then they pause past the workers' polling, so the pushes meet workers that poll,
  // that are going to sleep and that sleep. A lost wake-up would leave a job queued for good.
  Scheduler scheduler(3);
  StartWorkers(scheduler);
  constexpr int kPushers = 4;
  constexpr int kRounds = 400;
  std::atomic<int> lost{0};
  std::atomic<int> ran{0};
  std::vector<std::thread> pushers;
  for (int p = 0; p < kPushers; ++p) {
    pushers.emplace_back([&, p] {
      for (int r = 0; r < kRounds && lost.load() == 0; ++r) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        ASSERT_TRUE(scheduler.PushJob(new Scheduler::CallableJob({0, 2, 2}, [done, &ran] {
          ran.fetch_add(1);
          done->store(true);
        })));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done->load() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::yield();
        }
        if (!done->load()) lost.fetch_add(1);
        if ((r + p) % 5 == 0) {
          std::this_thread::sleep_for(std::chrono::microseconds(3 * Scheduler::kPollMicroseconds));
        }
      }
    });
  }
  for (std::thread& t : pushers) t.join();
  EXPECT_EQ(lost.load(), 0) << "a job waited for a wake-up that never came";
  EXPECT_EQ(ran.load(), kPushers * kRounds);
  // Idle workers end up asleep, and Stop ends them all.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (scheduler.SleepingWorkers() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(scheduler.SleepingWorkers(), 3u);
  scheduler.Stop();
  EXPECT_EQ(scheduler.ThreadCount(), 0u);
}

TEST(SchedulerWakeConcurrency, ManyJobsPushedAtOnceAreTakenSeveralAtATimeAndAllRunOnce) {
  Scheduler scheduler(3);
  StartWorkers(scheduler);
  constexpr int kJobs = 20000;
  std::vector<std::atomic<int>> runs(kJobs);
  Scheduler::Channel done;
  for (int i = 0; i < kJobs; ++i) {
    done.AddJob(MakeJob({1, static_cast<u8>(1 + i % 2), 2}, [&runs, i] { runs[i].fetch_add(1); }));
  }
  ASSERT_TRUE(scheduler.PushJobs(done));
  WaitWithoutHelping(done);
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
  scheduler.Stop();
}

TEST(SchedulerParallelForConcurrency, EveryIndexOnceForCountsAroundTheGrain) {
  Scheduler scheduler(7);
  StartWorkers(scheduler);
  constexpr u32 kGrain = 64;
  for (const u32 count : {0u, 1u, kGrain - 1, kGrain + 1, 1000000u}) {
    SCOPED_TRACE(testing::Message() << count << " indices");
    std::vector<std::atomic<u8>> seen(count);
    scheduler.ParallelFor(count, kGrain, [&seen](u32 i) { seen[i].fetch_add(1, std::memory_order_relaxed); });
    u32 once = 0;
    for (u32 i = 0; i < count; ++i) once += seen[i].load() == 1 ? 1 : 0;
    EXPECT_EQ(once, count);
  }
  scheduler.Stop();
}

TEST(SchedulerParallelForConcurrency, ALongLoopIsSharedAndLoopsNestInsideItsPieces) {
  Scheduler scheduler(3);
  StartWorkers(scheduler);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> otherThread{false};
  std::atomic<u64> inner{0};
  std::vector<std::atomic<int>> seen(2000);
  scheduler.ParallelFor(2000, 1, [&](u32 i) {
    volatile u32 x = i;
    for (int k = 0; k < 2000; ++k) x = x * 3u + 1u;  // some microseconds of work
    if (std::this_thread::get_id() != caller) {
      otherThread = true;
    } else if (i == 1000) {
      // Hold until another thread has taken a piece (bounded).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!otherThread.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
    }
    if (i % 250 == 0) scheduler.ParallelFor(100, 8, [&inner](u32) { inner.fetch_add(1); });
    seen[i].fetch_add(1);
  });
  EXPECT_TRUE(otherThread.load()) << "the loop was shared";
  EXPECT_EQ(inner.load(), 8u * 100u);
  for (u32 i = 0; i < 2000; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
  scheduler.Stop();
}

TEST(SchedulerParallelForConcurrency, ALoopEstimatedShortRunsOnTheCallerAndItsMeasureSharesTheNext) {
  // A pass that was cheap last frame runs on the calling thread without a measured start; the
  // run measures it, so when it has become long the next run is shared.
  Scheduler scheduler(3);
  StartWorkers(scheduler);
  struct Loop {
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> otherThread{false};
    std::atomic<u32> calls{0};
    bool hold = false;
  } loop;
  const Scheduler::RangeFn body = [](void* context, u32 begin, u32 end) {
    Loop& l = *static_cast<Loop*>(context);
    for (u32 i = begin; i < end; ++i) {
      volatile u32 x = i;
      for (int k = 0; k < 2000; ++k) x = x * 3u + 1u;  // some microseconds of work
      l.calls.fetch_add(1);
      if (std::this_thread::get_id() != l.caller) {
        l.otherThread = true;
      } else if (l.hold && i == 1000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!l.otherThread.load() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::yield();
        }
      }
    }
  };
  Scheduler::LoopEstimate estimate;
  estimate.nanosecondsPerIndex = 0.001f;  // what a trivial loop would have left
  scheduler.ParallelRanges(2000, 1, body, &loop, Scheduler::JobOptions{1, 2, 2}, &estimate);
  EXPECT_EQ(loop.calls.load(), 2000u);
  EXPECT_FALSE(loop.otherThread.load()) << "a loop estimated short stays on the calling thread";
  EXPECT_GT(estimate.nanosecondsPerIndex.load(), 100.0f) << "the run measured itself";

  loop.calls = 0;
  loop.hold = true;
  scheduler.ParallelRanges(2000, 1, body, &loop, Scheduler::JobOptions{1, 2, 2}, &estimate);
  EXPECT_EQ(loop.calls.load(), 2000u);
  EXPECT_TRUE(loop.otherThread.load()) << "the next run, known to be long, is shared";
  scheduler.Stop();
}

TEST(SchedulerParallelForConcurrency, GroupZeroFromAWorkerRunsTheLoopOnThatWorker) {
  Scheduler scheduler(2);
  StartWorkers(scheduler);
  std::atomic<int> elsewhere{0};
  std::atomic<int> calls{0};
  Scheduler::Channel done;
  done.AddJob(MakeJob({1, 1, 2}, [&] {
    const std::thread::id worker = std::this_thread::get_id();
    scheduler.ParallelFor(
        5000, 1,
        [&](u32) {
          volatile u32 x = 1;
          for (int k = 0; k < 500; ++k) x = x * 3u;
          calls.fetch_add(1);
          if (std::this_thread::get_id() != worker) elsewhere.fetch_add(1);
        },
        JobOptions{1, 0, 2});
  }));
  ASSERT_TRUE(scheduler.PushJobs(done));
  WaitWithoutHelping(done);
  EXPECT_EQ(calls.load(), 5000);
  EXPECT_EQ(elsewhere.load(), 0);
  scheduler.Stop();
}

TEST(SchedulerStopConcurrency, QueuedJobsAllRunBeforeEachWorkerEndsOnce) {
  constexpr u32 kWorkers = 3;
  constexpr int kQueued = 100;
  Support::LogCapture capture("%v");
  Scheduler scheduler(kWorkers);
  StartWorkers(scheduler);
  // Keep every worker busy until Stop has begun, so the jobs below are still queued then.
  std::atomic<u32> busy{0};
  for (u32 i = 0; i < kWorkers; ++i) {
    ASSERT_TRUE(scheduler.PushJob(new Scheduler::CallableJob({0, 1, 0}, [&] {
      busy.fetch_add(1);
      while (!scheduler.IsStopping()) std::this_thread::yield();
    })));
  }
  while (busy.load() < kWorkers) std::this_thread::yield();
  std::atomic<int> runs{0};
  for (int i = 0; i < kQueued; ++i) {
    ASSERT_TRUE(scheduler.PushJob(new Scheduler::CallableJob({0, static_cast<u8>(1 + i % 2), static_cast<u8>(i % 5)}, [&] {
      runs.fetch_add(1);
      Core::Log::Core()->info("ran a queued job");
    })));
  }
  scheduler.Stop();
  EXPECT_EQ(runs.load(), kQueued);
  EXPECT_EQ(scheduler.ThreadCount(), 0u);
  EXPECT_EQ(capture.Count("ran a queued job"), kQueued);
  EXPECT_EQ(capture.Lines().size(), kQueued + kWorkers);
  for (u32 n = 1; n <= kWorkers; ++n) {
    EXPECT_EQ(capture.Count("Thread " + std::to_string(n) + " woke up to terminate itself."), 1) << "worker " << n;
  }
}

TEST(SchedulerStopConcurrency, DestroyingARunningSchedulerStopsItsWorkers) {
  std::atomic<int> runs{0};
  {
    Scheduler scheduler(2);
    StartWorkers(scheduler);
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(scheduler.PushJob(new Scheduler::CallableJob({0, 2, 2}, [&] { runs.fetch_add(1); })));
    }
  }
  EXPECT_EQ(runs.load(), 20);
}

}  // namespace
