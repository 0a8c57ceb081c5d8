// Test helper: a line-recording sink attached to "CORE" and "APP" for the life of a capture.
#include "LogCapture.h"

#include <algorithm>
#include <cstdlib>

#include "core/Log.h"

namespace Support {

// Takes the same mutex that base_sink holds around sink_it_, and returns a copy, so the caller can
// read it while other threads go on logging.
std::vector<std::string> LineSink::Lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return m_Lines;
}

// Called with the base sink's mutex already held. It must not call Lines(), which would lock that
// mutex a second time.
void LineSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  std::string line(formatted.data(), formatted.size());
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  m_Lines.push_back(std::move(line));
}

LogCapture::LogCapture(const std::string& pattern) {
  if (!pattern.empty()) m_Sink->set_pattern(pattern);
  const bool quiet = std::getenv("QUOR_TEST_LOG") == nullptr;
  for (const auto* logger : {&Core::Log::Core(), &Core::Log::App()}) {
    // Runs before the capture's own sink is added, so that one is never quieted.
    for (const spdlog::sink_ptr& sink : (*logger)->sinks()) {
      if (!quiet) break;
      m_Quieted.emplace_back(sink, sink->level());
      sink->set_level(spdlog::level::off);
    }
    (*logger)->sinks().push_back(m_Sink);
  }
  // Both levels are read before either logger is turned up to trace; the destructor needs the
  // earlier values.
  m_CoreLevel = Core::Log::Core()->level();
  m_AppLevel = Core::Log::App()->level();
  Core::Log::Core()->set_level(spdlog::level::trace);
  Core::Log::App()->set_level(spdlog::level::trace);
}

LogCapture::~LogCapture() {
  for (const auto* logger : {&Core::Log::Core(), &Core::Log::App()}) {
    auto& sinks = (*logger)->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_Sink), sinks.end());
  }
  for (const auto& [sink, level] : m_Quieted) sink->set_level(static_cast<spdlog::level::level_enum>(level));
  Core::Log::Core()->set_level(static_cast<spdlog::level::level_enum>(m_CoreLevel));
  Core::Log::App()->set_level(static_cast<spdlog::level::level_enum>(m_AppLevel));
}

// Compares whole lines, prefix included: with the default pattern a message from "CORE" must be
// given as "CORE: ...".
int LogCapture::Count(const std::string& line) {
  const std::vector<std::string> lines = Lines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace Support
