// The engine's two named colour console loggers: "CORE" for engine internals (core, scheduler,
// start-up) and "APP" for everything else (resources, scenes, scripts, systems, editor).
// Both exist from first use to process exit; InitLogging gives them their pattern and level.
#pragma once
#include <memory>

#include <spdlog/spdlog.h>

namespace Core {

// Sets the pattern "%^[%T] %n: %v%$" on every logger, creates "CORE" and "APP" unless they
// exist (keeping the sinks added to them), sets both to trace and logs "Logger Initialized!"
// on "APP". Safe to call more than once in a process.
void InitLogging();

namespace Log {
// The "CORE" logger (created with its sink on first use if InitLogging has not run).
const std::shared_ptr<spdlog::logger>& Core();
// The "APP" logger (created with its sink on first use if InitLogging has not run).
const std::shared_ptr<spdlog::logger>& App();
// Sets both loggers to trace (on) or off, as Config "Logger" says.
void SetEnabled(bool on);
}  // namespace Log

}  // namespace Core
