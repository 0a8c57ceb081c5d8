// The physics world's settings file, "Collision.ini": a project's gravity and collision matrix
// survive a run (read when the world is built, written at shutdown and again by the destructor);
// without a file the defaults are written; a broken file keeps the defaults and is not read.
#include "physics/PhysicsWorld.h"

#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/Reflection.h"

namespace fs = std::filesystem;

namespace {

class PhysicsWorldTest : public ::testing::Test {
protected:
  void SetUp() override {
    Core::RegisterCoreReflection();
    previous = fs::current_path();
    root = fs::temp_directory_path() / ("quor_physics_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "Assets/Config");
    fs::current_path(root);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(root);
  }
  static std::string Read() { return Core::ReadFileToString(kCollisionSettingsFile).text; }

  fs::path root;
  fs::path previous;
};

// The file as SaveSettings writes it: gravity (0, -4, 0), layer 0 against 3 and 5, layer 2 against 2.
const char* const kProjectFile = R"({
    "Gravity": {
        "x": 0.0,
        "y": -4.0,
        "z": 0.0
    },
    "CollisionMatrix": {
        "Matrix": [
            {
                "Key": 0,
                "Value": [
                    3,
                    5
                ]
            },
            {
                "Key": 2,
                "Value": [
                    2
                ]
            }
        ]
    }
})";

TEST_F(PhysicsWorldTest, AProjectsSettingsSurviveARunUnchanged) {
  ASSERT_TRUE(Core::WriteStringToFile(kProjectFile, kCollisionSettingsFile));
  {
    PhysicsWorld world;
    EXPECT_FLOAT_EQ(world.settings.Gravity.y, -4.0f);
    EXPECT_EQ(world.matrix.Matrix.size(), 2u);
    world.SaveSettings();
    EXPECT_EQ(Read(), kProjectFile);
    fs::remove(kCollisionSettingsFile);
  }
  EXPECT_EQ(Read(), kProjectFile) << "the destructor writes the file once more";
}

TEST_F(PhysicsWorldTest, WithoutAFileTheDefaultsAreWritten) {
  { PhysicsWorld world; }
  Core::JsonArchive archive;
  ASSERT_TRUE(archive.LoadFromFile(kCollisionSettingsFile));
  const rapidjson::Value& root = archive.GetDocument();
  ASSERT_TRUE(root.IsObject());
  EXPECT_FLOAT_EQ(root["Gravity"]["y"].GetFloat(), -9.81f);
  EXPECT_TRUE(root["CollisionMatrix"]["Matrix"].GetArray().Empty());
}

// A file that does not parse, or parses with parts that cannot be taken, keeps the defaults of
// what it could not give, and the save at shutdown keeps it as a backup before writing.
TEST_F(PhysicsWorldTest, ABrokenFileKeepsTheDefaultsAndIsKeptByTheSave) {
  const std::string base = std::string(kCollisionSettingsFile) + ".bak";
  const char* const texts[] = {"{ not json", "[1, 2]",
                               R"({"Gravity": "down", "CollisionMatrix": {"Matrix": [7, {"Key": "x"}]}})",
                               R"({"Gravity": {"x": 0.0, "y": -2.0, "z": 0.0}, "CollisionMatrx": {"Matrix": []}})",
                               R"({"CollisionMatrix": {"Matrix": [{"Key": 300, "Value": [1]}]}})"};
  int n = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Core::WriteStringToFile(text, kCollisionSettingsFile));
    {
      PhysicsWorld world;
      EXPECT_FLOAT_EQ(world.settings.Gravity.y, n == 3 ? -2.0f : -9.81f);
      EXPECT_LE(world.matrix.Matrix.size(), 1u);
      world.SaveSettings();
    }
    ++n;
    EXPECT_EQ(Core::ReadFileToString(base + (n == 1 ? "" : std::to_string(n))).text, text);
    EXPECT_FALSE(fs::exists(base + std::to_string(n + 1))) << "kept once, not at each save";
  }
}

}  // namespace
