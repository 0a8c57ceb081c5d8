// The debug console: a process that already has a console (a terminal on a standard stream)
// keeps its streams and no title is set; one without takes the console device when it can, at
// most once.
#include "engine/DebugConsole.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct ConsoleCase {
  const char* name;
  bool hasConsole;   // a standard stream is a terminal
  bool canAllocate;  // the console device opens
  int opens;         // how often Open is called
  std::vector<std::string> calls;  // what reached the system
  bool opened;
};

const ConsoleCase kCases[] = {
    {"AlreadyHasAConsole", true, true, 1, {}, false},
    {"NoConsoleCanBeHad", false, false, 1, {}, false},
    {"TakesTheConsoleDeviceOnce", false, true, 2, {"reopen /dev/console-test", "title Quor Console"}, true},
};

class DebugConsoleTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(DebugConsoleTest, OpensOnlyWithoutAConsoleAndOnlyOnce) {
  const ConsoleCase& c = GetParam();
  std::vector<std::string> calls;
  ConsoleSystem system;
  system.device = "/dev/console-test";
  system.hasConsole = [&c] { return c.hasConsole; };
  system.allocate = [&c] { return c.canAllocate; };
  system.reopenStreams = [&calls](const std::string& device) {
    calls.push_back("reopen " + device);
    return true;
  };
  system.setTitle = [&calls](const std::wstring& title) { calls.push_back("title " + std::string(title.begin(), title.end())); };

  DebugConsole console;
  EXPECT_EQ(console.title, L"Quor Console");
  EXPECT_FALSE(console.opened);
  for (int i = 0; i < c.opens; ++i) console.Open(system);
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(console.opened, c.opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, DebugConsoleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
