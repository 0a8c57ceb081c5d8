// The job scheduler: queues, pushes and pops, the worker loop, helping and stopping, and the
// countdown of triggers. Lifetimes and thread rules are described in Scheduler.h.
#include "core/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

#include "core/Log.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Core {
namespace {

// Tells the processor that the thread is spinning on a flag.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

// ---- Jobs ----

Scheduler::JobBase::JobBase(JobOptions options)
    : m_Owned(options.owned), m_Group(options.group), m_Priority(options.priority) {}

void Scheduler::TriggerList::push_back(TriggerBase* trigger) {
  if (m_Count < kInline) {
    m_Inline[m_Count] = trigger;
  } else {
    m_More.push_back(trigger);
  }
  ++m_Count;
}

void Scheduler::TriggerList::clear() {
  m_Count = 0;
  m_More.clear();
}

void Scheduler::Job::Finish() {
  Hook();
  // Take the list first: the last countdown may let the job's owner destroy the job, so the
  // countdowns below read only this copy.
  const std::size_t count = m_Triggers.size();
  TriggerBase* inlineCopy[4] = {};
  std::vector<TriggerBase*> moreCopy;
  for (std::size_t i = 0; i < count; ++i) {
    if (i < 4) {
      inlineCopy[i] = m_Triggers[i];
    } else {
      moreCopy.push_back(m_Triggers[i]);
    }
  }
  m_Triggers.clear();
  for (std::size_t i = 0; i < count; ++i) (i < 4 ? inlineCopy[i] : moreCopy[i - 4])->CountDown();
}

Scheduler::CallableJob::CallableJob(JobOptions options, std::function<void()> work)
    : Job(options), m_Work(std::move(work)) {}

void Scheduler::CallableJob::Execute() {
  if (!m_Work) {
    Log::Core()->error("A job without work was run; it does nothing.");
    return;
  }
  m_Work();
}

// ---- Triggers ----

Scheduler::TriggerBase::TriggerBase(i32 initialCount, bool autoReset)
    : m_InitialCount(initialCount), m_AutoReset(autoReset) {}

void Scheduler::TriggerBase::Reset() { m_Counter.exchange(0, std::memory_order_acq_rel); }

void Scheduler::TriggerBase::CountDown() {
  Hook();
  // acq_rel: the last runner sees every other job's writes and hands them on through done.
  if (m_Counter.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (m_AutoReset) {
    m_Counter.store(m_InitialCount, std::memory_order_relaxed);
  } else {
    m_InitialCount = 0;
  }
  Reset();
  // The waiter may destroy the trigger as soon as it sees this: nothing touches it afterwards.
  m_Done.store(true, std::memory_order_release);
}

void Scheduler::Channel::Reset() {
  TriggerBase::Reset();
  // Jobs still being run stay alive through their runners' own references. The list keeps its
  // room for the next batch: the references are dropped first, then the emptied list cleared.
  for (std::shared_ptr<JobBase>& job : m_Jobs) job.reset();
  m_Jobs.clear();
}

bool Scheduler::Channel::AddJob(std::shared_ptr<JobBase> job) {
  if (!job) {
    Log::Core()->error("A null job cannot be attached to a channel.");
    return false;
  }
  CountUp();
  job->m_Triggers.push_back(this);
  m_Jobs.push_back(std::move(job));
  return true;
}

void Scheduler::Channel::AttachJob(JobBase& job) {
  CountUp();
  job.m_Triggers.push_back(this);
}

// ---- Queues ----

void Scheduler::JobQueue::Lock() {
  // Many threads may want the same queue at once: back off between attempts so the holder's
  // cache line is not fought over, and give the processor away when the holder is descheduled.
  u32 backoff = 1;
  while (flag.exchange(1, std::memory_order_acquire) != 0) {
    do {
      if (backoff > 64) {
        std::this_thread::yield();
      } else {
        for (u32 i = 0; i < backoff; ++i) CpuRelax();
        backoff *= 2;
      }
    } while (flag.load(std::memory_order_relaxed) != 0);
  }
}

// ---- Scheduler ----

Scheduler& Scheduler::GetInstance() {
  static Scheduler instance(DefaultWorkerCount(std::thread::hardware_concurrency()));
  return instance;
}

u32 Scheduler::DefaultWorkerCount(u32 hardwareThreads) {
  return hardwareThreads > 2 ? hardwareThreads - 1 : 1;
}

Scheduler::Scheduler(u32 workerCount)
    : m_MainThread(std::this_thread::get_id()), m_WorkerCount(workerCount) {
  // The workers log on "CORE" until they end; creating the loggers first makes them outlive
  // a scheduler that is a static object.
  Log::Core();
}

Scheduler::~Scheduler() {
  if (!m_Threads.empty()) Stop();
  for (JobQueueGroup& group : m_Queues) {
    for (JobQueue& queue : group) {
      for (QueuedJob& entry : queue.jobs) {
        if (!entry.keepAlive && !entry.job->IsOwned()) delete entry.job;
      }
      queue.jobs.clear();
    }
  }
}

bool Scheduler::CheckPush(const JobBase* job) const {
  if (job == nullptr) {
    Log::Core()->error("A null job cannot be pushed.");
    return false;
  }
  if (job->Group() >= kGroupCount || job->Priority() >= kPriorityCount) {
    Log::Core()->error(
        "A job of group {0} and priority {1} was refused: groups are 0 to 2, priorities 0 to 4.",
        job->Group(), job->Priority());
    return false;
  }
  if (job->Group() == 0 && !IsMainThread()) {
    Log::Core()->error(
        "A job of group 0 was refused: only the main thread runs group 0, and only it may push one.");
    return false;
  }
  return true;
}

void Scheduler::Enqueue(QueuedJob entry) {
  JobQueue& queue = m_Queues[entry.job->Group()][entry.job->Priority()];
  queue.Lock();
  queue.jobs.push_back(std::move(entry));
  queue.size.fetch_add(1, std::memory_order_relaxed);
  queue.Unlock();
}

void Scheduler::WakeSleepers(std::size_t jobs) {
  // Pairs with the fence of a worker that goes to sleep: either it sees the queued jobs, or
  // this sees it counted as a sleeper.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const u32 sleepers = m_Sleepers.load(std::memory_order_relaxed);
  if (sleepers == 0 || jobs == 0) return;
  // Workers that poll take jobs without a wake-up; a poller that gives up meanwhile looks at
  // the queues again after announcing its sleep, so the job still finds a thread.
  const u32 polling = m_Polling.load(std::memory_order_relaxed);
  if (jobs <= polling) return;
  jobs -= polling;
  {
    // A worker holds the mutex from its announcement until it waits: once this has it, the
    // worker's wait can be woken.
    std::lock_guard<std::mutex> lock(m_Mutex);
  }
  if (jobs >= sleepers) {
    m_WakeUp.notify_all();  // one call wakes them all
    return;
  }
  for (std::size_t i = 0; i < jobs; ++i) m_WakeUp.notify_one();
}

bool Scheduler::PushJob(JobBase* job) {
  std::shared_ptr<JobBase> shared = job != nullptr ? job->weak_from_this().lock() : nullptr;
  if (shared) return PushJob(std::move(shared));
  if (!CheckPush(job)) {
    if (job != nullptr && !job->IsOwned()) delete job;
    return false;
  }
  Enqueue(QueuedJob{job, nullptr});
  WakeSleepers(1);
  return true;
}

bool Scheduler::PushJob(std::shared_ptr<JobBase> job) {
  if (!CheckPush(job.get())) return false;
  JobBase* raw = job.get();
  Enqueue(QueuedJob{raw, std::move(job)});
  WakeSleepers(1);
  return true;
}

bool Scheduler::PushJobs(JobBase* const* jobs, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!CheckPush(jobs[i])) return false;
  }
  if (count == 0) return true;
  // Jobs of one group and priority (the usual batch) go in with one visit of their queue.
  std::size_t i = 0;
  while (i < count) {
    JobQueue& queue = m_Queues[jobs[i]->Group()][jobs[i]->Priority()];
    queue.Lock();
    std::size_t j = i;
    for (; j < count && &m_Queues[jobs[j]->Group()][jobs[j]->Priority()] == &queue; ++j) {
      queue.jobs.push_back(QueuedJob{jobs[j], nullptr});
    }
    queue.size.fetch_add(static_cast<u32>(j - i), std::memory_order_relaxed);
    queue.Unlock();
    i = j;
  }
  WakeSleepers(count);
  return true;
}

bool Scheduler::PushJobs(const Channel& channel) {
  const std::vector<std::shared_ptr<JobBase>>& jobs = channel.Jobs();
  const std::size_t count = jobs.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!CheckPush(jobs[i].get())) return false;
  }
  // By index over the count taken above: once the last job is queued it may finish at once
  // and empty the list, so nothing reads the list after that.
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<JobBase> job = jobs[i];
    JobBase* raw = job.get();
    Enqueue(QueuedJob{raw, std::move(job)});
  }
  WakeSleepers(count);
  return true;
}

Scheduler::QueuedJob Scheduler::PopFromGroup(u32 group) {
  for (JobQueue& queue : m_Queues[group]) {
    if (queue.size.load(std::memory_order_relaxed) == 0) continue;
    queue.Lock();
    if (!queue.jobs.empty()) {
      QueuedJob taken = std::move(queue.jobs.front());
      queue.jobs.pop_front();
      queue.size.fetch_sub(1, std::memory_order_relaxed);
      queue.Unlock();
      return taken;
    }
    queue.Unlock();
  }
  return {};
}

Scheduler::QueuedJob Scheduler::PopJob() {
  if (QueuedJob taken = PopFromGroup(IsMainThread() ? 0 : 1)) return taken;
  return PopFromGroup(2);
}

u32 Scheduler::PopBatch(QueuedJob* out, u32 max) {
  for (const u32 group : {1u, 2u}) {
    for (JobQueue& queue : m_Queues[group]) {
      if (queue.size.load(std::memory_order_relaxed) == 0) continue;
      queue.Lock();
      const std::size_t size = queue.jobs.size();
      // A long queue gives several jobs at once, but never more than this worker's share.
      std::size_t take = size / (static_cast<std::size_t>(m_WorkerCount) + 1);
      take = std::max<std::size_t>(1, std::min<std::size_t>(take, max));
      take = std::min(take, size);
      for (std::size_t i = 0; i < take; ++i) {
        out[i] = std::move(queue.jobs.front());
        queue.jobs.pop_front();
      }
      queue.size.fetch_sub(static_cast<u32>(take), std::memory_order_relaxed);
      queue.Unlock();
      if (take > 0) return static_cast<u32>(take);
    }
  }
  return 0;
}

bool Scheduler::WorkerHasWork() const {
  for (const u32 group : {1u, 2u}) {
    for (const JobQueue& queue : m_Queues[group]) {
      if (queue.size.load(std::memory_order_relaxed) != 0) return true;
    }
  }
  return false;
}

thread_local u32 Scheduler::t_JobDepth = 0;

namespace {

// The jobs a worker took from a queue in one visit and has not run yet, in queue order. A
// thread that helps while it waits runs these first: one of them may be what it waits for.
struct TakenBatch {
  Scheduler::QueuedJob jobs[Scheduler::kBatch];
  u32 next = 0;   // the next job to run
  u32 count = 0;  // jobs taken
  Scheduler::QueuedJob Take() {
    if (next >= count) return {};
    return std::move(jobs[next++]);
  }
};
thread_local TakenBatch t_Taken;

}  // namespace

void Scheduler::RunJob(QueuedJob& taken) {
  JobBase* job = taken.job;
  // Decided before the run: after Finish an owned job may already be gone.
  const bool deleteAfterRun = !taken.keepAlive && !job->IsOwned();
  ++t_JobDepth;
  job->Execute();
  job->Finish();
  --t_JobDepth;
  if (deleteAfterRun) delete job;
  taken.job = nullptr;
  taken.keepAlive.reset();  // the last reference to a shared job may go here
}

void Scheduler::HelpUntilDone(const TriggerBase& trigger) {
  while (!trigger.IsDone()) {
    // The queues guard themselves with their spin flags, so helping needs no scheduler mutex:
    // taking it here would make the helper queue behind every worker that checks for work.
    QueuedJob taken = t_Taken.Take();
    if (!taken) taken = PopJob();
    if (taken) {
      RunJob(taken);
    } else {
      CpuRelax();
    }
  }
}

// ---- ParallelFor ----

namespace {

using Clock = std::chrono::steady_clock;

// A loop below this many nanoseconds in all is not worth a worker: below it, what a helper
// costs (the push, its wake or poll, and above all the rows' cache lines moving to its core)
// is more than it saves. A light pass over 16,000 rows (about 12 us) stays on this thread.
constexpr double kInlineNanoseconds = 16000.0;
// A loop below this many is not worth waking a sleeping worker (that takes microseconds
// itself): it is shared only with workers that are awake.
constexpr double kWakeNanoseconds = 50000.0;
// No range is much longer than this, so a thread that is descheduled holds little of the loop.
constexpr double kRangeNanoseconds = 20000.0;
// Each helper is worth about this much of the loop's remaining time.
constexpr double kNanosecondsPerHelper = 2000.0;
// The calling thread measures (in steps that double) for at least this long, or this many
// indices, before it decides.
constexpr double kProbeNanoseconds = 1000.0;
constexpr u64 kProbeIndices = 4096;

// Fixed-size blocks handed out again instead of freed: the helping jobs and the shared state of
// the loops. Blocks are taken by the thread that starts a loop and given back by whichever
// thread is done with them last.
template <std::size_t Size>
class BlockPool {
public:
  void* Take() {
    Lock();
    Block* block = m_Free;
    if (block != nullptr) m_Free = block->next;
    m_Taken.store(false, std::memory_order_release);
    return block != nullptr ? static_cast<void*>(block) : ::operator new(Size);
  }
  void Give(void* memory) {
    Block* block = static_cast<Block*>(memory);
    Lock();
    block->next = m_Free;
    m_Free = block;
    m_Taken.store(false, std::memory_order_release);
  }

private:
  struct Block {
    Block* next;
  };
  static_assert(Size >= sizeof(Block), "a block holds a link");
  void Lock() {
    while (m_Taken.exchange(true, std::memory_order_acquire)) {
      while (m_Taken.load(std::memory_order_relaxed)) CpuRelax();
    }
  }
  std::atomic<bool> m_Taken{false};
  Block* m_Free = nullptr;  // the blocks given back, not yet taken again
};

// The shared state of one ParallelRanges: a counter that hands out ranges, larger ones first,
// and a count of the indices done. The caller and every helping job hold a reference; a job
// that starts after the loop is done finds nothing to do, so the caller never waits for a job,
// only for ranges that are being walked.
struct RangeLoop {
  std::atomic<u64> next{0};      // the first index not handed out
  std::atomic<u64> finished{0};  // indices whose calls have returned
  std::atomic<u32> references{1};
  u64 count = 0;                 // indices in all
  u64 grain = 1;                 // the smallest range handed out
  u64 largest = ~0ull;           // the largest range handed out
  u64 threads = 1;               // threads that share the loop
  Scheduler::RangeFn call = nullptr;
  void* context = nullptr;

  static BlockPool<256>& Pool() {
    static BlockPool<256> pool;
    return pool;
  }
  static RangeLoop* Make() { return ::new (Pool().Take()) RangeLoop(); }
  void Release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    this->~RangeLoop();
    Pool().Give(this);
  }

  // Takes the next range; false when none is left.
  bool Take(u64& begin, u64& end) {
    u64 current = next.load(std::memory_order_relaxed);
    for (;;) {
      if (current >= count) return false;
      const u64 left = count - current;
      const u64 size = std::min(left, std::max(grain, std::min(largest, left / (2 * threads))));
      if (next.compare_exchange_weak(current, current + size, std::memory_order_relaxed)) {
        begin = current;
        end = current + size;
        return true;
      }
    }
  }
  void Work() {
    u64 begin = 0;
    u64 end = 0;
    while (Take(begin, end)) {
      call(context, static_cast<u32>(begin), static_cast<u32>(end));
      // Release: the caller, seeing every index finished, sees every call's writes.
      finished.fetch_add(end - begin, std::memory_order_acq_rel);
    }
  }
};
static_assert(sizeof(RangeLoop) <= 256, "a loop's state fits its pool's blocks");

// A helping job of one loop: unowned (the runner deletes it, which gives it back to the pool).
class RangeJob final : public Scheduler::Job {
public:
  RangeJob(RangeLoop* loop, Scheduler::JobOptions options)
      : Job(Scheduler::JobOptions{0, options.group, options.priority}), m_Loop(loop) {
    m_Loop->references.fetch_add(1, std::memory_order_relaxed);
  }
  ~RangeJob() override { m_Loop->Release(); }
  void Execute() override { m_Loop->Work(); }

  static void* operator new(std::size_t size);
  static void operator delete(void* memory);

private:
  RangeLoop* m_Loop = nullptr;
};

BlockPool<256>& JobPool() {
  static BlockPool<256> pool;
  return pool;
}
void* RangeJob::operator new(std::size_t size) {
  return size <= 256 ? JobPool().Take() : ::operator new(size);
}
void RangeJob::operator delete(void* memory) { JobPool().Give(memory); }
static_assert(sizeof(RangeJob) <= 256, "a helping job fits its pool's blocks");

}  // namespace

void Scheduler::ParallelRanges(u32 count, u32 grain, RangeFn call, void* context,
                               JobOptions options, LoopEstimate* estimate) {
  if (count == 0 || call == nullptr) return;
  ++t_JobDepth;  // the caller's part runs as a job's does
  const u64 step = grain == 0 ? 1 : grain;

  // A loop known to be short from its last run: one call, timed for the next run (the
  // measured start below would cost it a tenth more in calls and clock reads).
  if (estimate != nullptr) {
    const double perIndex = estimate->nanosecondsPerIndex.load(std::memory_order_relaxed);
    if (perIndex > 0.0 && perIndex * static_cast<double>(count) < kInlineNanoseconds) {
      const Clock::time_point begin = Clock::now();
      call(context, 0, count);
      const double took = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
      estimate->nanosecondsPerIndex.store(static_cast<float>(std::max(took, 1.0) / count),
                                          std::memory_order_relaxed);
      --t_JobDepth;
      return;
    }
  }

  // Alone first, measuring, in steps that double from one grain.
  const Clock::time_point start = Clock::now();
  u64 done = 0;
  u64 size = step;
  double elapsed = 0.0;
  while (done < count) {
    const u64 end = std::min<u64>(count, done + size);
    call(context, static_cast<u32>(done), static_cast<u32>(end));
    done = end;
    size *= 2;
    elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (elapsed >= kProbeNanoseconds || done >= kProbeIndices) break;
  }
  if (estimate != nullptr) {
    estimate->nanosecondsPerIndex.store(static_cast<float>(std::max(elapsed, 1.0) / done),
                                        std::memory_order_relaxed);
  }
  if (done >= count) {
    --t_JobDepth;
    return;
  }
  const double rest = elapsed / static_cast<double>(done) * static_cast<double>(count - done);
  u64 helpers = 0;
  if (rest >= kInlineNanoseconds) {
    const u64 threads = ThreadCount();
    const u64 sleeping = std::min<u64>(m_Sleepers.load(std::memory_order_relaxed), threads);
    helpers = static_cast<u64>(rest / kNanosecondsPerHelper);
    helpers = std::min<u64>(helpers, rest >= kWakeNanoseconds ? threads : threads - sleeping);
    helpers = std::min<u64>(helpers, kMaxHelpers);
    helpers = std::min<u64>(helpers, (count - done + step - 1) / step - 1);
  }
  if (helpers == 0) {
    call(context, static_cast<u32>(done), count);
    --t_JobDepth;
    return;
  }

  RangeLoop* loop = RangeLoop::Make();
  loop->next.store(done, std::memory_order_relaxed);
  loop->finished.store(done, std::memory_order_relaxed);
  loop->count = count;
  loop->grain = step;
  const double perIndex = elapsed / static_cast<double>(done);
  if (perIndex > 0.0) {
    loop->largest = std::max<u64>(step, static_cast<u64>(kRangeNanoseconds / perIndex));
  }
  loop->threads = helpers + 1;
  loop->call = call;
  loop->context = context;
  JobBase* jobs[kMaxHelpers];
  for (u64 i = 0; i < helpers; ++i) jobs[i] = new RangeJob(loop, options);
  if (!PushJobs(jobs, static_cast<std::size_t>(helpers))) {
    Log::Core()->error("The scheduler refused a parallel loop's jobs; it runs on this thread");
    for (u64 i = 0; i < helpers; ++i) delete jobs[i];
  }
  loop->Work();
  // Wait for the ranges other threads are walking; meanwhile run queued jobs (often this
  // loop's own helpers, which find nothing left).
  while (loop->finished.load(std::memory_order_acquire) < count) {
    QueuedJob taken = t_Taken.Take();
    if (!taken) taken = PopJob();
    if (taken) {
      RunJob(taken);
    } else {
      CpuRelax();
    }
  }
  loop->Release();
  --t_JobDepth;
}

void Scheduler::StartWorker(u32 number) {
  if (m_Threads.capacity() < m_WorkerCount) m_Threads.reserve(m_WorkerCount);
  m_Threads.emplace_back(&Scheduler::WorkerLoop, this, number);
}

void Scheduler::WorkerLoop(Scheduler* scheduler, u32 number) {
  using Clock = std::chrono::steady_clock;
  TakenBatch& batch = t_Taken;
  for (;;) {
    batch.next = 0;
    batch.count = scheduler->PopBatch(batch.jobs, kBatch);
    if (batch.count != 0) {
      while (QueuedJob job = batch.Take()) RunJob(job);
      continue;
    }
    // Poll a little before sleeping: the next pass of the frame is usually that close.
    scheduler->m_Polling.fetch_add(1, std::memory_order_relaxed);
    bool work = false;
    const Clock::time_point until = Clock::now() + std::chrono::microseconds(kPollMicroseconds);
    for (u32 round = 1; !work; ++round) {
      for (int i = 0; i < 16; ++i) CpuRelax();
      work = scheduler->WorkerHasWork();
      if (scheduler->m_Stop.load(std::memory_order_relaxed)) break;
      if ((round & 7) == 0 && Clock::now() >= until) break;
    }
    scheduler->m_Polling.fetch_sub(1, std::memory_order_relaxed);
    if (work) continue;

    std::unique_lock<std::mutex> lock(scheduler->m_Mutex);
    scheduler->m_Sleepers.fetch_add(1, std::memory_order_relaxed);
    // Pairs with the fence of a push: after it, this look sees every job queued before the
    // pusher looked for sleepers.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    QueuedJob job;
    for (;;) {
      job = scheduler->PopJob();
      if (job) break;
      if (scheduler->m_Stop.load(std::memory_order_relaxed)) {
        scheduler->m_Sleepers.fetch_sub(1, std::memory_order_relaxed);
        lock.unlock();
        Log::Core()->info("Thread {0} woke up to terminate itself.", number);
        return;
      }
      scheduler->m_WakeUp.wait(lock);
    }
    scheduler->m_Sleepers.fetch_sub(1, std::memory_order_relaxed);
    lock.unlock();
    RunJob(job);
  }
}

void Scheduler::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stop.store(true, std::memory_order_release);
  }
  m_WakeUp.notify_all();
  const std::thread::id self = std::this_thread::get_id();
  for (std::thread& thread : m_Threads) {
    if (thread.get_id() == self) {
      thread.detach();  // a worker that stops the scheduler cannot join itself
    } else if (thread.joinable()) {
      thread.join();
    }
  }
  m_Threads.clear();
}

#ifndef NDEBUG
bool CheckMainThread(const char* function) {
  if (Scheduler::GetInstance().IsMainThread()) return true;
  Log::Core()->error("{0} runs on the main thread only; it was called on another thread and did nothing",
                     function);
  return false;
}
#endif

}  // namespace Core
