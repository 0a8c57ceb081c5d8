// The "CORE" and "APP" loggers: InitLogging may run again in one process, keeps the loggers and
// their extra sinks, and gives every line the pattern "[hh:mm:ss] NAME: message".
#include "core/Log.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

TEST(Log, InitLoggingRunsTwiceAndKeepsTheLoggersAndTheirSinks) {
  Support::LogCapture capture("");  // takes the pattern InitLogging sets
  const spdlog::logger* core = Core::Log::Core().get();
  const spdlog::logger* app = Core::Log::App().get();
  ASSERT_NO_THROW(Core::InitLogging());
  ASSERT_NO_THROW(Core::InitLogging());
  EXPECT_EQ(Core::Log::Core().get(), core);
  EXPECT_EQ(Core::Log::App().get(), app);
  EXPECT_EQ(Core::Log::Core()->name(), "CORE");
  EXPECT_EQ(Core::Log::App()->name(), "APP");
  EXPECT_EQ(spdlog::get("CORE").get(), core);
  EXPECT_EQ(spdlog::get("APP").get(), app);
  EXPECT_EQ(Core::Log::Core()->level(), spdlog::level::trace);
  EXPECT_EQ(Core::Log::App()->level(), spdlog::level::trace);

  Core::Log::Core()->warn("Value {0} of {1}", 3, "x");
  const std::regex shape(R"(^\[\d\d:\d\d:\d\d\] (CORE|APP): (.*)$)");
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 3u);
  const char* expected[][2] = {
      {"APP", "Logger Initialized!"}, {"APP", "Logger Initialized!"}, {"CORE", "Value 3 of x"}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
    EXPECT_EQ(m[1].str(), expected[i][0]);
    EXPECT_EQ(m[2].str(), expected[i][1]);
  }
}

TEST(Log, SetEnabledTurnsBothLoggersOffAndOn) {
  Support::LogCapture capture;
  Core::Log::SetEnabled(false);
  Core::Log::App()->error("hidden");
  Core::Log::SetEnabled(true);
  Core::Log::App()->trace("shown");
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"APP: shown"}));
}

}  // namespace
