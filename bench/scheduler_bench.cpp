// Cost of the job scheduler: one empty job (push, run, trigger countdown, the waiter seeing
// done), with and without workers; 10,000 tiny jobs on eight threads against the same work in a
// plain serial loop; and ParallelFor of 10,000 pieces of about 50 ns on eight threads against
// one, in one run. "per_job" is wall time per job (per piece of work for the coarse jobs).
//
// The peer written here is a team of eight spinning threads with an even split
// (bench/SpinTeam.h): the most eight threads can do on the machine while it is measured.
// Peers' forms of the same loop (not linked; for reading the figures): TBB
// tbb::parallel_for(tbb::blocked_range<int>(0, 10000, grain), body); OpenMP
// #pragma omp parallel for schedule(guided, grain); a job system's ParallelFor(count, grain, fn).
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Log.h"
#include "core/Scheduler.h"

#include "SpinTeam.h"

namespace {

using Core::Scheduler;

// The scheduler with its workers running, as the engine has it after start-up: seven workers
// (QUOR_BENCH_WORKERS), which with the calling thread make eight threads; run the program under
// `taskset -c 0-7` to keep it on eight cores.
Scheduler& Running() {
  static Scheduler* scheduler = [] {
    Core::Log::SetEnabled(false);
    u32 count = 7;
    if (const char* text = std::getenv("QUOR_BENCH_WORKERS")) {
      count = static_cast<u32>(std::strtoul(text, nullptr, 10));
    }
    static Scheduler instance(count);
    for (u32 i = 1; i <= instance.WorkerCount(); ++i) instance.StartWorker(i);
    return &instance;
  }();
  return *scheduler;
}

void PerJob(benchmark::State& state, double jobsPerIteration) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * jobsPerIteration));
  // Seconds per job; printed with its unit prefix ("730.6ns").
  state.counters["per_job"] = benchmark::Counter(
      jobsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One tracked empty job: make it, attach it, push it, help until its channel is done.
void RunOneEmptyJob(Scheduler& scheduler) {
  Scheduler::Channel done;
  done.AddJob(std::make_shared<Scheduler::CallableJob>(Scheduler::JobOptions{1, 2, 2}, [] {}));
  scheduler.PushJobs(done);
  scheduler.HelpUntilDone(done);
  done.ClearDone();
}

void BM_EmptyJobWithWorkers(benchmark::State& state) {
  Scheduler& scheduler = Running();
  for (auto _ : state) RunOneEmptyJob(scheduler);
  PerJob(state, 1);
}
BENCHMARK(BM_EmptyJobWithWorkers)->UseRealTime();

void BM_EmptyJobOnTheCallingThread(benchmark::State& state) {
  Scheduler scheduler(0);
  for (auto _ : state) RunOneEmptyJob(scheduler);
  PerJob(state, 1);
}
BENCHMARK(BM_EmptyJobOnTheCallingThread)->UseRealTime();

// The tiny work of one job: a few dozen arithmetic steps on its own slot.
inline void TinyWork(float* slot, int index) {
  float x = static_cast<float>(index);
  for (int i = 0; i < 16; ++i) x = x * 0.999f + std::sqrt(x + static_cast<float>(i));
  *slot = x;
}

void BM_TinyJobsSerial(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<float> out(count);
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) TinyWork(&out[i], i);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  PerJob(state, count);
}
BENCHMARK(BM_TinyJobsSerial)->Arg(10000)->UseRealTime();

// `count` pieces of work split into `jobs` jobs on one channel, the workers plus the helping caller.
void RunSplit(Scheduler& scheduler, std::vector<float>& out, int count, int jobs) {
  Scheduler::Channel done;
  const int per = (count + jobs - 1) / jobs;
  for (int j = 0; j < jobs; ++j) {
    const int begin = j * per;
    const int end = std::min(count, begin + per);
    float* data = out.data();
    done.AddJob(std::make_shared<Scheduler::CallableJob>(Scheduler::JobOptions{1, 2, 2}, [data, begin, end] {
      for (int i = begin; i < end; ++i) TinyWork(&data[i], i);
    }));
  }
  scheduler.PushJobs(done);
  scheduler.HelpUntilDone(done);
  done.ClearDone();
}

void BM_TinyJobsParallel(benchmark::State& state) {
  Scheduler& scheduler = Running();
  const int count = static_cast<int>(state.range(0));
  std::vector<float> out(count);
  for (auto _ : state) {
    RunSplit(scheduler, out, count, count);
    benchmark::DoNotOptimize(out.data());
  }
  PerJob(state, count);
}
BENCHMARK(BM_TinyJobsParallel)->Arg(10000)->UseRealTime();

// The same 10,000 pieces in a few coarse jobs, as the engine uses the scheduler (one job per
// archetype): the cost that remains is per job, not per piece. per_job counts pieces here.
void BM_TinyWorkInCoarseJobs(benchmark::State& state) {
  Scheduler& scheduler = Running();
  const int count = 10000;
  const int jobs = static_cast<int>(state.range(0));
  std::vector<float> out(count);
  for (auto _ : state) {
    RunSplit(scheduler, out, count, jobs);
    benchmark::DoNotOptimize(out.data());
  }
  PerJob(state, count);
}
BENCHMARK(BM_TinyWorkInCoarseJobs)->Arg(16)->Arg(64)->UseRealTime();

// ParallelFor of 10,000 pieces of TinyWork (about 50 ns each) with a grain of 64: on the
// running scheduler (its workers and this thread: eight threads) and on a scheduler without
// workers (this thread alone), timed in turn in every iteration, with the plain loop beside.
// The eight-thread loop runs twice: first after a millisecond of work on this thread, when the
// workers have gone to sleep and must be woken; then at once again, as the next pass of a frame
// finds them still polling ("warm").
void BM_ParallelForPieces(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Scheduler& eight = Running();
  Scheduler one(0);
  constexpr u32 kPieces = 10000;
  std::vector<float> out(kPieces);
  float* data = out.data();
  auto piece = [data](u32 i) { TinyWork(&data[i], static_cast<int>(i)); };
  double raw = 0.0;
  double single = 0.0;
  double shared = 0.0;
  double warm = 0.0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (u32 i = 0; i < kPieces; ++i) piece(i);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
    const Clock::time_point t1 = Clock::now();
    one.ParallelFor(kPieces, 64, piece);
    const Clock::time_point t2 = Clock::now();
    eight.ParallelFor(kPieces, 64, piece);
    const Clock::time_point t3 = Clock::now();
    eight.ParallelFor(kPieces, 64, piece);
    const Clock::time_point t4 = Clock::now();
    raw += std::chrono::duration<double, std::nano>(t1 - t0).count();
    single += std::chrono::duration<double, std::nano>(t2 - t1).count();
    shared += std::chrono::duration<double, std::nano>(t3 - t2).count();
    warm += std::chrono::duration<double, std::nano>(t4 - t3).count();
  }
  const double n = static_cast<double>(state.iterations()) * kPieces;
  state.counters["raw_ns_per_piece"] = raw / n;
  state.counters["one_thread_ns_per_piece"] = single / n;
  state.counters["eight_threads_ns_per_piece"] = shared / n;
  state.counters["eight_warm_ns_per_piece"] = warm / n;
  state.counters["speedup"] = single / shared;
  state.counters["speedup_warm"] = single / warm;
}
BENCHMARK(BM_ParallelForPieces)->UseRealTime();

// The peer of the loop above: the same 10,000 pieces on a team of eight threads that spin
// instead of sleeping, split evenly (bench/SpinTeam.h), with the plain loop beside, in one run.
// It is what the machine gives eight threads at the moment: the ceiling for ParallelFor.
void BM_ParallelForPiecesSpinTeam(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  QuorBench::SpinTeam team(7);
  constexpr u32 kPieces = 10000;
  std::vector<float> out(kPieces);
  float* data = out.data();
  auto piece = [data](u32 i) { TinyWork(&data[i], static_cast<int>(i)); };
  double raw = 0.0;
  double spinning = 0.0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (u32 i = 0; i < kPieces; ++i) piece(i);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
    const Clock::time_point t1 = Clock::now();
    team.For(kPieces, piece);
    const Clock::time_point t2 = Clock::now();
    raw += std::chrono::duration<double, std::nano>(t1 - t0).count();
    spinning += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations()) * kPieces;
  state.counters["raw_ns_per_piece"] = raw / n;
  state.counters["team_ns_per_piece"] = spinning / n;
  state.counters["speedup"] = raw / spinning;
}
BENCHMARK(BM_ParallelForPiecesSpinTeam)->UseRealTime();

}  // namespace
