// Running programs without a shell: output capture, exit codes, a missing program, arguments
// that a shell would have interpreted, the time limit; the program's own folder.
#include "platform/Process.h"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

TEST(ProcessTest, CapturesOutputAndExitCode) {
  auto r = Platform::RunProcess({"sh", "-c", "echo hello; echo err >&2; exit 3"}, true);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.output.find("hello"), std::string::npos);
  EXPECT_NE(r.output.find("err"), std::string::npos);
}

TEST(ProcessTest, MissingProgramIsNotStarted) {
  auto r = Platform::RunProcess({"./no-such-program-here"}, false);
  EXPECT_FALSE(r.started);
}

TEST(ProcessTest, ArgumentsReachTheProgramUninterpreted) {
  auto r = Platform::RunProcess({"printf", "%s", "a; rm -rf / $(echo x) `y`"}, true);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "a; rm -rf / $(echo x) `y`");
}

TEST(ProcessTest, AProgramPastItsTimeLimitIsKilledWithWhatItStarted) {
  using namespace std::chrono;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool capture;
  };
  const Case cases[] = {
      {"silent sleeper", {"sleep", "30"}, false},
      {"sleeper with captured output", {"sh", "-c", "echo started; sleep 30"}, true},
      // The shell ends at once; the program it left behind still holds the output pipe.
      {"child left holding the output", {"sh", "-c", "sleep 30 & echo started"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = steady_clock::now();
    const Platform::ProcessResult r = Platform::RunProcess(c.args, c.capture, milliseconds(300));
    EXPECT_LT(steady_clock::now() - start, seconds(10));
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    if (c.capture) {
      EXPECT_EQ(r.output, "started\n");
    }
  }
  // Within its limit a program runs as without one.
  const Platform::ProcessResult quick = Platform::RunProcess({"sh", "-c", "echo done; exit 4"}, true, seconds(30));
  EXPECT_FALSE(quick.timedOut);
  EXPECT_EQ(quick.exitCode, 4);
  EXPECT_EQ(quick.output, "done\n");
}

TEST(ProcessTest, ProgramFolderHoldsThisProgram) {
  const std::string folder = Platform::GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::exists(folder + "/test_platform" + Platform::kExecutableSuffix));
}
