// Core start-up: the first thing the engine does after reading its settings. It sets up the
// "CORE" and "APP" loggers and starts the scheduler's worker threads.
#pragma once

#include "core/Scheduler.h"

namespace Core {

// InitLogging, then starts workers 1 to scheduler.WorkerCount(), logging on "CORE":
// "Initializing Core...", "Initializing {0} worker threads!", "Initializing worker thread {0}..."
// before each start, and "Core Initialized!". Runs on the main thread before any other engine
// thread exists; a thread that cannot be started raises std::system_error to the caller.
void InitCore(Scheduler& scheduler);

}  // namespace Core
