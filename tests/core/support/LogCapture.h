// Test helper: records what "CORE" and "APP" print, one formatted line per message, while it
// lives. It turns both loggers up to trace, quiets their other sinks (unless QUOR_TEST_LOG is
// set) and puts every level back when it goes.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace Support {

// A sink that keeps every formatted line (without the line ending).
class LineSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
  // The lines so far, in the order they were written.
  std::vector<std::string> Lines();

protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

private:
  std::vector<std::string> m_Lines;  // formatted lines, guarded by the base sink's mutex
};

class LogCapture {
public:
  // Attaches one LineSink to both loggers; `pattern` empty keeps whatever pattern the loggers
  // give their sinks (InitLogging sets it on every sink).
  explicit LogCapture(const std::string& pattern = "%n: %v");
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines captured so far.
  std::vector<std::string> Lines() { return m_Sink->Lines(); }
  // How many captured lines are exactly `line`.
  int Count(const std::string& line);

private:
  std::shared_ptr<LineSink> m_Sink = std::make_shared<LineSink>();
  int m_CoreLevel = 0;  // level of "CORE" before the capture
  int m_AppLevel = 0;   // level of "APP" before the capture
  std::vector<std::pair<spdlog::sink_ptr, int>> m_Quieted;  // other sinks and their levels
};

}  // namespace Support
