// The log window: the level table over single lines (each tag's icon and colour, the first tag
// in table order wins, text after the tag only, debug not shown, "%" kept), the CR LF split with
// an unfinished tail, the colours that reach ImGui's draw list, 60 lines drawn then 50 kept and
// the banner gone, "Clear", the sink's own pattern against a global one, its bound while the
// window is not drawn, and its place in "APP"'s sink list across windows.
#include "editor/ImOutput.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "core/Log.h"
#include "editor/Icons.h"
#include "tests/editor/support/EngineWindows.h"

namespace {

using Quor::Editor::ImOutput;
using Quor::Editor::ImOutputSink;
using Quor::Editor::kLogLevels;
using Quor::Editor::LogLine;

// While it lives, "APP"'s other sinks (the console) take nothing.
class QuietConsole {
public:
  QuietConsole() {
    for (const auto& sink : Core::Log::App()->sinks()) {
      if (sink == ImOutput::Sink()) continue;
      m_Levels.emplace_back(sink, sink->level());
      sink->set_level(spdlog::level::off);
    }
  }
  ~QuietConsole() {
    for (const auto& [sink, level] : m_Levels) sink->set_level(level);
  }

private:
  std::vector<std::pair<spdlog::sink_ptr, spdlog::level::level_enum>> m_Levels;
};

// Complete lines of a text.
std::vector<std::string> CompleteLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(ImOutputLinesTest, EachLineShowsTheFirstTagOfTheTableWithTheTextAfterIt) {
  struct Case {
    const char* line;
    int level;  // index in the table, -1 for a line not drawn
    const char* text;
  };
  const Case cases[] = {
      {"[2026-12-27 02:00:00.000] [APP] [trace] abc", 0, " abc"},
      {"[2026-12-27 02:00:00.000] [APP] [info] abc", 1, " abc"},
      {"[2026-12-27 02:00:00.000] [APP] [warning] abc", 2, " abc"},
      {"[2026-12-27 02:00:00.000] [APP] [error] abc", 3, " abc"},
      {"[2026-12-27 02:00:00.000] [APP] [critical] abc", 4, " abc"},
      // An info message whose text holds "[trace]" reads as trace, from after that tag.
      {"[2026-12-27 02:00:00.000] [APP] [info] see [trace] here", 0, " here"},
      {"[2026-12-27 02:00:00.000] [APP] [error] [info] first", 1, " first"},
      {"[2026-12-27 02:00:00.000] [APP] [debug] hidden", -1, ""},
      {"no tag at all", -1, ""},
      {"[2026-12-27 02:00:00.000] [APP] [warning] 100% done %d %s", 2, " 100% done %d %s"},
  };
  for (const Case& c : cases) {
    const LogLine line = Quor::Editor::ParseLogLine(c.line);
    if (c.level < 0) {
      EXPECT_EQ(line.level, nullptr) << c.line;
      continue;
    }
    ASSERT_EQ(line.level, &kLogLevels[c.level]) << c.line;
    EXPECT_EQ(line.text, c.text) << c.line;
  }
  EXPECT_STREQ(kLogLevels[0].icon, Quor::Editor::Icons::QuestionCircle);
  EXPECT_STREQ(kLogLevels[1].icon, Quor::Editor::Icons::InfoCircle);
  EXPECT_STREQ(kLogLevels[2].icon, Quor::Editor::Icons::ExclamationCircle);
  EXPECT_STREQ(kLogLevels[3].icon, Quor::Editor::Icons::ExclamationTriangle);
  EXPECT_STREQ(kLogLevels[4].icon, Quor::Editor::Icons::Bug);
}

TEST(ImOutputLinesTest, LinesEndAtCrLfAndAnUnfinishedTailIsNeitherDrawnNorCounted) {
  std::vector<LogLine> lines;
  EXPECT_EQ(Quor::Editor::SplitLogLines("a [info] one\r\nb [debug] two\r\nc [error] three\nstill\r\nd [info] tail",
                                        lines),
            0u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, " one");
  EXPECT_EQ(lines[1].level, &kLogLevels[3]);
  EXPECT_EQ(lines[1].text, " three\nstill");  // a lone line feed is inside the line

  // 51 complete lines: the text is kept after the first line's CR LF; the tail does not count.
  std::string text;
  for (int i = 0; i < 51; ++i) text += "x [info] line " + std::to_string(i) + "\r\n";
  const std::size_t firstEnd = text.find("\r\n");
  EXPECT_EQ(Quor::Editor::SplitLogLines(text, lines), firstEnd);
  EXPECT_EQ(lines.size(), 51u);
  EXPECT_EQ(Quor::Editor::SplitLogLines(text.substr(firstEnd + 2) + "x [info] unfinished", lines), 0u);
}

class ImOutputTest : public EditorTest::EngineWindows {
protected:
  void SetUp() override {
    EngineWindows::SetUp();
    ImOutput::bannerHidden = false;
  }
  QuietConsole quiet;
};

TEST_F(ImOutputTest, EachLevelReachesTheDrawListInItsColour) {
  ImOutput output(editor.get());
  const std::string text =
      "[d] [APP] [warning] careful\r\n[d] [APP] [error] broken\r\n[d] [APP] [debug] not shown\r\n";
  std::vector<int> vertices(5, 0);
  // A new window shows from its second frame.
  for (int frame = 0; frame < 2; ++frame) Frame([&] {
    std::fill(vertices.begin(), vertices.end(), 0);
    ImGui::Begin("Probe");
    output.DrawLines(text);
    const ImDrawList* list = ImGui::GetWindowDrawList();
    for (const ImDrawVert& v : list->VtxBuffer) {
      for (int level = 0; level < 5; ++level) {
        if (v.col == ImGui::ColorConvertFloat4ToU32(kLogLevels[level].colour)) ++vertices[level];
      }
    }
    ImGui::End();
  });
  EXPECT_EQ(output.DrawnLines(), 2u);
  EXPECT_GT(vertices[2], 0);  // yellow
  EXPECT_GT(vertices[3], 0);  // red
  EXPECT_EQ(vertices[0], 0);
  EXPECT_EQ(vertices[4], 0);
}

TEST_F(ImOutputTest, SixtyLinesAreDrawnThenTheLastFiftyAreKeptAndTheBannerIsGone) {
  ImOutput output(editor.get());
  for (int i = 0; i < 60; ++i) Core::Log::App()->info("message {}", i);
  Draw(output);
  EXPECT_EQ(output.DrawnLines(), 60u);
  EXPECT_TRUE(ImOutput::bannerHidden);
  const std::vector<std::string> kept = CompleteLines(ImOutput::Sink()->Snapshot());
  ASSERT_EQ(kept.size(), 50u);
  EXPECT_NE(kept.front().find("[info] message 10"), std::string::npos);
  EXPECT_NE(kept.back().find("[info] message 59"), std::string::npos);
  Draw(output);
  EXPECT_EQ(output.DrawnLines(), 50u);
}

TEST_F(ImOutputTest, ClearEmptiesTheLogAndHidesTheBanner) {
  ImOutput output(editor.get());
  Core::Log::App()->warn("before the clear");
  Draw(output);
  EXPECT_FALSE(ImOutput::bannerHidden);
  EXPECT_EQ(output.DrawnLines(), 1u);
  ClickItem(output, "Clear");
  EXPECT_TRUE(ImOutput::bannerHidden);
  EXPECT_EQ(ImOutput::Sink()->Size(), 0u);
  Core::Log::App()->error("after the clear");
  Draw(output);
  EXPECT_EQ(output.DrawnLines(), 1u);
}

TEST_F(ImOutputTest, TheSinkKeepsItsPatternAndCrLfWhenEveryLoggerGetsAnother) {
  ImOutput output(editor.get());
  spdlog::set_pattern("%v");
  Core::Log::App()->info("plain elsewhere");
  spdlog::set_pattern("%^[%T] %n: %v%$");
  const std::vector<std::string> lines = CompleteLines(ImOutput::Sink()->Snapshot());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[APP] [info] plain elsewhere"), std::string::npos) << lines[0];
}

TEST_F(ImOutputTest, TheSinkStaysBoundedAndKeepsTheNewestWhileTheWindowIsNotDrawn) {
  ImOutput output(editor.get());
  output.open = false;
  for (int i = 0; i < 20000; ++i) Core::Log::App()->info("undrawn line {}", i);
  EXPECT_LE(ImOutput::Sink()->Size(), ImOutputSink::kMaxBytes);
  const std::vector<std::string> lines = CompleteLines(ImOutput::Sink()->Snapshot());
  ASSERT_GT(lines.size(), 10 * ImOutput::kKeptLines);
  EXPECT_NE(lines.back().find("undrawn line 19999"), std::string::npos);
  EXPECT_NE(lines.front().find("[info] undrawn line "), std::string::npos);  // cut at a line start
}

TEST_F(ImOutputTest, TheSinkStaysInAppsListAndADestroyedWindowLeavesItDetached) {
  const auto count = [] {
    const auto& sinks = Core::Log::App()->sinks();
    return std::count(sinks.begin(), sinks.end(), ImOutput::Sink());
  };
  {
    ImOutput output(editor.get());
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(ImOutput::Sink()->Attached());
    EXPECT_EQ(Core::Log::App()->level(), spdlog::level::trace);
  }
  EXPECT_EQ(count(), 1);
  EXPECT_FALSE(ImOutput::Sink()->Attached());
  Core::Log::App()->info("nobody collects this");
  EXPECT_EQ(ImOutput::Sink()->Size(), 0u);
  Core::Log::SetEnabled(false);
  ImOutput again(editor.get());
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(Core::Log::App()->level(), spdlog::level::trace);  // whatever Config "Logger" said
}

}  // namespace
