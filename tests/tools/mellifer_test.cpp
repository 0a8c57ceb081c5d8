// The converter end to end: which files are sources, converting a project's "Assets" (a PNG and
// an OBJ cube made here) into files the resources load, skipping what is up to date, keeping
// the previous good file when a conversion fails, and the program's exit codes.
#include "tools/Mellifer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "platform/Process.h"
#include "resources/Model.h"
#include "resources/Texture.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/tools/support/ToolSamples.h"

namespace fs = std::filesystem;
using Mellifer::SourceKind;

namespace {

// The tests build a throwaway project folder, convert its "Assets" and check the report, the log
// and the files left on disk, mostly by loading them through Texture and Model. SetUp makes the
// folders that the helpers write into, so it has to run before any of them. Tests on the base
// fixture call the converter's functions directly, while those on the derived fixture start the
// built program with the project as working folder and read its exit code and output.
class MelliferTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test's name keep tests running at the same time in separate folders;
    // remove_all then clears what an earlier process with the same id may have left.
    project = fs::temp_directory_path() /
              ("quor_mellifer_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(project);
    fs::create_directories(project / "Assets" / "Models");
    assets = project / "Assets";
  }
  void TearDown() override { fs::remove_all(project); }

  // A 2 x 2 RGBA PNG: top row red and green, bottom row blue and white.
  void WriteSamplePng(const fs::path& file) {
    // ASSERT_TRUE returns from this helper alone, which must therefore return void; after a failed
    // write the calling test is marked failed but runs on.
    ASSERT_TRUE(TestSupport::WritePng(
        file, 2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
  }
  void WriteSampleProject() {
    WriteSamplePng(assets / "Checker.png");
    // The stream is a temporary, closed at the end of the statement, so the whole file is on disk
    // before a conversion reads it.
    std::ofstream(assets / "Models" / "Cube.obj") << TestSupport::CubeObj();
  }
  // Moves the file's modification time by `seconds`.
  static void Age(const fs::path& file, int seconds) {
    // A positive value makes the file newer. Shifting the time spares the tests a wait and doesn't
    // depend on how finely the file system records times.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(seconds));
  }
  static std::string Bytes(const fs::path& file) {
    return Core::ReadFileToString(file.string()).text;
  }

  fs::path project;
  fs::path assets;
};

TEST_F(MelliferTest, SourcesAreKnownByTheirExtensionInAnyCase) {
  // The last extension decides, so "a.png.meta" is no image. ".png" counts as a name without an
  // extension, as std::filesystem treats a leading dot. The converter's own outputs, ".tex" and
  // ".model", are not sources, or a second run would take them up again.
  const std::vector<std::pair<std::string, SourceKind>> cases = {
      {"a.png", SourceKind::Image},     {"a.PNG", SourceKind::Image}, {"a.JpEg", SourceKind::Image},
      {"a.jpg", SourceKind::Image},     {"a.tga", SourceKind::Image}, {"a.BMP", SourceKind::Image},
      {"a.gltf", SourceKind::Model},    {"a.GLB", SourceKind::Model}, {"a.obj", SourceKind::Model},
      {"a.FBX", SourceKind::Model},     {"a.tex", SourceKind::None},  {"a.model", SourceKind::None},
      {"a.png.meta", SourceKind::None}, {"a.mtl", SourceKind::None},  {"png", SourceKind::None},
      {".png", SourceKind::None},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(Mellifer::SourceKindOf(name), kind) << name;
  // The last extension alone is replaced and the rest of the name keeps its dots and letter case:
  // "a.b.fbx" gives "a.b.model".
  EXPECT_EQ(Mellifer::ConvertedPathOf("Assets/T/Wood.PNG", SourceKind::Image),
            fs::path("Assets/T/Wood.tex"));
  EXPECT_EQ(Mellifer::ConvertedPathOf("Assets/M/a.b.fbx", SourceKind::Model),
            fs::path("Assets/M/a.b.model"));
}

TEST_F(MelliferTest, ConvertsAProjectIntoFilesTheResourcesLoad) {
  WriteSampleProject();
  const Mellifer::ConvertReport report = Mellifer::ConvertAssets(assets);
  EXPECT_EQ(report.converted, 2);
  EXPECT_EQ(report.failed, 0);

  Texture texture;
  texture.path = (assets / "Checker.tex").generic_string();
  ASSERT_TRUE(texture.Load());
  EXPECT_EQ(texture.width, 2);
  EXPECT_EQ(texture.channels, 4);
  // Bottom row first: blue, white, then red, green.
  EXPECT_EQ(texture.pixels,
            (std::vector<u8>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));

  Model model;
  model.path = (assets / "Models" / "Cube.model").generic_string();
  ASSERT_TRUE(model.Load());
  // The cube's 6 quads are cut into two triangles each, which gives the 12 expected in a single
  // mesh.
  const std::vector<RenderMesh> meshes = model.BuildRenderMeshes();
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].triangleCount, 12u);
  EXPECT_EQ(model.GetRootNodeTransform(), Core::Math::Mat4x4::Identity());
  EXPECT_FALSE(fs::exists(assets / "Checker.tex.tmp"));
}

TEST_F(MelliferTest, OnlyMissingOrOlderFilesAreConverted) {
  WriteSampleProject();
  ASSERT_EQ(Mellifer::ConvertAssets(assets).converted, 2);
  Mellifer::ConvertReport again = Mellifer::ConvertAssets(assets);
  EXPECT_EQ(again.converted, 0);
  EXPECT_EQ(again.upToDate, 2);

  // Both reasons to convert are set up at once: the PNG is now about a minute newer than its
  // texture, and the cube's model is gone. Two conversions and nothing up to date show that each
  // reason is enough by itself.
  Age(assets / "Checker.png", 60);  // edited after its conversion
  fs::remove(assets / "Models" / "Cube.model");
  again = Mellifer::ConvertAssets(assets);
  EXPECT_EQ(again.converted, 2);
  EXPECT_EQ(again.upToDate, 0);
  EXPECT_TRUE(fs::exists(assets / "Models" / "Cube.model"));
}

TEST_F(MelliferTest, FailedConversionKeepsThePreviousGoodFile) {
  WriteSampleProject();
  ASSERT_EQ(Mellifer::ConvertAssets(assets).converted, 2);
  // The good bytes are read before the source is spoiled, so the comparison at the end shows that
  // the failed run left the texture as it was.
  const std::string good = Bytes(assets / "Checker.tex");
  std::ofstream(assets / "Checker.png", std::ios::trunc) << "no longer an image";
  // The rewrite may fall so close to the first conversion that the times compare equal; a minute's
  // lead makes sure the source is tried again and not skipped as up to date.
  Age(assets / "Checker.png", 60);
  // The capture has to exist before ConvertAssets runs, since the error is logged during that
  // call.
  TestSupport::LogCapture app(Core::Log::App());
  const Mellifer::ConvertReport report = Mellifer::ConvertAssets(assets);
  EXPECT_EQ(report.failed, 1);
  EXPECT_EQ(report.upToDate, 1);
  EXPECT_TRUE(app.Has(spdlog::level::err,
                      "Failed to convert " + Core::ToEnginePath(assets / "Checker.png")));
  EXPECT_EQ(Bytes(assets / "Checker.tex"), good);
  EXPECT_FALSE(fs::exists(assets / "Checker.tex.tmp"));
}

// Each source is converted in a child process of its own: a source that crashes the importer
// (or is refused by it) fails alone, named in the report, and the batch converts the rest.
TEST_F(MelliferTest, TheBatchGoesOnPastASourceThatCrashesTheImporter) {
  WriteSampleProject();
  TestSupport::WriteDeepGltf(assets / "Models", "Deep", 100000);
  TestSupport::WriteMissingJointGltf(assets / "Models", "Joint");
  std::ofstream(assets / "Models" / "Broken.obj") << "f 1 2 3\n";
  const Mellifer::ConvertReport report = Mellifer::ConvertAssets(assets);
  // The five sources are Checker.png, Cube.obj, Deep.gltf, Joint.gltf and Broken.obj, and each
  // must be counted once. How Joint and Broken end is left open; the checks below require the
  // first two to be converted and Deep to be among the failures.
  EXPECT_EQ(report.converted + report.failed, 5);
  EXPECT_GE(report.converted, 2) << "the good sources are converted";
  EXPECT_TRUE(fs::exists(assets / "Checker.tex"));
  EXPECT_TRUE(fs::exists(assets / "Models" / "Cube.model"));
  EXPECT_FALSE(fs::exists(assets / "Models" / "Deep.model"));
  for (const std::string& name : report.failedSources) EXPECT_NE(name.find("Assets/Models/"), std::string::npos);
  EXPECT_NE(std::find(report.failedSources.begin(), report.failedSources.end(), Core::ToEnginePath(assets / "Models" / "Deep.gltf")),
            report.failedSources.end());
}

TEST_F(MelliferTest, ASourceThatTakesTooLongIsStoppedAndFailsAlone) {
  WriteSamplePng(assets / "Checker.png");
  std::string error;
  // No conversion finishes within no time at all: the child is stopped and its source fails.
  EXPECT_FALSE(Mellifer::ConvertIsolated(SourceKind::Image, assets / "Checker.png", assets / "Checker.tex", error,
                                         std::chrono::seconds(0)));
  EXPECT_NE(error.find("took longer than 0 s"), std::string::npos) << error;
  // The same source and target without the explicit limit now succeed, so the stopped child left
  // nothing behind that blocks a later try.
  EXPECT_TRUE(Mellifer::ConvertIsolated(SourceKind::Image, assets / "Checker.png", assets / "Checker.tex", error));
}

TEST_F(MelliferTest, TwoSourcesOfOneTextureConvertOnlyTheFirst) {
  WriteSamplePng(assets / "Wood.bmp.png");  // a name, not a second extension
  WriteSamplePng(assets / "Wood.png");
  // Wood.PNG and Wood.png both map to Wood.tex, and "P" sorts before "p" in byte order. The test
  // needs a file system that tells letter case apart. This image is a single grey pixel of value
  // 7, so the texture's bytes tell which source was used.
  ASSERT_TRUE(TestSupport::WritePng(assets / "Wood.PNG", 1, 1, 1, {7}));
  TestSupport::LogCapture app(Core::Log::App());
  const Mellifer::ConvertReport report = Mellifer::ConvertAssets(assets);
  EXPECT_EQ(report.converted, 2);  // Wood.bmp.tex and, first in name order, Wood.PNG
  EXPECT_TRUE(app.Has(spdlog::level::warn, "Wood.png"));
  Texture texture;
  texture.path = (assets / "Wood.tex").generic_string();
  ASSERT_TRUE(texture.Load());
  EXPECT_EQ(texture.pixels, std::vector<u8>{7});
}

// The real program, run from the project folder as the engine runs it.
class MelliferProgramTest : public MelliferTest {
protected:
  void SetUp() override {
    // The base SetUp comes first because the project folder must exist before it can become the
    // working folder.
    MelliferTest::SetUp();
    previous = fs::current_path();
    fs::current_path(project);
  }
  void TearDown() override {
    // The working folder belongs to the whole process, so it is put back for later tests, and
    // before the base class deletes the folder the process stands in.
    fs::current_path(previous);
    MelliferTest::TearDown();
  }
  static Platform::ProcessResult RunMellifer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {QUOR_MELLIFER_PATH};
    args.insert(args.end(), extra.begin(), extra.end());
    return Platform::RunProcess(args, true);
  }
  fs::path previous;
};

TEST_F(MelliferProgramTest, ConvertsTheWorkingFoldersAssetsAndReports) {
  WriteSampleProject();
  Platform::ProcessResult run = RunMellifer();
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Wrote Assets/Models/Cube.model"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Wrote Assets/Checker.tex"), std::string::npos) << run.output;
  Model model;
  model.path = "Assets/Models/Cube.model";
  EXPECT_TRUE(model.Load());

  // The two good sources were converted by the first run, so the exit code 1 comes from this one
  // file: a single failed source is enough to change the program's result.
  std::ofstream("Assets/Broken.tga") << "not an image";
  run = RunMellifer();
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("Failed to convert Assets/Broken.tga"), std::string::npos)
      << run.output;
}

TEST_F(MelliferProgramTest, RefusesArgumentsAndAMissingAssetsFolder) {
  // The "Assets" folder still exists here, so the 2 is due to the argument alone; once the folder
  // is removed, the run without arguments gives the same code for the other reason.
  EXPECT_EQ(RunMellifer({"Assets"}).exitCode, 2);
  fs::remove_all(assets);
  const Platform::ProcessResult run = RunMellifer();
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("No \"Assets\" folder"), std::string::npos) << run.output;
}

}  // namespace
