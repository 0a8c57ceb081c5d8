// Test helper: collects what one logger prints while a LogCapture lives, instead of printing it.
#pragma once
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace TestSupport {

// One captured message.
struct LogLine {
  spdlog::level::level_enum level = spdlog::level::off;
  std::string text;
};

// Swaps the logger's sink list for one recording sink and puts the old list and level back at the
// end. The list is replaced without a lock, so no other thread may log through this logger at
// those two moments. Captures nested on one logger must end in reverse order.
class LogCapture {
public:
  explicit LogCapture(std::shared_ptr<spdlog::logger> logger)
      : m_Logger(std::move(logger)), m_Level(m_Logger->level()), m_Sinks(m_Logger->sinks()) {
    m_Logger->sinks().assign(1, m_Sink);
    // The lowest level, so that the logger's own filter drops nothing.
    m_Logger->set_level(spdlog::level::trace);
  }
  ~LogCapture() {
    m_Logger->sinks() = m_Sinks;
    m_Logger->set_level(m_Level);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every message captured so far, in order.
  std::vector<LogLine> Lines() const { return m_Sink->Lines(); }
  // True when a message at `level` contains `text`.
  bool Has(spdlog::level::level_enum level, const std::string& text) const {
    const std::vector<LogLine> lines = Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
      return l.level == level && l.text.find(text) != std::string::npos;
    });
  }

private:
  class Sink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<LogLine> Lines() {
      // The base sink holds this same mutex around sink_it_, which therefore must not lock it
      // again.
      std::lock_guard<std::mutex> lock(mutex_);
      return m_Lines;
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      // The payload is only a view into the caller's buffer, so the text is copied. It is the bare
      // message, without the pattern's time or level.
      m_Lines.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

  private:
    std::vector<LogLine> m_Lines;
  };

  std::shared_ptr<spdlog::logger> m_Logger;
  spdlog::level::level_enum m_Level = spdlog::level::off;
  std::vector<spdlog::sink_ptr> m_Sinks;
  std::shared_ptr<Sink> m_Sink = std::make_shared<Sink>();
};

}  // namespace TestSupport
