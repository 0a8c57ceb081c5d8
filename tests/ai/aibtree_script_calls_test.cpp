// The AIBTree calls from C#: the Active flag, the blackboard accessors of every type, the first
// of two keys of one name, writes that change a key's type (and what the file then holds), a
// missing key, a read of another type than the key holds, two entities sharing one ".bb", and
// the null wrapper. The script side is tests/ai/fixtures/BlackboardProbe.cs; the blackboards
// are ".bb" files of a scene project, loaded as the tree system loads them at play start.
#include "ai/AIBTreeScriptCalls.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "../scripting/support/SceneCalls.h"
#include "../scripting/support/ScriptRuntime.h"
#include "ai/AIBTree.h"
#include "ai/AIBboardJson.h"
#include "ai/AIResourceTypes.h"
#include "ai/bt/BTReflection.h"
#include "ai/bt/Blackboard.h"
#include "ecs/World.h"
#include "scripting/MonoWrapper.h"
#include "scripting/ScriptingLink.h"
#include "scripting/ScriptingSystem.h"
#include "tests/scene/support/SceneProject.h"

using namespace Quor;
using TestSupport::Str;
using TestSupport::Text;
using TestSupport::Unbox;

namespace {

constexpr u64 kBoard = 501;
// The any_cast calls in the tests show how the Type numbers are held: 0 bool, 1 char, 2 int, 3
// float, 4 string. Key(i) counts in this order, so Key(0) and Key(1) are the two "speed" entries
// and Key(5) is "target".
constexpr const char* kBoardText = R"({"BBKeys": [
    {"Name": "speed", "Type": 2, "Value": 3},
    {"Name": "speed", "Type": 2, "Value": 9},
    {"Name": "alert", "Type": 0, "Value": true},
    {"Name": "grade", "Type": 1, "Value": "B"},
    {"Name": "range", "Type": 3, "Value": 2.5},
    {"Name": "target", "Type": 4, "Value": "tower"}]})";

// Calls a static method of the script class, found by name and argument count alone, so overloads
// with equal counts could not be told apart. Numbers and bools go in as addresses of the caller's
// variables, strings as the managed object itself. A missing class or method fails the test and
// returns null.
MonoObject* Probe(const char* method, std::vector<void*> args) {
  MonoClass* klass = mono_class_from_name(MonoWrapper::scriptImage, "QuorTest", "BlackboardProbe");
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << method;
  return m != nullptr ? MonoWrapper::Invoke(m, nullptr, args.empty() ? nullptr : args.data()) : nullptr;
}

// A scene project whose folder also holds the test assembly, loaded into the shared runtime,
// with the scripting link on the project's world.
class AIBTreeScriptCallsTest : public SceneTest::SceneProject {
protected:
  void SetUp() override {
    SceneProject::SetUp();
    RegisterAIResourceReflection();
    AI::RegisterBTReflection();
    ASSERT_TRUE(TestSupport::SharedRuntime());
    // The assembly must be in the project folder under this name before CompileScripts runs, and
    // an earlier copy is replaced.
    std::filesystem::copy_file(TestSupport::FixtureAssemblyPath(), folder->project / "QuorScripts.dll",
                               std::filesystem::copy_options::overwrite_existing);
    // The query answers false only while CompileScripts runs and is then cleared, so the setting
    // does not carry over into the tests.
    MonoWrapper::SetEditorShownQuery([] { return false; });
    CompileScripts();
    MonoWrapper::SetEditorShownQuery({});
    // Probe looks up its class in this image, so without it no test here could run.
    ASSERT_NE(MonoWrapper::scriptImage, nullptr);
    ScriptingLink link;
    link.world = world;
    SetScriptLink(link);
    AddFile("Assets/AI/guard.bb", kBoardText, kBoard);
    // Tests reach the keys through fresh Board() calls, which rely on the GUID giving the same
    // loaded resource each time.
    ASSERT_TRUE(Board()->Load());
  }
  void TearDown() override {
    // The link holds the world pointer of the base fixture, so it is cleared before the base tears
    // down.
    SetScriptLink({});
    MonoWrapper::UnloadScriptDomain();
    SceneProject::TearDown();
  }

  std::shared_ptr<AIBboardJson> Board() { return ResourceHandle::ConstructFromGUID(kBoard).Get<AIBboardJson>(); }
  // An entity whose AIBTree names the blackboard `board` (0: none).
  u64 Agent(const std::string& name, u64 board = kBoard) {
    u64 id = Create(name);
    EXPECT_TRUE(Zolt::World::AddComponent<AIBTree>(world, id));
    // With board 0 the handle is left as the component created it, naming no file.
    if (board != 0) Zolt::World::GetComponent<AIBTree>(world, id)->BlackBoard.SetGUID(board);
    return id;
  }
  // Goes by index because a lookup by name stops at the first "speed". The reference points into
  // the live key list, and at() throws when the index is out of range.
  const AI::BlackboardKey& Key(std::size_t i) { return Board()->blackboard->keys.at(i); }
};

TEST_F(AIBTreeScriptCallsTest, EveryTypeReadsAndWritesTheFirstKeyOfItsName) {
  u64 guard = Agent("Guard");
  EXPECT_EQ(Unbox<i32>(Probe("GetInt", {&guard, Str("speed")})), 3);
  EXPECT_TRUE(Unbox<bool>(Probe("GetBool", {&guard, Str("alert")})));
  EXPECT_EQ(Unbox<u8>(Probe("GetByte", {&guard, Str("grade")})), 'B');
  EXPECT_EQ(Unbox<f32>(Probe("GetFloat", {&guard, Str("range")})), 2.5f);
  EXPECT_EQ(Text(Probe("GetString", {&guard, Str("target")})), "tower");

  i32 speed = 12;
  bool alert = false;
  u8 grade = 0xE9;  // all eight bits pass
  // 2.5 and -0.125 are exact in binary, so the float checks can use plain equality.
  f32 range = -0.125f;
  Probe("SetInt", {&guard, Str("speed"), &speed});
  Probe("SetBool", {&guard, Str("alert"), &alert});
  Probe("SetByte", {&guard, Str("grade"), &grade});
  Probe("SetFloat", {&guard, Str("range"), &range});
  // The "ñ" takes more than one byte in UTF-8, so this also checks the conversion to and from a
  // managed string.
  Probe("SetString", {&guard, Str("target"), Str("gate ñ")});
  EXPECT_EQ(std::any_cast<int>(Key(0).value), 12);
  EXPECT_EQ(std::any_cast<int>(Key(1).value), 9) << "the second key of the name is never reached";
  EXPECT_EQ(std::any_cast<bool>(Key(2).value), false);
  // Where char is signed, the stored 0xE9 reads as -23. The cast back to u8 makes the comparison
  // hold on every platform.
  EXPECT_EQ(static_cast<u8>(std::any_cast<char>(Key(3).value)), 0xE9);
  EXPECT_EQ(std::any_cast<float>(Key(4).value), -0.125f);
  EXPECT_EQ(std::any_cast<std::string>(Key(5).value), "gate ñ");
  EXPECT_EQ(Unbox<u8>(Probe("GetByte", {&guard, Str("grade")})), 0xE9);
  EXPECT_EQ(Text(Probe("GetString", {&guard, Str("target")})), "gate ñ");
}

TEST_F(AIBTreeScriptCallsTest, AWriteOfAnotherTypeChangesTheKeysTypeAndTheSavedFileStoresIt) {
  u64 guard = Agent("Guard");
  // "alert" starts as a bool and "speed" as an int. Each setter replaces the value together with
  // its type, so the type tags below must follow.
  Probe("SetString", {&guard, Str("alert"), Str("high")});
  f32 speed = 4.5f;
  Probe("SetFloat", {&guard, Str("speed"), &speed});
  EXPECT_EQ(AI::BlackboardTypeTag(Key(2).value), AI::BB_STRING);
  EXPECT_EQ(AI::BlackboardTypeTag(Key(0).value), AI::BB_FLOAT);
  ASSERT_TRUE(Board()->Save());
  const std::string saved = folder->Read("Assets/AI/guard.bb");
  EXPECT_NE(saved.find(R"("Name": "alert",)"), std::string::npos) << saved;
  AI::Blackboard reread;
  rapidjson::Document document;
  document.Parse(saved.c_str());
  // A failed parse leaves the document null, so this stops the test before ReadJson is given
  // something that is not an object.
  ASSERT_TRUE(document.IsObject()) << saved;
  reread.ReadJson(document);
  // Still six: a change of type neither adds a key nor merges the two "speed" entries.
  ASSERT_EQ(reread.keys.size(), 6u);
  EXPECT_EQ(std::any_cast<std::string>(reread.keys[2].value), "high");
  EXPECT_EQ(std::any_cast<float>(reread.keys[0].value), 4.5f);
}

TEST_F(AIBTreeScriptCallsTest, AMissingKeyAndAReadOfAnotherTypeGiveTheZeroValueWithAWarning) {
  u64 guard = Agent("Guard");
  Support::LogCapture log("%l %n: %v");
  // The braces in the name must reach the log unchanged, which shows that the name is not treated
  // as a format string.
  EXPECT_EQ(Text(Probe("GetString", {&guard, Str("Missing {}")})), "");
  i32 five = 5;
  Probe("SetInt", {&guard, Str("nothing"), &five});
  EXPECT_EQ(Board()->blackboard->keys.size(), 6u) << "a setter adds no key";
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "warning APP: Blackboard: Variable name \"Missing {}\" does not exist",
                             "warning APP: Blackboard: Variable name \"nothing\" does not exist"}));

  // A float key read as an int: 0 and one warning per entity, call and name; the key is kept.
  Support::LogCapture typed("%l %n: %v");
  EXPECT_EQ(Unbox<i32>(Probe("GetInt", {&guard, Str("range")})), 0);
  EXPECT_EQ(Unbox<i32>(Probe("GetInt", {&guard, Str("range")})), 0);
  // "speed" holds an int. With the two reads of "range" that makes three mismatched reads but only
  // two warnings, because the repeated read stays quiet.
  EXPECT_EQ(Text(Probe("GetString", {&guard, Str("speed")})), "");
  EXPECT_EQ(std::any_cast<float>(Key(4).value), 2.5f);
  ASSERT_EQ(typed.Lines().size(), 2u);
  EXPECT_NE(typed.Lines()[0].find("\"range\" holds no int"), std::string::npos) << typed.Lines()[0];
  EXPECT_NE(typed.Lines()[1].find("\"speed\" holds no string"), std::string::npos) << typed.Lines()[1];
}

TEST_F(AIBTreeScriptCallsTest, EntitiesNamingOneBlackboardSeeEachOthersWritesAndTheActiveFlagIsTheComponents) {
  u64 guard = Agent("Guard");
  u64 scout = Agent("Scout");
  i32 speed = 40;
  // Both components hold the same GUID and so share one Blackboard: the 3 from the file becomes 40
  // for Scout too. The Active flag below belongs to each component, so switching Guard off leaves
  // Scout on.
  Probe("SetInt", {&guard, Str("speed"), &speed});
  EXPECT_EQ(Unbox<i32>(Probe("GetInt", {&scout, Str("speed")})), 40);

  EXPECT_TRUE(Unbox<bool>(Probe("IsActive", {&guard})));
  bool off = false;
  Probe("SetActive", {&guard, &off});
  EXPECT_FALSE(Zolt::World::GetComponent<AIBTree>(world, guard)->GetActive());
  EXPECT_FALSE(Unbox<bool>(Probe("IsActive", {&guard})));
  EXPECT_TRUE(Zolt::World::GetComponent<AIBTree>(world, scout)->GetActive());
}

TEST_F(AIBTreeScriptCallsTest, NoBlackboardAndTheNullWrapperGiveZeroValuesSilently) {
  u64 unnamed = Agent("Unnamed", 0);
  u64 bare = Create("Bare");  // no AIBTree: the getter warns and gives the null wrapper
  // Runs before the capture starts, so what this call logs is not among the lines checked below.
  Probe("IsActive", {&bare});
  Support::LogCapture log("%l %n: %v");
  i32 five = 5;
  bool on = true;
  for (u64 id : {unnamed, bare}) {
    EXPECT_EQ(Unbox<i32>(Probe("GetInt", {&id, Str("speed")})), 0);
    EXPECT_EQ(Text(Probe("GetString", {&id, Str("target")})), "");
    // Must reach no blackboard at all. If either entity's write landed on the guard board, Key(0)
    // would read 5 at the end instead of 3.
    Probe("SetInt", {&id, Str("speed"), &five});
  }
  Probe("SetActive", {&bare, &on});
  // Still false after SetActive(true), since the null wrapper has no component to hold the flag.
  EXPECT_FALSE(Unbox<bool>(Probe("IsActive", {&bare})));
  // Other log lines are allowed here; only those that mention a blackboard or an internal call
  // fail the test.
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find("Blackboard"), std::string::npos) << line;
    EXPECT_EQ(line.find("_Internal:"), std::string::npos) << line;
  }
  EXPECT_EQ(std::any_cast<int>(Key(0).value), 3);
}

}  // namespace
