// The scheduler on one thread: schedulers without started workers, so the test thread (the
// main thread) takes every job itself and the order of events is exact. Routing, priority order,
// trigger countdown, ownership of jobs and refused pushes.
#include "core/Scheduler.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

using Core::Scheduler;
using JobOptions = Scheduler::JobOptions;

// A job that records its run and its destruction.
class RecordingJob final : public Scheduler::Job {
public:
  // `destroyed` may be null, `runs` may not, since Execute writes through it unchecked. Both
  // targets must outlive the job, which a scheduler may delete as late as in its own destructor.
  RecordingJob(JobOptions options, int* runs, bool* destroyed)
      : Job(options), m_Runs(runs), m_Destroyed(destroyed) {}
  ~RecordingJob() override {
    if (m_Destroyed != nullptr) *m_Destroyed = true;
  }
  void Execute() override { ++*m_Runs; }

private:
  int* m_Runs = nullptr;
  bool* m_Destroyed = nullptr;
};

// A channel that counts its Reset calls (the last countdown calls Reset right before done).
class CountingChannel final : public Scheduler::Channel {
public:
  // Counts first, then hands on to Channel::Reset, which lets go of the jobs; without that call
  // they would stay attached. A Reset made by a test would count too, so a test that expects
  // exactly one must not call it itself.
  void Reset() override {
    ++resets;
    Channel::Reset();
  }
  int resets = 0;
};

// The options read, in order: 1 if someone else owns the job or 0 if the scheduler must delete it,
// then the group, then the priority. {1, 2, 3} is an owned job of group 2 with priority 3. `work`
// may be empty.
std::shared_ptr<Scheduler::CallableJob> MakeJob(JobOptions options, std::function<void()> work) {
  return std::make_shared<Scheduler::CallableJob>(options, std::move(work));
}

TEST(SchedulerWorkers, DefaultCountIsOneLessThanTheHardwareAndAtLeastOne) {
  // Hardware 0 is what the standard library reports when it cannot tell. The row guards the
  // subtraction: in u32, 0 - 1 would wrap to 4294967295 workers instead of giving 1.
  const struct {
    u32 hardware;
    u32 workers;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {8, 7}, {16, 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(Scheduler::DefaultWorkerCount(c.hardware), c.workers) << c.hardware << " hardware threads";
  }
}

TEST(SchedulerWorkers, SingletonHasWorkersAndIsOneObject) {
  // The shared instance has workers of its own, so its job order is not predictable; the tests
  // below that need a scheduler build a Scheduler(0) instead.
  EXPECT_GE(Scheduler::GetInstance().WorkerCount(), 1u);
  EXPECT_EQ(&Scheduler::GetInstance(), &Scheduler::GetInstance());
  EXPECT_TRUE(Scheduler::GetInstance().IsMainThread());
}

TEST(SchedulerRouting, MainThreadRunsGroupsZeroAndTwoButNeverGroupOne) {
  // Declared outside the block because the scheduler's destructor deletes the queued group-1 job,
  // which then writes to `groupOneDestroyed`; the checks after the block read it.
  bool groupOneDestroyed = false;
  int groupOneRuns = 0;
  std::vector<std::string> ranOn;
  {
    Scheduler scheduler(0);
    const std::thread::id self = std::this_thread::get_id();
    // Pushed before the others, so a main thread that did serve group 1 would have had this job
    // waiting all along.
    ASSERT_TRUE(scheduler.PushJob(new RecordingJob({0, 1, 0}, &groupOneRuns, &groupOneDestroyed)));
    Scheduler::Channel done;
    done.AddJob(MakeJob({1, 0, 2}, [&] { ranOn.push_back(std::this_thread::get_id() == self ? "0 here" : "0 away"); }));
    done.AddJob(MakeJob({1, 2, 2}, [&] { ranOn.push_back(std::this_thread::get_id() == self ? "2 here" : "2 away"); }));
    ASSERT_TRUE(scheduler.PushJobs(done));
    // No worker exists, so this call itself must run both jobs; it returns once the countdown from
    // 2 reaches 0.
    scheduler.HelpUntilDone(done);
    EXPECT_EQ(ranOn, (std::vector<std::string>{"0 here", "2 here"}));
    // An empty result here does not mean an empty queue: the group-1 job is still queued, neither
    // run nor deleted.
    EXPECT_FALSE(scheduler.PopJob()) << "the main thread took a group-1 job";
    EXPECT_EQ(groupOneRuns, 0);
    EXPECT_FALSE(groupOneDestroyed);
  }
  EXPECT_EQ(groupOneRuns, 0);
  EXPECT_TRUE(groupOneDestroyed) << "an unowned job still queued dies with its scheduler";
}

// Jobs pushed in this order, each named by its priority and a letter; the helper must take them
// by priority, and in push order within one priority.
class SchedulerOrder : public ::testing::TestWithParam<u8> {};

// Priorities 0 and 3 each occur twice with other jobs pushed in between, so the expected order
// checks both rules: 0a before 0b and 3a before 3b, although 3a was pushed first of all.
TEST_P(SchedulerOrder, PriorityZeroFirstAndPushOrderWithinAPriority) {
  const u8 group = GetParam();
  const struct {
    u8 priority;
    const char* name;
  } pushed[] = {{3, "3a"}, {0, "0a"}, {2, "2a"}, {0, "0b"}, {4, "4a"}, {1, "1a"}, {3, "3b"}};
  Scheduler scheduler(0);
  Scheduler::Channel done;
  std::vector<std::string> order;
  for (const auto& p : pushed) {
    // Copied into the job because the work runs in HelpUntilDone, after this loop variable is
    // gone.
    const std::string name = p.name;
    done.AddJob(MakeJob({1, group, p.priority}, [&order, name] { order.push_back(name); }));
  }
  ASSERT_TRUE(scheduler.PushJobs(done));
  scheduler.HelpUntilDone(done);
  EXPECT_EQ(order, (std::vector<std::string>{"0a", "0b", "1a", "2a", "3a", "3b", "4a"}));
}

INSTANTIATE_TEST_SUITE_P(GroupsTheMainThreadServes, SchedulerOrder, ::testing::Values(u8{0}, u8{2}));

// The group outranks the priority: the group 2 job is pushed first and has the best priority, 0,
// yet the group 0 job with the worst, 4, runs before it.
TEST(SchedulerOrderAcrossGroups, MainThreadTakesAllOfGroupZeroBeforeGroupTwo) {
  Scheduler scheduler(0);
  Scheduler::Channel done;
  std::vector<std::string> order;
  done.AddJob(MakeJob({1, 2, 0}, [&] { order.push_back("group 2, priority 0"); }));
  done.AddJob(MakeJob({1, 0, 4}, [&] { order.push_back("group 0, priority 4"); }));
  ASSERT_TRUE(scheduler.PushJobs(done));
  scheduler.HelpUntilDone(done);
  EXPECT_EQ(order, (std::vector<std::string>{"group 0, priority 4", "group 2, priority 0"}));
}

TEST(SchedulerBatch, DoneIsSetOnceAfterTheLastFinishAndReferencesAreReleased) {
  for (const int k : {1, 2, 5, 64}) {
    SCOPED_TRACE(k);
    Scheduler scheduler(0);
    CountingChannel done;
    std::vector<int> runs(k, 0);
    // A second reference to each job, so that its use count and triggers can still be looked at
    // after the channel and the queue have let go.
    std::vector<std::shared_ptr<Scheduler::CallableJob>> jobs;
    for (int i = 0; i < k; ++i) {
      jobs.push_back(MakeJob({1, 2, 2}, [&runs, i] { ++runs[i]; }));
      ASSERT_TRUE(done.AddJob(jobs.back()));
    }
    EXPECT_EQ(done.Count(), k);
    ASSERT_TRUE(scheduler.PushJobs(done));
    for (int i = 0; i < k; ++i) {
      // Popped and run by hand instead of through HelpUntilDone, so that the channel can be
      // checked between taking a job and finishing it. Taking a job must not count down; finishing
      // it must.
      Scheduler::QueuedJob taken = scheduler.PopJob();
      ASSERT_TRUE(taken);
      EXPECT_FALSE(done.IsDone()) << "done before finish " << i + 1;
      EXPECT_EQ(done.resets, 0);
      Scheduler::RunJob(taken);
      // With k = 5 the count reads 4, 3, 2, 1, 0 after the five runs. Reset and done come with the
      // last of them, not before.
      EXPECT_EQ(done.Count(), i + 1 < k ? k - i - 1 : 0);
    }
    EXPECT_TRUE(done.IsDone());
    EXPECT_EQ(done.resets, 1);
    EXPECT_EQ(done.Count(), 0);
    EXPECT_TRUE(done.Jobs().empty());
    EXPECT_FALSE(scheduler.PopJob());
    for (int i = 0; i < k; ++i) {
      EXPECT_EQ(runs[i], 1);
      // One reference is the one in `jobs`. The channel dropped its own in the final Reset, and
      // each `taken` went out of scope with its round.
      EXPECT_EQ(jobs[i].use_count(), 1) << "something still holds job " << i;
      // A job that kept its trigger would count down the finished channel again on a later run.
      EXPECT_TRUE(jobs[i]->Triggers().empty());
    }
  }
}

TEST(SchedulerBatch, ChannelCanCarryTheNextBatchAfterClearingDone) {
  Scheduler scheduler(0);
  Scheduler::Channel done;
  int runs = 0;
  for (int batch = 0; batch < 3; ++batch) {
    done.Reset();
    done.AddJob(MakeJob({1, 2, 1}, [&] { ++runs; }));
    done.AddJob(MakeJob({1, 2, 3}, [&] { ++runs; }));
    ASSERT_TRUE(scheduler.PushJobs(done));
    scheduler.HelpUntilDone(done);
    EXPECT_TRUE(done.IsDone());
    // Cleared after the check and before the next push, so each batch starts on a channel that is
    // not done. Three batches of two jobs give the 6 runs checked below.
    done.ClearDone();
  }
  EXPECT_EQ(runs, 6);
  EXPECT_FALSE(done.IsDone());
}

TEST(SchedulerBatch, JobOnTwoChannelsCountsDownBoth) {
  Scheduler scheduler(0);
  Scheduler::Channel first;
  Scheduler::Channel second;
  auto shared = MakeJob({1, 2, 2}, [] {});
  first.AddJob(shared);
  second.AddJob(shared);
  second.AddJob(MakeJob({1, 2, 2}, [] {}));
  // The shared job is pushed once, on its own, and its one run takes `first` from 1 to 0 and
  // `second` from 2 to 1.
  ASSERT_TRUE(scheduler.PushJob(shared));
  scheduler.HelpUntilDone(first);
  EXPECT_FALSE(second.IsDone());
  EXPECT_EQ(second.Count(), 1);
  // Index 1 is still the job that has not run: a partial countdown lowers Count but leaves the
  // list of jobs as it was until the final Reset.
  ASSERT_TRUE(scheduler.PushJob(second.Jobs()[1]));
  scheduler.HelpUntilDone(second);
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(SchedulerBatch, AJobOnManyChannelsCountsEachDownOnceAndCanRunAgain) {
  // A job keeps four triggers in itself and the others beside: both kinds count down once.
  for (const int channels : {1, 4, 5, 9}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    Scheduler scheduler(0);
    std::vector<std::unique_ptr<Scheduler::Channel>> triggers;
    int runs = 0;
    // Lives on the stack, so it must be marked as owned (the leading 1): the runner would
    // otherwise delete it.
    Scheduler::CallableJob job({1, 2, 2}, [&runs] { ++runs; });
    for (int round = 0; round < 2; ++round) {
      // Destroys the channels of the round before. That is allowed because the run emptied the
      // job's triggers, so the job no longer points at them.
      triggers.clear();
      for (int c = 0; c < channels; ++c) {
        triggers.push_back(std::make_unique<Scheduler::Channel>());
        triggers.back()->AttachJob(job);
      }
      EXPECT_EQ(job.Triggers().size(), static_cast<std::size_t>(channels));
      ASSERT_TRUE(scheduler.PushJob(&job));
      // Waiting on the last channel is enough: the job runs inside this call, and its whole
      // countdown is over before the call returns.
      scheduler.HelpUntilDone(*triggers.back());
      for (const auto& t : triggers) {
        EXPECT_TRUE(t->IsDone());
        EXPECT_EQ(t->Count(), 0);
      }
      EXPECT_TRUE(job.Triggers().empty());
    }
    EXPECT_EQ(runs, 2);
  }
}

TEST(SchedulerParallelFor, EveryIndexOnceOnTheCallingThreadWithoutWorkers) {
  Scheduler scheduler(0);
  // The counts cover nothing, a single index, both sides of 64, and a large number that is no
  // multiple of 64 (1562 * 64 = 99968, which leaves 32).
  for (const u32 count : {0u, 1u, 63u, 65u, 100000u}) {
    std::vector<int> seen(count, 0);
    scheduler.ParallelFor(count, 64, [&](u32 i) { ++seen[i]; });
    // Counting the ones catches both kinds of error: an index that was skipped stays 0, one that
    // ran twice becomes 2, and either makes the sum fall short.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(count)) << count;
  }
}

TEST(SchedulerBatch, SubmitterResetReleasesJobsAndLeavesDone) {
  Scheduler::Channel done;
  auto job = MakeJob({1, 2, 2}, [] {});
  done.AddJob(job);
  // One reference is held here and one by the channel. The job is never pushed, so the Reset below
  // acts as a submitter giving up a batch: it releases the job but does not report the batch as
  // done.
  EXPECT_EQ(job.use_count(), 2);
  done.Reset();
  EXPECT_EQ(done.Count(), 0);
  EXPECT_TRUE(done.Jobs().empty());
  EXPECT_EQ(job.use_count(), 1);
  EXPECT_FALSE(done.IsDone());
}

TEST(SchedulerJobs, RunnerDeletesOnlyUnownedJobsNoSharedPointerHolds) {
  Scheduler scheduler(0);
  // An owned plain object (its owner keeps it): run, never deleted (ASan would see the delete).
  int runs = 0;
  bool destroyed = false;
  {
    // The inner scope matters: `destroyed` is checked before it ends, because the object's own
    // destructor sets the flag on the way out.
    RecordingJob owned({1, 2, 2}, &runs, &destroyed);
    ASSERT_TRUE(scheduler.PushJob(&owned));
    Scheduler::QueuedJob taken = scheduler.PopJob();
    ASSERT_TRUE(taken);
    Scheduler::RunJob(taken);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(destroyed);
  }
  // An unowned job made with new: the runner deletes it.
  runs = 0;
  destroyed = false;
  ASSERT_TRUE(scheduler.PushJob(new RecordingJob({0, 2, 2}, &runs, &destroyed)));
  Scheduler::QueuedJob taken = scheduler.PopJob();
  ASSERT_TRUE(taken);
  Scheduler::RunJob(taken);
  EXPECT_EQ(runs, 1);
  // Already true while `taken` is still in scope, so the delete happens in RunJob and not when the
  // taken job is destroyed.
  EXPECT_TRUE(destroyed);
  // An unowned job that a std::shared_ptr holds after all: the scheduler shares it, no double delete.
  runs = 0;
  destroyed = false;
  auto held = std::make_shared<RecordingJob>(JobOptions{0, 2, 2}, &runs, &destroyed);
  ASSERT_TRUE(scheduler.PushJob(held.get()));
  taken = scheduler.PopJob();
  ASSERT_TRUE(taken);
  Scheduler::RunJob(taken);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(destroyed);
  // RunJob must also have given back the scheduler's share, since `taken` is still in scope here.
  EXPECT_EQ(held.use_count(), 1);
}

TEST(SchedulerJobs, EmptyWorkIsLoggedAndStillCountsDown) {
  Support::LogCapture capture;
  Scheduler scheduler(0);
  Scheduler::Channel done;
  // nullptr gives an empty std::function, and calling one throws std::bad_function_call, so the
  // emptiness has to be noticed before the call. The channel must count down all the same, or
  // HelpUntilDone would wait for ever.
  done.AddJob(MakeJob({1, 2, 2}, nullptr));
  ASSERT_TRUE(scheduler.PushJobs(done));
  scheduler.HelpUntilDone(done);
  EXPECT_TRUE(done.IsDone());
  EXPECT_EQ(capture.Count("CORE: A job without work was run; it does nothing."), 1);
}

TEST(SchedulerPush, GroupOrPriorityOutOfRangeIsRefusedAndLogged) {
  // Each case has one value out of range and the other valid, so neither check can hide behind the
  // other. 3 and 5 are the first values past the end, 255 the largest a u8 holds.
  const struct {
    u8 group;
    u8 priority;
  } cases[] = {{3, 0}, {0, 5}, {255, 2}, {2, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << int(c.group) << ", priority " << int(c.priority));
    Support::LogCapture capture;
    Scheduler scheduler(0);
    int runs = 0;
    bool destroyed = false;
    EXPECT_FALSE(scheduler.PushJob(new RecordingJob({0, c.group, c.priority}, &runs, &destroyed)));
    // Deleted during the refused push itself, while the scheduler is still alive: the caller gave
    // the job away and has no pointer left to free it with.
    EXPECT_TRUE(destroyed) << "a refused unowned job is the scheduler's to delete";
    auto shared = MakeJob({1, c.group, c.priority}, [] {});
    EXPECT_FALSE(scheduler.PushJob(shared));
    EXPECT_EQ(shared.use_count(), 1);
    const std::string line = "CORE: A job of group " + std::to_string(c.group) + " and priority " +
                             std::to_string(c.priority) +
                             " was refused: groups are 0 to 2, priorities 0 to 4.";
    // One line for each of the two refused pushes, the raw pointer and the shared one.
    EXPECT_EQ(capture.Count(line), 2);
    EXPECT_FALSE(scheduler.PopJob());
    EXPECT_EQ(runs, 0);
  }
}

TEST(SchedulerPush, BatchWithOneRefusedJobQueuesNone) {
  Support::LogCapture capture;
  Scheduler scheduler(0);
  Scheduler::Channel done;
  // The valid job comes first, so a push that queued jobs as it checked them would leave this one
  // behind for PopJob to find.
  done.AddJob(MakeJob({1, 2, 2}, [] {}));
  done.AddJob(MakeJob({1, 2, 7}, [] {}));
  EXPECT_FALSE(scheduler.PushJobs(done));
  EXPECT_FALSE(scheduler.PopJob());
  // The refused batch stays attached to its channel, both jobs included.
  EXPECT_EQ(done.Count(), 2);
  EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(SchedulerPush, NullJobsAreRefused) {
  Support::LogCapture capture;
  Scheduler scheduler(0);
  Scheduler::Channel done;
  // The casts choose the overload; a bare nullptr would fit both the raw and the shared pointer.
  EXPECT_FALSE(scheduler.PushJob(static_cast<Scheduler::JobBase*>(nullptr)));
  EXPECT_FALSE(scheduler.PushJob(std::shared_ptr<Scheduler::JobBase>()));
  EXPECT_FALSE(done.AddJob(nullptr));
  // A null job that was counted could never finish, and the channel would never be done.
  EXPECT_EQ(done.Count(), 0);
  EXPECT_EQ(capture.Count("CORE: A null job cannot be pushed."), 2);
  EXPECT_EQ(capture.Count("CORE: A null job cannot be attached to a channel."), 1);
}

}  // namespace
