// The C# task leaf on the real runtime: the calls a walk makes into the script step by step, the
// GameObj it hands over, results that are no status and exceptions, the script setter and the
// file form. The scripts are tests/ai/fixtures/AITasks.cs, built with the engine-side classes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "../core/support/LogCapture.h"
#include "../scripting/support/ScriptRuntime.h"
#include "ai/bt/BTGraph.h"
#include "ai/bt/BTReflection.h"
#include "ai/bt/CSharpTask.h"
#include "ai/bt/ControlNodes.h"
#include "core/JsonArchive.h"
#include "scripting/MonoWrapper.h"
#include "resources/ResourceManager.h"
#include "scripting/ScriptingResourceTypes.h"

using namespace Quor::AI;

namespace {

class CSharpTaskTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterBTReflection();
    project = std::make_unique<TestSupport::ScriptProject>();
    ASSERT_NE(Quor::MonoWrapper::scriptImage, nullptr);
  }
  void TearDown() override { project.reset(); }

  // A tree Root -> Sequence -> one C# task of `className` per name, started for `entity`.
  void Build(const std::vector<std::string>& classes, u64 entity = 4242) {
    const auto sequence = graph.AddNode("Sequence").lock();
    graph.Link(graph.root->ID, sequence->ID);
    for (std::size_t i = 0; i < classes.size(); ++i) {
      auto task = std::static_pointer_cast<CSharpTask>(graph.AddNode("CSharp").lock());
      task->POSY = static_cast<i32>(i);
      task->Instance.className = classes[i];
      ASSERT_TRUE(task->Instance.Create()) << classes[i];
      graph.Link(sequence->ID, task->ID);
      tasks.push_back(task);
    }
    graph.Start(entity);
  }

  // A field of the task's live object (its class or a base).
  template <typename T>
  static T Field(const CSharpTask& task, const char* name) {
    T value{};
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(task.Instance.object), name);
    EXPECT_NE(field, nullptr) << name;
    if (field != nullptr) mono_field_get_value(task.Instance.object, field, &value);
    return value;
  }
  // "enters/updates/exits" of a task.
  static std::string Calls(const CSharpTask& task) {
    return std::to_string(Field<int>(task, "enters")) + "/" + std::to_string(Field<int>(task, "updates")) + "/" +
           std::to_string(Field<int>(task, "exits"));
  }

  std::unique_ptr<TestSupport::ScriptProject> project;
  BTGraph graph;
  std::vector<std::shared_ptr<CSharpTask>> tasks;
};

TEST_F(CSharpTaskTest, UpdatesReturningThreeThreeOneExitInTheFourthStep) {
  Build({"StepTask"});
  const CSharpTask& task = *tasks[0];
  const char* expected[] = {"1/0/0", "1/1/0", "1/2/0", "1/3/1"};
  for (const char* calls : expected) {
    graph.Tick(0.25f);
    EXPECT_EQ(Calls(task), calls);
  }
  EXPECT_EQ(Field<int>(task, "exitStatus"), SUCCESS);
  EXPECT_FLOAT_EQ(Field<float>(task, "lastDt"), 0.25f);
  // The Sequence took the success and the Root ended the walk in the same step.
  EXPECT_FALSE(graph.running);
  EXPECT_EQ(graph.lastStatus, SUCCESS);
  EXPECT_EQ(task.status, IDLE);
}

TEST_F(CSharpTaskTest, TwoTasksInASequenceFollowTheStepTraceOfTheWalk) {
  Build({"CountingTask", "CountingTask"});  // each succeeds at its first update
  const CSharpTask& a = *tasks[0];
  const CSharpTask& b = *tasks[1];
  const u64 t0 = graph.tickCount;
  graph.Tick(0.1f);  // Root, Sequence, A enters
  EXPECT_EQ(graph.tickCount - t0, 3u);
  EXPECT_EQ(Calls(a) + " " + Calls(b), "1/0/0 0/0/0");
  const u64 t1 = graph.tickCount;
  graph.Tick(0.1f);  // A updates, A exits, Sequence, B enters
  EXPECT_EQ(graph.tickCount - t1, 4u);
  EXPECT_EQ(Calls(a) + " " + Calls(b), "1/1/1 1/0/0");
  const u64 t2 = graph.tickCount;
  graph.Tick(0.1f);  // B updates, B exits, Sequence, Root
  EXPECT_EQ(graph.tickCount - t2, 4u);
  EXPECT_EQ(Calls(a) + " " + Calls(b), "1/1/1 1/1/1");
  EXPECT_FALSE(graph.running);
  graph.Tick(0.1f);
  EXPECT_EQ(graph.tickCount - t2, 4u);
}

TEST_F(CSharpTaskTest, ZeroEntersAgainAtOnceWithANewGameObjOfTheBoundEntity) {
  Build({"RestartTask"}, 987654321012345ull);
  const CSharpTask& task = *tasks[0];
  graph.Tick(0.1f);
  EXPECT_EQ(Calls(task), "1/0/0");
  EXPECT_EQ(Field<u64>(task, "seenId"), 987654321012345ull);
  graph.Tick(0.1f);  // AIUpdate 0: the task enters again in the same step, then the step ends
  EXPECT_EQ(Calls(task), "2/1/0");
  EXPECT_EQ(Field<int>(task, "gameObjs"), 2);
  EXPECT_EQ(task.status, RUNNING);
  graph.Tick(0.1f);
  EXPECT_EQ(Calls(task), "2/2/0");
  EXPECT_TRUE(graph.running);
}

TEST_F(CSharpTaskTest, AResultThatIsNoStatusAndAnExceptionCountAsFailureLoggedOnce) {
  struct Case {
    const char* cls;
    int steps;          // steps until the walk has ended
    const char* calls;  // enters/updates/exits then
  };
  const Case cases[] = {{"BadResultTask", 2, "1/1/1"}, {"EnterThrowingTask", 1, "1/0/1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Support::LogCapture log;
    graph = BTGraph();
    tasks.clear();
    Build({c.cls});
    const CSharpTask& task = *tasks[0];
    for (int s = 0; s < c.steps; ++s) graph.Tick(0.1f);
    EXPECT_EQ(Calls(task), c.calls);
    EXPECT_EQ(Field<int>(task, "exitStatus"), FAILURE);
    EXPECT_FALSE(graph.running);
    EXPECT_EQ(graph.lastStatus, FAILURE);
    int warnings = 0;
    for (const std::string& line : log.Lines()) warnings += line.find("counted as FAILURE") != std::string::npos;
    EXPECT_EQ(warnings, 1);
  }
}

TEST_F(CSharpTaskTest, WithoutAValidObjectNoScriptRunsAndTheTaskNeverFinishes) {
  BTGraph tree;
  const auto task = std::static_pointer_cast<CSharpTask>(tree.AddNode("CSharp").lock());
  task->Instance.className = "NoSuchTask";
  EXPECT_FALSE(task->Instance.Create());
  tree.Link(tree.root->ID, task->ID);
  tree.Start(1);
  for (int step = 0; step < 5; ++step) {
    const u64 before = tree.tickCount;
    tree.Tick(0.1f);
    EXPECT_LE(tree.tickCount - before, 3u);
    EXPECT_EQ(task->status, RUNNING);
  }
  EXPECT_TRUE(tree.running);
}

TEST_F(CSharpTaskTest, SetScriptTaskNamesTheClassAfterTheFileAndAnUnknownHandleDropsTheObject) {
  RegisterScriptingResourceReflection();
  ResourceManager resources;
  ResourceManager::SetActive(&resources);
  resources.RegisterType(kCSharpScriptResourceType);
  project->Write("Assets/Scripts/StepTask.cs", "// the task");
  const u64 guid = resources.CreateResource("Assets/Scripts/StepTask.cs");
  ASSERT_NE(guid, 0u);

  CSharpTask task;
  task.SetScriptTask(ResourceHandle::ConstructFromGUID(guid));
  EXPECT_EQ(task.scriptTask.GetGUID(), guid);
  EXPECT_EQ(task.Instance.className, "StepTask");
  EXPECT_TRUE(task.Instance.IsValid());

  ResourceHandle unknown(".cs");
  unknown.SetGUID(123456789);  // names nothing registered
  task.SetScriptTask(unknown);
  EXPECT_EQ(task.Instance.object, nullptr);
  EXPECT_FALSE(task.Instance.IsValid());
  EXPECT_EQ(task.Instance.className, "StepTask");
  ResourceManager::SetActive(nullptr);
}

TEST_F(CSharpTaskTest, TheFileFormKeepsTheScriptTheClassAndTheSavedFields) {
  RegisterScriptingResourceReflection();
  ResourceManager resources;
  ResourceManager::SetActive(&resources);
  resources.RegisterType(kCSharpScriptResourceType);
  project->Write("Assets/Scripts/Patrol.cs", "// a file whose stem is no class");
  const u64 guid = resources.CreateResource("Assets/Scripts/Patrol.cs");

  CSharpTask task;
  task.ID = 6;
  task.scriptTask.SetGUID(guid);
  task.Instance.className = "StepTask";  // the class is the stored one, not the file's stem
  ASSERT_TRUE(task.Instance.Create());
  float speed = 7.5f;
  mono_field_set_value(task.Instance.object,
                       mono_class_get_field_from_name(mono_object_get_class(task.Instance.object), "speed"), &speed);
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  task.WriteJson(out);
  out.GetWriter().EndObject();

  Core::JsonArchive in;
  ASSERT_TRUE(in.LoadFromString(out.GetString()));
  const rapidjson::Value& doc = in.GetDocument();
  EXPECT_STREQ(doc["NAME"].GetString(), "CSharp");
  EXPECT_EQ(doc["scriptTask"].GetUint64(), guid);
  ASSERT_TRUE(doc.HasMember("monoinstance"));

  CSharpTask read;
  read.ReadJson(in, doc);
  EXPECT_EQ(read.ID, 6);
  EXPECT_EQ(read.scriptTask.GetGUID(), guid);
  EXPECT_EQ(read.Instance.className, "StepTask");
  ASSERT_TRUE(read.Instance.IsValid());
  EXPECT_FLOAT_EQ(Field<float>(read, "speed"), 7.5f);

  // A damaged GUID reads as none; the class still comes from the file.
  Core::JsonArchive bad;
  ASSERT_TRUE(bad.LoadFromString(R"({"ID": 1, "NAME": "CSharp", "scriptTask": "x",
                                     "monoinstance": {"classname": "StepTask"}})"));
  Support::LogCapture log;
  CSharpTask damaged;
  damaged.ReadJson(bad, bad.GetDocument());
  EXPECT_EQ(damaged.scriptTask.GetGUID(), 0u);
  EXPECT_TRUE(damaged.Instance.IsValid());
  ResourceManager::SetActive(nullptr);
}

}  // namespace
