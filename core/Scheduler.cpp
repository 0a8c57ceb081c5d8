// The job scheduler: queues, pushes and pops, the worker loop, helping and stopping, and the
// countdown of triggers. Lifetimes and thread rules are described in Scheduler.h.
#include "core/Scheduler.h"

#include <algorithm>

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

void Scheduler::Job::Finish() {
  Hook();
  // Take the list first: the last countdown may let the job's owner destroy the job, so the
  // loop below reads only this local copy.
  std::vector<TriggerBase*> triggers;
  triggers.swap(m_Triggers);
  for (TriggerBase* trigger : triggers) trigger->CountDown();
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
  // Jobs still being run stay alive through their runners' own references.
  std::vector<std::shared_ptr<JobBase>> released;
  released.swap(m_Jobs);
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

bool Scheduler::PushJob(JobBase* job) {
  std::shared_ptr<JobBase> shared = job != nullptr ? job->weak_from_this().lock() : nullptr;
  if (shared) return PushJob(std::move(shared));
  if (!CheckPush(job)) {
    if (job != nullptr && !job->IsOwned()) delete job;
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    Enqueue(QueuedJob{job, nullptr});
  }
  m_WakeUp.notify_one();
  return true;
}

bool Scheduler::PushJob(std::shared_ptr<JobBase> job) {
  if (!CheckPush(job.get())) return false;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    JobBase* raw = job.get();
    Enqueue(QueuedJob{raw, std::move(job)});
  }
  m_WakeUp.notify_one();
  return true;
}

bool Scheduler::PushJobs(const Channel& channel) {
  const std::vector<std::shared_ptr<JobBase>>& jobs = channel.Jobs();
  const std::size_t count = jobs.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!CheckPush(jobs[i].get())) return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // By index over the count taken above: once the last job is queued it may finish at once
    // and empty the list, so nothing reads the list after that.
    for (std::size_t i = 0; i < count; ++i) {
      std::shared_ptr<JobBase> job = jobs[i];
      JobBase* raw = job.get();
      Enqueue(QueuedJob{raw, std::move(job)});
    }
  }
  // Wake one worker per job, never more workers than there are jobs to take.
  const std::size_t wakes = std::min<std::size_t>(count, m_WorkerCount);
  for (std::size_t i = 0; i < wakes; ++i) m_WakeUp.notify_one();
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

thread_local u32 Scheduler::t_JobDepth = 0;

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
    QueuedJob taken = PopJob();
    if (taken) {
      RunJob(taken);
    } else {
      CpuRelax();
    }
  }
}

void Scheduler::StartWorker(u32 number) {
  if (m_Threads.capacity() < m_WorkerCount) m_Threads.reserve(m_WorkerCount);
  m_Threads.emplace_back(&Scheduler::WorkerLoop, this, number);
}

void Scheduler::WorkerLoop(Scheduler* scheduler, u32 number) {
  for (;;) {
    QueuedJob taken = scheduler->PopJob();
    if (!taken) {
      std::unique_lock<std::mutex> lock(scheduler->m_Mutex);
      for (;;) {
        taken = scheduler->PopJob();
        if (taken) break;
        if (scheduler->m_Stop.load(std::memory_order_relaxed)) {
          lock.unlock();
          Log::Core()->info("Thread {0} woke up to terminate itself.", number);
          return;
        }
        scheduler->m_WakeUp.wait(lock);
      }
    }
    RunJob(taken);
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
