// The behaviour-tree system on a scene project: binding at play start (and the rows it refuses),
// the walk of each fixed step, pause, Active, the Disabled tag, trees shared by several
// entities, damaged files, and play runs that start again from the stored files. The leaves
// are scripted test tasks registered as catalogue kinds; every tick they record is
// "kind@entity:result".
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "ai/AIBTree.h"
#include "ai/AIBTreeJson.h"
#include "ai/AIBTreeSystem.h"
#include "ai/AIBboardJson.h"
#include "ai/AIResourceTypes.h"
#include "ai/bt/BTReflection.h"
#include "core/Event.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "scene/PlayEvents.h"
#include "support/ScriptedTask.h"
#include "tests/scene/support/SceneProject.h"

using namespace Quor;
using namespace Quor::AI;

namespace {

constexpr const char* kBoard = R"({"BBKeys": [{"Name": "hp", "Type": 2, "Value": 10}]})";

// Root -> `kind`.
std::string OneLeaf(const std::string& kind) {
  return R"({"UID": 2, "Nodes": [{"ID": 0, "NAME": "Root", "POSX": 0, "POSY": 0},
    {"ID": 1, "NAME": ")" + kind + R"(", "POSX": 0, "POSY": 0}], "Links": [{"S": 0, "E": 1}]})";
}

class AIBTreeSystemTest : public SceneTest::SceneProject {
protected:
  void SetUp() override {
    SceneProject::SetUp();
    RegisterAIResourceReflection();
    RegisterBTReflection();
    Register("Probe", {RUNNING});             // runs for ever, one tick a step
    Register("Twice", {RUNNING, SUCCESS});    // one step, then succeeds
    scenes->paused = false;  // the simulation runs (play events are published by the tests)
    system = std::make_unique<AIBTreeSystem>(world, SimulationClock{scenes.get(), &step});
    system->Init();
  }
  void TearDown() override {
    system->Shutdown();
    system.reset();
    BTNodeCatalogue::UnregisterTaskKind("Probe");
    BTNodeCatalogue::UnregisterTaskKind("Twice");
    SceneProject::TearDown();
  }

  void Register(const char* kind, std::vector<int> script) {
    auto task = Support::Task(kind, std::move(script));
    task->record = record;
    BTNodeCatalogue::RegisterTaskKind(task);
  }
  // An entity named `name` whose AIBTree names `board` and `tree` (0: none).
  u64 Agent(const std::string& name, u64 board, u64 tree) {
    const u64 id = Create(name);
    EXPECT_TRUE(Zolt::World::AddComponent<AIBTree>(world, id));
    AIBTree* component = Bt(id);
    if (board != 0) component->BlackBoard.SetGUID(board);
    if (tree != 0) component->BehaviorTree.SetGUID(tree);
    return id;
  }
  AIBTree* Bt(u64 id) { return Zolt::World::GetComponent<AIBTree>(world, id); }
  std::shared_ptr<AIBTreeJson> TreeOf(u64 guid) {
    return ResourceHandle::ConstructFromGUID(guid).Get<AIBTreeJson>();
  }
  std::shared_ptr<AIBboardJson> BoardOf(u64 guid) {
    return ResourceHandle::ConstructFromGUID(guid).Get<AIBboardJson>();
  }

  void Play() { Core::Event::Publish(PlayInit{}); }
  void Stop() { Core::Event::Publish(StopInit{}); }
  // `n` fixed steps; the task ticks they recorded.
  std::vector<std::string> Steps(int n = 1) {
    record->clear();
    for (int i = 0; i < n; ++i) system->Update();
    return *record;
  }
  static std::string Tick(const char* kind, u64 id, int result) {
    return std::string(kind) + "@" + std::to_string(id) + ":" + std::to_string(result);
  }

  std::shared_ptr<std::vector<std::string>> record = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<AIBTreeSystem> system;
  float step = 1.0f / 60.0f;
};

TEST_F(AIBTreeSystemTest, PlayBindsEveryTreeEachStepWalksItAndStopUnbinds) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 treeA = AddFile("Assets/AI/a.bt", OneLeaf("Probe"), 601);
  const u64 treeB = AddFile("Assets/AI/b.bt", OneLeaf("Probe"), 602);
  const u64 a = Agent("A", board, treeA);
  const u64 b = Agent("B", board, treeB);  // one blackboard for two trees is fine

  EXPECT_TRUE(Steps(2).empty());  // edit mode: nothing bound
  Support::LogCapture log;
  Play();
  EXPECT_TRUE(Bt(a)->bound);
  EXPECT_TRUE(Bt(b)->bound);
  EXPECT_TRUE(TreeOf(treeA)->content);
  EXPECT_TRUE(BoardOf(board)->content);
  EXPECT_EQ(TreeOf(treeA)->graph.entity, a);
  EXPECT_EQ(TreeOf(treeA)->graph.blackboard.lock(), BoardOf(board)->blackboard);
  EXPECT_TRUE(log.Lines().empty());
  std::vector<std::string> ticks = Steps(3);
  std::sort(ticks.begin(), ticks.end());
  std::vector<std::string> expected = {Tick("Probe", a, 3), Tick("Probe", a, 3), Tick("Probe", a, 3),
                                       Tick("Probe", b, 3), Tick("Probe", b, 3), Tick("Probe", b, 3)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ticks, expected);

  Stop();
  EXPECT_FALSE(Bt(a)->bound);
  EXPECT_FALSE(TreeOf(treeA)->content);
  EXPECT_FALSE(BoardOf(board)->content);
  EXPECT_TRUE(Steps(2).empty());
}

TEST_F(AIBTreeSystemTest, PausedNothingWalksButAStepAndActiveFalseHoldsTheTreeWhereItIs) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 tree = AddFile("Assets/AI/a.bt", OneLeaf("Probe"), 601);
  const u64 a = Agent("A", board, tree);
  Play();
  scenes->paused = true;
  EXPECT_TRUE(Steps(3).empty());
  scenes->stepping = true;  // a single step requested while paused
  EXPECT_EQ(Steps(1).size(), 1u);
  scenes->stepping = false;
  scenes->paused = false;
  EXPECT_EQ(Steps(1).size(), 1u);
  Bt(a)->SetActive(false);
  const u64 ticks = TreeOf(tree)->graph.tickCount;
  EXPECT_TRUE(Steps(3).empty());
  EXPECT_EQ(TreeOf(tree)->graph.tickCount, ticks);
  Bt(a)->SetActive(true);
  EXPECT_EQ(Steps(1), std::vector<std::string>{Tick("Probe", a, 3)});
}

TEST_F(AIBTreeSystemTest, DisabledEntitiesAreNotBoundAndPauseWhileDisabledInPlay) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 treeA = AddFile("Assets/AI/a.bt", OneLeaf("Probe"), 601);
  const u64 treeB = AddFile("Assets/AI/b.bt", OneLeaf("Probe"), 602);
  const u64 a = Agent("A", board, treeA);
  const u64 b = Agent("B", board, treeB);
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Disabled>(world, b));
  Play();
  EXPECT_TRUE(Bt(a)->bound);
  EXPECT_FALSE(Bt(b)->bound);
  EXPECT_EQ(Steps(1), std::vector<std::string>{Tick("Probe", a, 3)});

  // Disabled in play: no ticks; enabled again: it goes on, the binding kept.
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Disabled>(world, a));
  EXPECT_TRUE(Steps(2).empty());
  ASSERT_TRUE(Zolt::World::RemoveComponent<Zolt::Disabled>(world, a));
  ASSERT_TRUE(Zolt::World::RemoveComponent<Zolt::Disabled>(world, b));
  EXPECT_EQ(Steps(1), std::vector<std::string>{Tick("Probe", a, 3)});  // b was never bound
}

TEST_F(AIBTreeSystemTest, ARowWithoutBothFilesIsNamedIntactAndNeverRuns) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 tree = AddFile("Assets/AI/a.bt", OneLeaf("Probe"), 601);
  const u64 noBoard = Agent("Guard {0} {}", 0, tree);
  const u64 noTree = Agent("Scout", board, 0);
  const u64 unregistered = Agent("Ghost", 999, 998);
  Support::LogCapture log;
  Play();
  EXPECT_EQ(log.Count("APP: Guard {0} {} has unknown behavior/blackboard"), 1);
  EXPECT_EQ(log.Count("APP: Scout has unknown behavior/blackboard"), 1);
  EXPECT_EQ(log.Count("APP: Ghost has unknown behavior/blackboard"), 1);
  for (const u64 id : {noBoard, noTree, unregistered}) EXPECT_FALSE(Bt(id)->bound);
  EXPECT_TRUE(Steps(3).empty());
  Stop();  // rows with a missing file are left as they are
}

TEST_F(AIBTreeSystemTest, TwoEntitiesOnOneTreeLogOneErrorAndWalkItTwiceAStepForTheLaterOne) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 tree = AddFile("Assets/AI/a.bt", OneLeaf("Probe"), 601);
  const u64 other = AddFile("Assets/AI/b.bt", OneLeaf("Probe"), 602);
  const u64 a = Agent("A", board, tree);
  const u64 b = Agent("B", board, tree);
  const u64 c = Agent("C", board, tree);
  Agent("D", board, other);
  Support::LogCapture log;
  Play();
  EXPECT_EQ(log.Count("APP: Multiple entity has same Behavior Tree"), 1);
  const u64 last = TreeOf(tree)->graph.entity;
  EXPECT_TRUE(last == a || last == b || last == c);
  const std::vector<std::string> ticks = Steps(1);
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), Tick("Probe", last, 3)), 3);  // once per sharing row
  EXPECT_EQ(ticks.size(), 4u);
}

TEST_F(AIBTreeSystemTest, TheStepIsThePlainFixedStep) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 tree = AddFile("Assets/AI/a.bt", R"({"UID": 3, "Nodes": [
      {"ID": 0, "NAME": "Root", "POSX": 0, "POSY": 0},
      {"ID": 1, "NAME": "Wait", "POSX": 0, "POSY": 0, "WaitTime": 0.5},
      {"ID": 2, "NAME": "Probe", "POSX": 0, "POSY": 0}],
    "Links": [{"S": 0, "E": 1}, {"S": 1, "E": 2}]})",
                           601);
  const u64 a = Agent("A", board, tree);
  step = 0.2f;
  timeScale = 0.25f;  // the scene's time scale does not reach the step again
  Play();
  EXPECT_TRUE(Steps(3).empty());  // 0.2, 0.4, 0.6: the Wait descends in the third step
  EXPECT_EQ(Steps(1), std::vector<std::string>{Tick("Probe", a, 3)});
}

TEST_F(AIBTreeSystemTest, EveryPlayStartsFromTheStoredFiles) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 tree = AddFile("Assets/AI/a.bt", R"({"UID": 3, "Nodes": [
      {"ID": 0, "NAME": "Root", "POSX": 0, "POSY": 0},
      {"ID": 1, "NAME": "Conditional", "POSX": 0, "POSY": 0, "condition": "hp > 5"},
      {"ID": 2, "NAME": "Twice", "POSX": 0, "POSY": 0}],
    "Links": [{"S": 0, "E": 1}, {"S": 1, "E": 2}]})",
                           601);
  const u64 a = Agent("A", board, tree);
  const std::string treeBytes = folder->Read("Assets/AI/a.bt");
  const std::string boardBytes = folder->Read("Assets/AI/a.bb");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Play();
    EXPECT_EQ(Steps(3), (std::vector<std::string>{Tick("Twice", a, 3), Tick("Twice", a, 1)}));
    EXPECT_FALSE(TreeOf(tree)->graph.running);
    // What the run leaves in memory is not what the next run starts from.
    BoardOf(board)->blackboard->keys[0].value = 1;
    TreeOf(tree)->graph.nodes.resize(1);
    Stop();
    // Play stop cleared the content flags: unloading writes nothing over the files.
    EXPECT_TRUE(TreeOf(tree)->Unload());
    EXPECT_TRUE(BoardOf(board)->Unload());
    EXPECT_EQ(folder->Read("Assets/AI/a.bt"), treeBytes);
    EXPECT_EQ(folder->Read("Assets/AI/a.bb"), boardBytes);
  }
}

TEST_F(AIBTreeSystemTest, DamagedFilesBindNothingOrEndTheStepAndAreNeverWrittenOver) {
  struct Case {
    const char* label;
    std::string text;
    bool binds;
  };
  const std::vector<Case> cases = {
      {"truncated", OneLeaf("Probe").substr(0, 40), false},
      {"not JSON", "hello, tree", false},
      {"empty", "", false},
      {"unknown kind", OneLeaf("Teleport"), true},
      {"cycle", R"({"UID": 3, "Nodes": [{"ID": 0, "NAME": "Root"}, {"ID": 1, "NAME": "Inverter"},
         {"ID": 2, "NAME": "Inverter"}], "Links": [{"S": 0, "E": 1}, {"S": 1, "E": 2}, {"S": 2, "E": 1}]})",
       true},
      {"childless selector", OneLeaf("Selector"), true},
  };
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  u64 guid = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearWorld();
    const std::string path = "Assets/AI/bad" + std::to_string(guid) + ".bt";
    const u64 tree = AddFile(path, c.text, ++guid);
    const u64 a = Agent("A", board, tree);
    Support::LogCapture log;
    Play();
    EXPECT_EQ(Bt(a)->bound, c.binds);
    if (!c.binds) {
      int named = 0;
      for (const std::string& line : log.Lines()) named += line.find(path) != std::string::npos;
      EXPECT_GE(named, 1);
    }
    for (int s = 0; s < 3; ++s) {
      const u64 before = TreeOf(tree)->graph.tickCount;
      system->Update();
      EXPECT_LE(TreeOf(tree)->graph.tickCount - before, 4u);
    }
    Stop();
    TreeOf(tree)->Unload();
    EXPECT_EQ(folder->Read(path), c.text);
    EXPECT_FALSE(folder->Exists(path + ".bak"));
  }
}

TEST_F(AIBTreeSystemTest, ATreeReadAgainMovedToOrDeletedInPlayIsFollowedAtTheNextStep) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 treeA = AddFile("Assets/AI/a.bt", OneLeaf("Probe"), 601);
  const u64 treeB = AddFile("Assets/AI/b.bt", OneLeaf("Probe"), 602);
  const u64 a = Agent("A", board, treeA);
  const u64 b = Agent("B", board, treeB);
  Play();
  const auto sorted = [](std::vector<std::string> ticks) {
    std::sort(ticks.begin(), ticks.end());
    return ticks;
  };
  const std::vector<std::string> both = sorted({Tick("Probe", a, 3), Tick("Probe", b, 3)});
  EXPECT_EQ(sorted(Steps(1)), both);

  // Tree A's file is read again while bound: its walk was on a node that is gone, so it ends;
  // started again it walks the nodes just read.
  ASSERT_TRUE(TreeOf(treeA)->Load());
  EXPECT_EQ(Steps(1), std::vector<std::string>{Tick("Probe", b, 3)});
  EXPECT_FALSE(TreeOf(treeA)->graph.running);
  TreeOf(treeA)->graph.Start(a);
  EXPECT_EQ(sorted(Steps(1)), both);

  // A's handle is moved to tree B: from the next step A walks B (on B's behalf, as bound).
  Bt(a)->SetBehaviorTree(Bt(b)->BehaviorTree);
  EXPECT_EQ(Steps(1), (std::vector<std::string>{Tick("Probe", b, 3), Tick("Probe", b, 3)}));

  // Tree B is deleted: nothing is walked any more.
  resources->DeleteResource(treeB);
  ASSERT_EQ(Bt(a)->BehaviorTree.Get<AIBTreeJson>(), nullptr);
  EXPECT_TRUE(Steps(2).empty());
  Stop();
}

TEST_F(AIBTreeSystemTest, AComponentCopiedInPlayWalksTheSameTree) {
  const u64 board = AddFile("Assets/AI/a.bb", kBoard, 501);
  const u64 tree = AddFile("Assets/AI/a.bt", OneLeaf("Probe"), 601);
  const u64 a = Agent("A", board, tree);
  Play();
  const u64 copy = world->entityManager.CloneEntity(a);
  ASSERT_NE(copy, 0u);
  ASSERT_NE(Bt(copy), nullptr);
  EXPECT_TRUE(Bt(copy)->bound);
  EXPECT_EQ(Steps(1), (std::vector<std::string>{Tick("Probe", a, 3), Tick("Probe", a, 3)}));
}

}  // namespace
