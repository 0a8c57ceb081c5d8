// InitCore without workers: its log lines word for word, in the loggers' pattern.
#include "core/Core.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

// The lines as "NAME: message", after checking each has the form "[hh:mm:ss] NAME: message".
std::vector<std::string> WithoutTime(const std::vector<std::string>& lines) {
  const std::regex shape(R"(^\[\d\d:\d\d:\d\d\] ((CORE|APP): .*)$)");
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, shape)) << line;
    out.push_back(m.size() > 1 ? m[1].str() : line);
  }
  return out;
}

TEST(InitCore, WithNoWorkersLogsEveryStepAndStartsNoThread) {
  Support::LogCapture capture("");  // InitLogging gives the capture its pattern
  Core::Scheduler scheduler(0);
  Core::InitCore(scheduler);
  EXPECT_EQ(scheduler.ThreadCount(), 0u);
  EXPECT_EQ(WithoutTime(capture.Lines()), (std::vector<std::string>{
                                              "APP: Logger Initialized!",
                                              "CORE: Initializing Core...",
                                              "CORE: Initializing 0 worker threads!",
                                              "CORE: Core Initialized!",
                                          }));
}

}  // namespace
