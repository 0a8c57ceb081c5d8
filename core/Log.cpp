// The "CORE" and "APP" loggers: spdlog colour console sinks on standard output.
#include "core/Log.h"

#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>

namespace Core {
namespace {

constexpr const char* kPattern = "%^[%T] %n: %v%$";

struct Loggers {
  std::shared_ptr<spdlog::logger> core;
  std::shared_ptr<spdlog::logger> app;
  std::once_flag once;
};

Loggers& GetLoggers() {
  static Loggers loggers;
  return loggers;
}

std::shared_ptr<spdlog::logger> Make(const char* name) {
  if (auto existing = spdlog::get(name)) return existing;
  auto logger = std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
  logger->set_pattern(kPattern);
  logger->set_level(spdlog::level::trace);
  spdlog::register_logger(logger);
  return logger;
}

void Ensure() {
  Loggers& l = GetLoggers();
  std::call_once(l.once, [&l] {
    l.core = Make("CORE");
    l.app = Make("APP");
  });
}

}  // namespace

void InitLogging() {
  // The global pattern reaches every registered logger and each of its sinks, so a sink added
  // to a logger before this call (a log window, a test's capture) gets the pattern too.
  spdlog::set_pattern(kPattern);
  // Each logger is created once per process: creating a registered name again would throw.
  Ensure();
  Loggers& l = GetLoggers();
  l.core->set_level(spdlog::level::trace);
  l.app->set_level(spdlog::level::trace);
  l.app->info("Logger Initialized!");
}

namespace Log {

const std::shared_ptr<spdlog::logger>& Core() {
  Ensure();
  return GetLoggers().core;
}

const std::shared_ptr<spdlog::logger>& App() {
  Ensure();
  return GetLoggers().app;
}

void SetEnabled(bool on) {
  const auto level = on ? spdlog::level::trace : spdlog::level::off;
  Core()->set_level(level);
  App()->set_level(level);
}

}  // namespace Log
}  // namespace Core
