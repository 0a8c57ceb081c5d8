// The new-asset files on a temporary project: the three texts byte for byte, the name checks
// (file names and C# class names), creation that never replaces a file, and a controller that is
// registered, written and loaded at once.
#include "editor/NewAssetFiles.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "engine/Engine.h"
#include "resources/ResourceManager.h"
#include "tests/scene/support/SceneProject.h"

namespace {

namespace fs = std::filesystem;
using namespace Quor::Editor;

// Creates scripts, behaviour trees, blackboards and animation controllers in a temporary project,
// then inspects the disk and the resource manager. Paths are relative to the project folder, which
// the base fixture makes current. The text kinds end as plain files, while a controller also gets
// a guid, a .meta file and a loaded resource. Engine reflection is registered before the project
// is set up.
class NewAssetFilesTest : public SceneTest::SceneProject {
protected:
  void SetUp() override {
    RegisterEngineReflection();  // the controllers' properties
    SceneProject::SetUp();
  }
};

TEST_F(NewAssetFilesTest, TheTemplatesAreWrittenByteForByteAndASecondCreateChangesNothing) {
  ASSERT_TRUE(CreateScriptFile("Assets", "Player"));
  const std::string script = folder->Read("Assets/Player.cs");
  EXPECT_EQ(script,
            "using System;\nusing System.Runtime.CompilerServices;\n\nnamespace Quor\n{\n"
            "  public class Player : MonoBehaviour\n  {\n    public override void Start()\n    {\n    }\n"
            "    public override void Update()\n    {\n    }\n  }\n}");
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 14) << "15 lines, the last without a line break";
  EXPECT_EQ(script.back(), '}');

  // The same name works again because each kind has its own extension, so Player.cs does not block
  // Player.bt or Player.bb.
  ASSERT_TRUE(CreateBehaviourTreeFile("Assets", "Player"));
  EXPECT_EQ(folder->Read("Assets/Player.bt"),
            R"({"UID": 1, "Nodes" : [{"ID": 0, "NAME" : "Root", "POSX" : 0, "POSY" : 0}] , "Links" : [] })");
  // Spacing counts as content here: removing a single blank from the JSON would fail both the text
  // and the size check.
  EXPECT_EQ(folder->Read("Assets/Player.bt").size(), 90u);
  ASSERT_TRUE(CreateBlackboardFile("Assets", "Player"));
  EXPECT_EQ(folder->Read("Assets/Player.bb"), R"({"BBKeys": [] })");
  EXPECT_EQ(folder->Read("Assets/Player.bb").size(), 15u);

  // Different content is put in first, because a rewrite with the same template would otherwise
  // look like a refusal.
  folder->Write("Assets/Player.cs", "edited");
  std::string problem;
  EXPECT_FALSE(CreateScriptFile("Assets", "Player", &problem));
  EXPECT_NE(problem.find("exists already"), std::string::npos) << problem;
  EXPECT_EQ(folder->Read("Assets/Player.cs"), "edited");
  fs::create_directories("Assets/Taken.bt");
  EXPECT_FALSE(CreateBehaviourTreeFile("Assets", "Taken")) << "a folder of that name is in the way";
  EXPECT_TRUE(fs::is_directory("Assets/Taken.bt"));
  EXPECT_EQ(resources->guidsByPath.count("Assets/Player.cs"), 0u) << "the text files are registered by the rebuild";
}

// In the table, a name accepted as a script is also accepted as a file, since class names follow
// the tighter rules.
struct NameCase {
  const char* name;
  bool script;  // accepted as a script
  bool file;    // accepted as a behaviour tree (a file name)
};

TEST_F(NewAssetFilesTest, NamesMustBeFileNamesAndScriptNamesCSharpClassNames) {
  // A leading digit, a space or the reserved word class rules out a script but not a file, whereas
  // var is only a contextual keyword in C# and passes. Empty names, separators and dot-dot fail
  // for both.
  const NameCase cases[] = {
      {"Player", true, true}, {"_Hidden2", true, true}, {"1abc", false, true}, {"class", false, true},
      {"var", true, true},    {"a b", false, true},     {"Zoë", false, true},  {"", false, false},
      {"a/b", false, false},  {"../x", false, false},   {"..", false, false},  {"a\\b", false, false},
  };
  fs::create_directories("Assets/Names");
  for (const NameCase& c : cases) {
    // Declared inside the loop so that a message left by an earlier name cannot satisfy the check
    // for this one.
    std::string problem;
    EXPECT_EQ(CreateScriptFile("Assets/Names", c.name, &problem), c.script) << "script \"" << c.name << "\"";
    if (!c.script) {
      EXPECT_FALSE(problem.empty()) << c.name;
    }
    EXPECT_EQ(CreateBehaviourTreeFile("Assets/Names", c.name), c.file) << "tree \"" << c.name << "\"";
  }
  // These are the places bad names would lead to: "../x" from Assets/Names gives Assets/x.bt,
  // "a/b" needs a folder a, and an empty name leaves just ".cs".
  EXPECT_FALSE(fs::exists("Assets/x.bt")) << "nothing is written outside the folder";
  EXPECT_FALSE(fs::exists("Assets/Names/a"));
  EXPECT_FALSE(fs::exists("Assets/Names/.cs"));
}

TEST_F(NewAssetFilesTest, ANewControllerIsRegisteredSavedAndLoadedAtOnceAndNeverReplacesAFile) {
  fs::create_directories("Assets/Anim");
  ASSERT_TRUE(CreateAnimationControllerFile("Assets/Anim", "Walker"));
  const auto found = resources->guidsByPath.find("Assets/Anim/Walker.animcon");
  ASSERT_NE(found, resources->guidsByPath.end());
  // Checked straight after creation with no frame or wait between, so loading has to finish inside
  // the create call.
  EXPECT_TRUE(resources->FindResource(found->second)->loaded.load());
  EXPECT_TRUE(fs::exists("Assets/Anim/Walker.animcon.meta"));
  EXPECT_NE(folder->Read("Assets/Anim/Walker.animcon").find("\"AnimationController\""), std::string::npos);
  // The file reads back whole: unloading (which saves) keeps no backup of it.
  resources->UnloadResource(found->second, false);
  EXPECT_FALSE(fs::exists("Assets/Anim/Walker.animcon.bak"));

  // Written straight to disk, so the resource manager has no entry for it and the refusal must
  // come from looking at the disk.
  folder->Write("Assets/Anim/Mine.animcon", "mine");
  EXPECT_FALSE(CreateAnimationControllerFile("Assets/Anim", "Mine")) << "an unregistered file is not taken over";
  EXPECT_EQ(folder->Read("Assets/Anim/Mine.animcon"), "mine");
  // Walker has been unloaded by now, but its file remains and still blocks the name.
  EXPECT_FALSE(CreateAnimationControllerFile("Assets/Anim", "Walker"));
  EXPECT_FALSE(CreateAnimationControllerFile("Assets/Anim", "../Out"));
}

}  // namespace
