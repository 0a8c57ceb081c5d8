// The log window's sink written by four threads at once while the main thread draws the window
// (reading, trimming) and reads the text itself: every complete line read is one whole message,
// each thread's numbers only grow, the newest message is kept, and the text stays bounded while
// the window is not drawn.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "core/Log.h"
#include "editor/ImOutput.h"
#include "tests/editor/support/EngineWindows.h"

namespace {

using Quor::Editor::ImOutput;
using Quor::Editor::ImOutputSink;

constexpr int kThreads = 4;
constexpr int kLinesPerThread = 10000;
// The sink's text and its waiting messages (each "writer t line n" is under 32 bytes).
constexpr std::size_t kBound = ImOutputSink::kMaxBytes + ImOutputSink::kMaxRecords * 32;

class ImOutputConcurrencyTest : public EditorTest::EngineWindows {
protected:
  void SetUp() override {
    EngineWindows::SetUp();
    for (const auto& sink : Core::Log::App()->sinks()) {
      m_Levels.emplace_back(sink, sink->level());
      sink->set_level(spdlog::level::off);
    }
  }
  void TearDown() override {
    for (const auto& [sink, level] : m_Levels) sink->set_level(level);
    EngineWindows::TearDown();
  }
  // Starts the writers: thread t logs "writer t line n" for n from 0.
  void StartWriters() {
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([t] {
        for (int n = 0; n < kLinesPerThread; ++n) Core::Log::App()->info("writer {} line {}", t, n);
      });
    }
  }
  void JoinWriters() {
    for (std::thread& w : writers) w.join();
    writers.clear();
  }
  // Checks every complete line of the sink's text; `last` holds each writer's last number seen.
  void CheckLines(std::vector<int>& last) {
    const std::string text = ImOutput::Sink()->Snapshot();
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
      const std::string line = text.substr(start, end - start);
      start = end + 2;
      const std::size_t at = line.find("[APP] [info] writer ");
      ASSERT_NE(at, std::string::npos) << line;
      int t = -1;
      int n = -1;
      char tail = 0;
      ASSERT_EQ(std::sscanf(line.c_str() + at, "[APP] [info] writer %d line %d%c", &t, &n, &tail), 2) << line;
      ASSERT_TRUE(t >= 0 && t < kThreads) << line;
      ASSERT_GT(n, last[t]) << line;
      last[t] = n;
    }
  }

  std::vector<std::thread> writers;
  std::vector<std::pair<spdlog::sink_ptr, spdlog::level::level_enum>> m_Levels;
};

TEST_F(ImOutputConcurrencyTest, FourWritersWhileFramesDrawAndTrimLeaveWholeLinesAndTheNewest) {
  ImOutput output(editor.get());
  ImOutput::Sink()->set_level(spdlog::level::trace);
  StartWriters();
  for (int frame = 0; frame < 200; ++frame) {
    Draw(output);
    std::vector<int> last(kThreads, -1);
    CheckLines(last);
    EXPECT_LE(ImOutput::Sink()->Size(), kBound);
  }
  JoinWriters();
  Draw(output);
  Draw(output);
  std::vector<int> last(kThreads, -1);
  CheckLines(last);
  EXPECT_EQ(output.DrawnLines(), ImOutput::kKeptLines);
  // The newest message is the last line, and some writer's last.
  const std::string text = ImOutput::Sink()->Snapshot();
  const std::size_t lastLine = text.rfind("\r\n", text.size() - 3);
  EXPECT_NE(text.find(" line 9999\r\n", lastLine == std::string::npos ? 0 : lastLine), std::string::npos);
  int finished = 0;
  for (int n : last) finished += n == kLinesPerThread - 1 ? 1 : 0;
  EXPECT_GE(finished, 1);
}

TEST_F(ImOutputConcurrencyTest, FourWritersWithTheWindowNotDrawnStayBounded) {
  ImOutput output(editor.get());
  ImOutput::Sink()->set_level(spdlog::level::trace);
  StartWriters();
  std::vector<int> last(kThreads, -1);
  for (int check = 0; check < 50; ++check) {
    EXPECT_LE(ImOutput::Sink()->Size(), kBound);
    std::vector<int> seen(kThreads, -1);
    CheckLines(seen);
  }
  JoinWriters();
  EXPECT_LE(ImOutput::Sink()->Size(), kBound);
  CheckLines(last);
  const std::string text = ImOutput::Sink()->Snapshot();
  ASSERT_GE(text.size(), 12u);
  EXPECT_EQ(text.substr(text.size() - 12), " line 9999\r\n");  // the newest message
}

}  // namespace
