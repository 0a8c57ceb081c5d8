// Core start-up: loggers first, then the worker threads, one log line per step.
#include "core/Core.h"

#include "core/Log.h"

namespace Core {

void InitCore(Scheduler& scheduler) {
  InitLogging();
  const auto& log = Log::Core();
  log->info("Initializing Core...");
  const u32 count = scheduler.WorkerCount();
  log->info("Initializing {0} worker threads!", count);
  for (u32 i = 1; i <= count; ++i) {
    log->info("Initializing worker thread {0}...", i);
    scheduler.StartWorker(i);
  }
  log->info("Core Initialized!");
}

}  // namespace Core
