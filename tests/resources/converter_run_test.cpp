// Finding and running the converter beside the program: a missing or failing converter is
// reported, not fatal, and a present one runs without arguments in the working folder.
#include "resources/ConverterRun.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "platform/Process.h"
#include "tests/resources/support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

// Each test works in its own temporary folder, named from the process id and the test name, so
// tests run at the same time don't find each other's script or output.
class ConverterRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quor_converter_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by a run that never reached TearDown could still
    // hold an old script or "ran" file.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // A stand-in converter: records its argument count and working folder, then exits with `code`.
  void FakeConverter(int code) {
    // The script takes the very path RunConverter looks up for this folder; no argument is needed
    // to point at it.
    const fs::path script = ConverterPath(folder.generic_string());
    // The shell expands "$#" when the script runs. The first redirect truncates "ran" and the
    // second appends, giving two lines: the count, then the folder. The stream is a temporary, so
    // the file is closed before anything runs it.
    std::ofstream(script) << "#!/bin/sh\necho \"$#\" > '" << (folder / "ran").generic_string()
                          << "'\npwd >> '" << (folder / "ran").generic_string() << "'\nexit "
                          << code << "\n";
    // A file made by ofstream has no execute permission, and without it the script could not
    // start.
    fs::permissions(script, fs::perms::owner_all);
  }

  fs::path folder;
};

TEST_F(ConverterRunTest, ConverterSitsBesideTheProgram) {
  EXPECT_EQ(ConverterPath("/opt/quor/bin"),
            std::string("/opt/quor/bin/Mellifer") + Platform::kExecutableSuffix);
}

TEST_F(ConverterRunTest, MissingConverterIsLoggedNotFatal) {
  TestSupport::LogCapture core(Core::Log::Core());
  EXPECT_FALSE(RunConverter(folder.generic_string()));
  EXPECT_TRUE(core.Has(spdlog::level::warn, ConverterPath(folder.generic_string())));
}

TEST_F(ConverterRunTest, RunsWithoutArgumentsInTheWorkingFolder) {
  FakeConverter(0);
  EXPECT_TRUE(RunConverter(folder.generic_string()));
  const Core::FileReadResult ran = Core::ReadFileToString((folder / "ran").string());
  ASSERT_TRUE(ran.success);
  // The folder expected is the test process's own, not the one holding the script.
  EXPECT_EQ(ran.text, "0\n" + fs::current_path().generic_string() + "\n");
}

TEST_F(ConverterRunTest, FailingOrUnstartableConverterIsLogged) {
  FakeConverter(3);
  {
    TestSupport::LogCapture core(Core::Log::Core());
    EXPECT_FALSE(RunConverter(folder.generic_string()));
    EXPECT_TRUE(core.Has(spdlog::level::warn, "exit code 3"));
  }
  // The script still exists but can't be executed, a case apart from a missing file and from a
  // nonzero exit.
  fs::permissions(ConverterPath(folder.generic_string()), fs::perms::owner_read);
  TestSupport::LogCapture core(Core::Log::Core());
  EXPECT_FALSE(RunConverter(folder.generic_string()));
  EXPECT_TRUE(core.Has(spdlog::level::warn, "could not be started"));
}

TEST_F(ConverterRunTest, LooksBesideTheRunningProgramByDefault) {
  // The test programs are built without a converter beside them.
  TestSupport::LogCapture core(Core::Log::Core());
  EXPECT_FALSE(RunConverter());
  EXPECT_TRUE(core.Has(spdlog::level::warn, ConverterPath(Platform::GetProgramFolder())));
}

}  // namespace
