// Running programs without a shell: output capture, exit codes, a missing program, and
// arguments that a shell would have interpreted; the program's own folder.
#include "platform/Process.h"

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

TEST(ProcessTest, ProgramFolderHoldsThisProgram) {
  const std::string folder = Platform::GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::exists(folder + "/test_platform" + Platform::kExecutableSuffix));
}
