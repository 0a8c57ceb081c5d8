// Core::Scheduler: the engine's only source of parallelism. A fixed set of worker threads serves
// fifteen job queues (three groups of five priorities); a thread that waits for a batch of jobs
// runs queued jobs itself until the batch is done (HelpUntilDone).
//
// Groups: 0 is served only by the main thread while it helps, 1 only by the workers, 2 by every
// thread (workers after group 1, the main thread after group 0). Priority 0 is served first;
// jobs of one queue are taken in push order.
//
// Who owns a job
// - An unowned job (JobOptions::owned 0) made with new and pushed by raw pointer belongs to the
//   scheduler from the PushJob call on, refused or not: the thread that runs it deletes it after
//   Finish (a scheduler destroyed with it still queued deletes it).
// - A job held by std::shared_ptr (owned 1, the usual form of tracked jobs: the Channel it is
//   attached to keeps a reference) is never deleted by the scheduler, whatever its owned flag and
//   however it is pushed. The queue keeps a reference while the job waits and the runner keeps
//   one until Execute and Finish have returned, so the job outlives its run even when the last
//   Finish of its Channel drops the Channel's references.
// - An owned job that no std::shared_ptr holds (a member or stack object) must be kept alive by
//   its owner until all its triggers are done; the runner does not touch it after that.
//
// When a trigger may be destroyed
// - Once IsDone() has returned true: setting done is the last thing the runner of the last job
//   does with the trigger. Also when no job was ever attached to it.
// - Never while one of its jobs is queued or running: the job's Finish counts the trigger down.
// - A trigger with no job attached never becomes done, so nobody may wait on an empty batch.
//
// Which thread may push which group
// - Groups 1 and 2 from any thread (jobs may push jobs). Group 0 only from the main thread (the
//   thread that created the scheduler): no other thread would ever run it for a worker that waits.
//   PushJob refuses, and logs, a group or priority out of range and a group-0 push from any
//   other thread; a refused job is not queued, so a Channel it is attached to never becomes done.
//
// Idle workers poll the queues for a short while (kPollMicroseconds) before they sleep, so the
// passes of one frame find them awake; a push wakes a worker only when one sleeps. A worker
// announces that it goes to sleep (under the mutex) before it looks at the queues a last time,
// and a push looks for sleepers only after its job is queued, so either the worker sees the job
// or the push sees the sleeper: no job waits for a wake-up that never comes.
//
// ParallelFor splits many small pieces of work over the workers and the calling thread. Its
// helping jobs and their shared state come from pools, so a loop allocates nothing once the
// pools hold blocks, and the caller waits only for ranges being walked, never for a helping job
// that a busy or descheduled worker has not started (that job finds nothing left to do).
//
// A batch (the parallel passes over archetypes, the resource manager's tracked loads):
//   Core::Scheduler::Channel done;                        // counter 0, auto-reset, not done
//   for (...) done.AddJob(std::make_shared<CallableJob>(JobOptions{1, 2, 2}, work));
//   scheduler.PushJobs(done);                             // attachment order
//   scheduler.HelpUntilDone(done);                        // runs queued jobs meanwhile
//   done.ClearDone();                                     // ready for the next batch
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/Types.h"

namespace Core {

class Scheduler {
public:
  // Number of job groups (0 main thread only, 1 workers only, 2 any thread).
  static constexpr u32 kGroupCount = 3;
  // Number of priorities per group (0 is served first, 4 last).
  static constexpr u32 kPriorityCount = 5;

  // What every creator of a job gives: the three bytes {owned, group, priority}.
  struct JobOptions {
    u8 owned = 0;     // 1: held by shared references (its triggers); the runner never deletes it
    u8 group = 2;     // 0 main thread only, 1 workers only, 2 any thread
    u8 priority = 2;  // 0 (served first) to 4
  };

  class TriggerBase;
  class Channel;

  // The triggers a job counts down, in attachment order; up to four live in the job itself.
  class TriggerList {
  public:
    bool empty() const { return m_Count == 0; }
    std::size_t size() const { return m_Count; }
    TriggerBase* operator[](std::size_t i) const {
      return i < kInline ? m_Inline[i] : m_More[i - kInline];
    }
    // Appends a trigger (the fifth and later ones go to a heap list).
    void push_back(TriggerBase* trigger);
    // Empties the list (a heap list keeps its room).
    void clear();

  private:
    static constexpr std::size_t kInline = 4;
    TriggerBase* m_Inline[kInline] = {};  // the first four triggers
    std::vector<TriggerBase*> m_More;     // the others
    std::size_t m_Count = 0;              // triggers in the list
  };

  // Base of every unit of work: its options and the triggers it counts down when it finishes.
  class JobBase : public std::enable_shared_from_this<JobBase> {
  public:
    explicit JobBase(JobOptions options);
    virtual ~JobBase() = default;
    JobBase(const JobBase&) = delete;
    JobBase& operator=(const JobBase&) = delete;

    // Runs the work.
    virtual void Execute() = 0;
    // Called first by Finish; does nothing unless a job type needs it.
    virtual void Hook() {}
    // Called by the runner after Execute: counts down every attached trigger.
    virtual void Finish() = 0;

    // True when shared references hold the job, so its runner must not delete it.
    bool IsOwned() const { return m_Owned != 0; }
    // The group the job is queued in (0 to 2).
    u8 Group() const { return m_Group; }
    // The priority the job is queued at (0 to 4).
    u8 Priority() const { return m_Priority; }
    // The triggers attached and not yet counted down, in attachment order.
    const TriggerList& Triggers() const { return m_Triggers; }

  protected:
    friend class Channel;  // AddJob appends the channel to the job's trigger list

    u8 m_Owned = 0;                        // see JobOptions::owned
    u8 m_Group = 2;                        // see JobOptions::group
    u8 m_Priority = 2;                     // see JobOptions::priority
    TriggerList m_Triggers;                // attached triggers, in attachment order
  };

  // A job that counts its triggers down when it finishes; the base of every job type.
  class Job : public JobBase {
  public:
    using JobBase::JobBase;
    // Calls Hook, empties the trigger list and counts each of those triggers down once. The job
    // is not touched after the first countdown begins (its owner may destroy it once the
    // triggers are done), and a job pushed again later counts nothing down twice. Frees nothing
    // (up to four triggers).
    void Finish() override;
  };

  // A job whose work is a function object.
  class CallableJob : public Job {
  public:
    CallableJob(JobOptions options, std::function<void()> work);
    // Runs the function object; an empty one is logged on "CORE" and skipped.
    void Execute() override;

  private:
    std::function<void()> m_Work;  // the work; takes nothing, returns nothing
  };

  // Completion trigger of a group of jobs: a count of attached unfinished jobs and a done flag.
  class TriggerBase {
  public:
    explicit TriggerBase(i32 initialCount = 0, bool autoReset = true);
    TriggerBase(const TriggerBase&) = delete;
    TriggerBase& operator=(const TriggerBase&) = delete;

    // Sets the counter to 0 (the done flag is left as it is).
    virtual void Reset();
    virtual ~TriggerBase() = default;
    // Called by every finishing job before it counts the trigger down; does nothing here.
    virtual void Hook() {}

    // Called by an attached job's Finish: Hook, then one countdown. The last one (counter
    // falling from 1) restores the counter, calls Reset and sets done, in that order; a
    // runner touches the trigger no more after its countdown, and the last one no more after
    // setting done.
    void CountDown();

    // True once the last attached job has finished (acquire: the jobs' writes are visible).
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Clears done so the trigger can carry the next batch.
    void ClearDone() { m_Done.store(false, std::memory_order_relaxed); }
    // Attached jobs not yet finished.
    i32 Count() const { return m_Counter.load(std::memory_order_acquire); }

  protected:
    // Raises the counter by one attached job.
    void CountUp() { m_Counter.fetch_add(1, std::memory_order_relaxed); }

    std::atomic<i32> m_Counter{0};    // attached jobs not yet finished
    i32 m_InitialCount = 0;           // counter value restored by the last countdown (auto-reset)
    bool m_AutoReset = true;          // on: the last countdown restores the counter
    std::atomic<bool> m_Done{false};  // set by the last countdown, cleared by the submitter
  };

  // The trigger the engine uses: it also keeps a shared reference to every attached job until
  // the batch is done (the last countdown's Reset releases them).
  class Channel : public TriggerBase {
  public:
    Channel() = default;
    // Releases every held job reference.
    ~Channel() override = default;

    // Counter to 0 and every job reference released; done is left as it is.
    void Reset() override;
    // Attaches a job that is not queued yet: counter + 1, the channel joins the job's trigger
    // list, the channel keeps a reference. False (and a log line) for a null job.
    bool AddJob(std::shared_ptr<JobBase> job);
    // Attaches a job its owner keeps alive (a member or stack object, pushed by pointer): counter
    // + 1 and the channel joins the job's trigger list; no reference is kept.
    void AttachJob(JobBase& job);
    // The attached jobs, in attachment order (emptied by the last countdown).
    const std::vector<std::shared_ptr<JobBase>>& Jobs() const { return m_Jobs; }

  private:
    std::vector<std::shared_ptr<JobBase>> m_Jobs;  // attached jobs, in attachment order
  };

  // A job taken from a queue, with the reference that keeps a shared job alive while it runs.
  struct QueuedJob {
    JobBase* job = nullptr;             // the job; null when nothing was taken
    std::shared_ptr<JobBase> keepAlive;  // set for jobs held by std::shared_ptr
    explicit operator bool() const { return job != nullptr; }
  };

  // The process-wide scheduler, created on first call by the thread that becomes its main
  // thread, with DefaultWorkerCount(hardware threads) workers (started by InitCore).
  static Scheduler& GetInstance();
  // Workers for a machine with `hardwareThreads` threads: one less than that, at least 1, so
  // group-1 and group-2 jobs always have a thread that runs them.
  static u32 DefaultWorkerCount(u32 hardwareThreads);

  // A scheduler whose main thread is the calling thread and that will have `workerCount`
  // workers; none runs until started (InitCore or StartWorker). 0 workers leaves every job to
  // helping threads (tests).
  explicit Scheduler(u32 workerCount);
  // Stops and joins the workers still running; deletes the unowned jobs still queued.
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Queues the job at the back of queue [group][priority] and wakes one sleeping worker when
  // no worker is polling (none is woken while one polls or none sleeps).
  // False, with a log line on "CORE", for a null job, a group or priority out of range, or a
  // group-0 job from a thread other than the main thread; a refused unowned job is deleted.
  // A job that a std::shared_ptr holds is queued as by the overload below. Any thread.
  bool PushJob(JobBase* job);
  // The same for a job held by std::shared_ptr; the queue keeps a reference.
  bool PushJob(std::shared_ptr<JobBase> job);
  // Pushes `count` jobs that their owners keep alive (owned, not held by std::shared_ptr), in
  // order, with one visit of their queues and at most one wake-up per job. False, and nothing
  // queued, when one of them would be refused.
  bool PushJobs(JobBase* const* jobs, std::size_t count);
  // Pushes every job attached to `channel`, in attachment order. The list is checked first and
  // not read again once the last job is queued (its Finish may empty the list at once), so push
  // a channel's jobs through this rather than by walking Jobs(). False, and nothing queued,
  // when one of the jobs would be refused.
  bool PushJobs(const Channel& channel);
  // Takes the next job the calling thread may run, or nothing: the main thread scans group 0,
  // every other thread group 1, then group 2; priority 0 first.
  QueuedJob PopJob();
  // Runs a taken job as every runner does: Execute, Finish, delete unless owned or shared.
  static void RunJob(QueuedJob& taken);

  // Runs queued jobs on the calling thread until `trigger` is done; never sleeps. Every job it
  // takes is run, also one taken after the trigger became done.
  void HelpUntilDone(const TriggerBase& trigger);

  // Calls fn(i) once for every i in [0, count), on this thread and the workers, and returns when
  // every call has returned. The calling thread starts alone and measures: a loop that turns
  // out short (under about 16 microseconds in all) ends on this thread; a longer one is shared
  // with up to one worker per few microseconds of the rest (only with workers that are awake
  // while the rest is under 50 microseconds, which is less than waking one costs), each thread
  // taking ranges of at least `grain` indices (0: one) and of at most about 20 microseconds,
  // larger first, from one counter. The helping jobs get the group and priority of `options`
  // (they are always unowned, pooled jobs); a group the calling thread may not push (group 0
  // from a worker) runs everything on this thread. fn may run on several threads at once and
  // must guard what it shares. The calling thread counts as running a job meanwhile
  // (IsRunningJob).
  template <typename F>
  void ParallelFor(u32 count, u32 grain, F&& fn, JobOptions options = JobOptions{1, 2, 2}) {
    using Fn = std::remove_reference_t<F>;
    ParallelRanges(
        count, grain,
        [](void* context, u32 begin, u32 end) {
          Fn& f = *static_cast<Fn*>(context);
          for (u32 i = begin; i < end; ++i) f(i);
        },
        const_cast<void*>(static_cast<const void*>(&fn)), options);
  }
  // What a loop that runs again and again (a system's pass, every frame) cost per index when it
  // was last measured; 0 until then. Kept by the caller, shared by every run of the loop.
  struct LoopEstimate {
    std::atomic<float> nanosecondsPerIndex{0.0f};  // the last measured cost of one index
  };
  // The untyped form of ParallelFor: call(context, begin, end) for consecutive ranges covering
  // [0, count) once. (Zolt's parallel passes use it over the rows of their archetypes.) With an
  // `estimate`, a loop that it says is short runs on this thread in one call, timed, without
  // the measured start; every run leaves its own measurement in it for the next.
  using RangeFn = void (*)(void* context, u32 begin, u32 end);
  void ParallelRanges(u32 count, u32 grain, RangeFn call, void* context, JobOptions options,
                      LoopEstimate* estimate = nullptr);

  // Starts worker thread `number` (1 to WorkerCount()) running WorkerLoop. InitCore starts all.
  void StartWorker(u32 number);
  // The body of worker `number`: runs jobs of groups 1 and 2, waits when there are none, and
  // returns (logging "Thread {0} woke up to terminate itself.") once stopped and out of work.
  static void WorkerLoop(Scheduler* scheduler, u32 number);
  // Sets the stop flag, wakes every worker and joins them in start order (each runs out the
  // jobs of groups 1 and 2 first). Called once, by the main thread.
  void Stop();

  // Number of workers this scheduler is made for.
  u32 WorkerCount() const { return m_WorkerCount; }
  // Number of worker threads started and not yet joined.
  std::size_t ThreadCount() const { return m_Threads.size(); }
  // True once Stop has begun.
  bool IsStopping() const { return m_Stop.load(std::memory_order_acquire); }
  // True on the scheduler's main thread.
  bool IsMainThread() const { return std::this_thread::get_id() == m_MainThread; }
  // True while the calling thread runs a job (a worker, a thread helping in HelpUntilDone, or
  // one doing its part of a ParallelFor).
  static bool IsRunningJob() { return t_JobDepth != 0; }
  // Workers asleep now (waiting for a push).
  u32 SleepingWorkers() const { return m_Sleepers.load(std::memory_order_acquire); }

  // How long an idle worker polls the queues before it sleeps.
  static constexpr u32 kPollMicroseconds = 50;
  // Jobs a worker takes from a long queue in one visit (run in queue order).
  static constexpr u32 kBatch = 8;
  // Helping jobs one ParallelFor pushes at most.
  static constexpr u32 kMaxHelpers = 31;

private:
  // One queue: a spin flag serialising its pushes and pops, and its jobs, first in first out.
  struct alignas(64) JobQueue {
    std::atomic<u32> flag{0};   // 0 free, 1 taken
    std::atomic<u32> size{0};   // number of jobs, readable without the flag
    std::deque<QueuedJob> jobs;  // pushed at the back, taken from the front

    void Lock();
    void Unlock() { flag.store(0, std::memory_order_release); }
  };
  // The five priorities of one group.
  using JobQueueGroup = std::array<JobQueue, kPriorityCount>;

  // Logs and returns false when `job` may not be pushed from the calling thread.
  bool CheckPush(const JobBase* job) const;
  // Appends to the queue of the job's group and priority (its spin flag held meanwhile).
  void Enqueue(QueuedJob entry);
  // Wakes up to `jobs` sleeping workers after jobs were queued; nothing when none sleeps.
  void WakeSleepers(std::size_t jobs);
  // Takes the front job of the first non-empty queue of `group`.
  QueuedJob PopFromGroup(u32 group);
  // Takes up to `max` front jobs of the first non-empty queue of the worker's groups (1, then
  // 2) into `out`, as many as leave the other workers their share; returns how many.
  u32 PopBatch(QueuedJob* out, u32 max);
  // True when a queue the calling worker serves holds a job (a look without the flags).
  bool WorkerHasWork() const;

  std::thread::id m_MainThread;                     // the thread that created the scheduler
  std::array<JobQueueGroup, kGroupCount> m_Queues;  // [group][priority]
  std::condition_variable m_WakeUp;                 // idle workers wait here
  std::mutex m_Mutex;                               // workers going to sleep, wake-ups, Stop
  std::vector<std::thread> m_Threads;               // started workers, in start order
  u32 m_WorkerCount = 0;                            // workers InitCore starts
  std::atomic<bool> m_Stop{false};                  // set once by Stop (under the mutex)
  std::atomic<u32> m_Sleepers{0};                   // workers announced asleep (under the mutex)
  std::atomic<u32> m_Polling{0};                    // workers polling the queues

  static thread_local u32 t_JobDepth;  // jobs the calling thread is running (nested helps count)
};

// The thread contract of a function that runs on the main thread only (the thread that created
// the process scheduler). In debug builds a call on any other thread logs, on "CORE", an error
// naming `function` and returns false, so the caller can refuse instead of racing; release
// builds check nothing and return true.
//   if (!Core::CheckMainThread("SceneManager::Play")) return;
#ifdef NDEBUG
inline bool CheckMainThread(const char*) { return true; }
#else
bool CheckMainThread(const char* function);
#endif

}  // namespace Core
