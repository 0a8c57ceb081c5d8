// The Animation resource: a clip file read into the record, refused by version without a message
// of its own, refused when damaged with a warning naming the file, cleared by Unload and read
// afresh by the next Load.
#include "animation/Animation.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "tests/animation/support/ClipSamples.h"
#include "tests/resources/support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

class AnimationTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("quor_clip_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    clip.path = (folder / "Walk.modelanim").generic_string();
  }
  void TearDown() override { fs::remove_all(folder); }

  void WriteFile(const std::string& bytes) { std::ofstream(clip.path, std::ios::binary) << bytes; }

  static AnimationClip Walk() {
    AnimationClip record = TestSupport::EmptyClip("Walk", 50.0, 0.0);
    record.channels["Hip"] = TestSupport::ConstantChannel({0.0f, 1.0f, 0.0f});
    return record;
  }

  fs::path folder;
  Animation clip;
};

TEST_F(AnimationTest, LoadReadsTheRecordAndUnloadClearsIt) {
  WriteFile(TestSupport::ClipBytes(Walk()));
  ASSERT_TRUE(clip.Load());
  EXPECT_EQ(clip.clip.name, "Walk");
  EXPECT_EQ(clip.clip.duration, 50.0);
  EXPECT_EQ(clip.clip.ticksPerSecond, 0.0);  // the default rate is the users' to apply
  ASSERT_EQ(clip.clip.channels.count("Hip"), 1u);
  EXPECT_TRUE(clip.Unload());
  EXPECT_TRUE(clip.clip.name.empty());
  EXPECT_EQ(clip.clip.duration, 0.0);
  EXPECT_EQ(clip.clip.ticksPerSecond, 0.0);
  EXPECT_TRUE(clip.clip.channels.empty());

  // The next load reads the file as it is now, into an empty record.
  AnimationClip changed = TestSupport::EmptyClip("Walk", 20.0, 30.0);
  changed.channels["Knee"] = TestSupport::ConstantChannel({});
  WriteFile(TestSupport::ClipBytes(changed));
  ASSERT_TRUE(clip.Load());
  EXPECT_EQ(clip.clip.duration, 20.0);
  EXPECT_EQ(clip.clip.channels.count("Hip"), 0u);
  EXPECT_EQ(clip.clip.channels.count("Knee"), 1u);
}

TEST_F(AnimationTest, OtherVersionsAndMissingFilesAreRefusedWithoutAMessage) {
  TestSupport::LogCapture app(Core::Log::App());
  TestSupport::LogCapture core(Core::Log::Core());
  for (u32 version : {10u, 12u}) {
    SCOPED_TRACE(version);
    WriteFile(TestSupport::ClipBytes(Walk(), version));
    clip.clip = Walk();
    EXPECT_FALSE(clip.Load());
    EXPECT_TRUE(clip.clip.name.empty());
    EXPECT_TRUE(clip.clip.channels.empty());
  }
  fs::remove(clip.path);
  EXPECT_FALSE(clip.Load());
  EXPECT_TRUE(app.Lines().empty());
  EXPECT_TRUE(core.Lines().empty());
}

TEST_F(AnimationTest, DamagedFileIsRefusedWithAWarningNamingFileAndProblem) {
  const std::string bytes = TestSupport::ClipBytes(Walk());
  WriteFile(bytes.substr(0, bytes.size() - 3));
  TestSupport::LogCapture app(Core::Log::App());
  clip.clip = Walk();
  EXPECT_FALSE(clip.Load());
  EXPECT_TRUE(clip.clip.channels.empty());
  EXPECT_TRUE(app.Has(spdlog::level::warn, clip.path));
  EXPECT_TRUE(app.Has(spdlog::level::warn, "channel \"Hip\" announces 1, 1 and 1 keys"));
}

}  // namespace
