// The behaviour-tree graph: node IDs and the counter, the editor's edits and their quirks, the
// walk step by step (with scripted leaves registered as a task kind), its bounds, and the file
// form with damaged files.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "ai/bt/Blackboard.h"
#include "ai/bt/BTGraph.h"
#include "ai/bt/BTReflection.h"
#include "ai/bt/Conditions.h"
#include "ai/bt/ControlNodes.h"
#include "core/JsonArchive.h"
#include "support/ScriptedTask.h"

using namespace Quor::AI;

namespace {

// The editor's text of a new tree file.
constexpr const char* kNewTreeText =
    R"({"UID": 1, "Nodes" : [{"ID": 0, "NAME" : "Root", "POSX" : 0, "POSY" : 0}] , "Links" : [] })";

class BTGraphTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterBTReflection();
    // Scripted leaves the files name: "Two" runs one step then succeeds, "Fail" fails at once.
    Register("Two", {RUNNING, SUCCESS});
    Register("Fail", {FAILURE});
    Register("Run", {RUNNING});
  }
  void TearDown() override {
    for (const char* name : {"Two", "Fail", "Run"}) BTNodeCatalogue::UnregisterTaskKind(name);
  }

  void Register(const char* name, std::vector<int> script) {
    auto task = Support::Task(name, std::move(script));
    task->record = record;
    BTNodeCatalogue::RegisterTaskKind(task);
  }

  // Reads `text` into `graph` as a tree file is read.
  static void Read(BTGraph& graph, const std::string& text) {
    Core::JsonArchive archive;
    ASSERT_TRUE(archive.LoadFromString(text));
    graph.ReadJson(archive, archive.GetDocument());
  }
  // The graph's file text.
  static std::string Write(const BTGraph& graph) {
    Core::JsonArchive archive;
    archive.GetWriter().StartObject();
    graph.WriteJson(archive);
    archive.GetWriter().EndObject();
    return archive.GetString();
  }
  // A tree file of `nodes` (each "ID NAME" with kind keys in `extra`) and `links`.
  static std::string Tree(int uid, const std::vector<std::string>& nodes, const std::vector<std::pair<int, int>>& links) {
    std::string text = "{\"UID\": " + std::to_string(uid) + ", \"Nodes\": [";
    for (std::size_t i = 0; i < nodes.size(); ++i) text += (i ? ", " : "") + nodes[i];
    text += "], \"Links\": [";
    for (std::size_t i = 0; i < links.size(); ++i) {
      text += (i ? ", " : "") + std::string("{\"S\": ") + std::to_string(links[i].first) +
              ", \"E\": " + std::to_string(links[i].second) + "}";
    }
    return text + "]}";
  }
  static std::string Node(int id, const std::string& name, const std::string& extra = "", int posy = 0) {
    return "{\"ID\": " + std::to_string(id) + ", \"NAME\": \"" + name + "\", \"POSX\": 0, \"POSY\": " +
           std::to_string(posy) + extra + "}";
  }
  // The IDs of the children of node `id`.
  static std::vector<int> ChildIds(const BTGraph& graph, int id) {
    std::vector<int> ids;
    for (const BTNodeRef& ref : graph.FindNode(id)->GetChildren()) {
      if (auto child = ref.lock()) ids.push_back(child->ID);
    }
    return ids;
  }
  // One walk step; the ticks it ran.
  static u64 Step(BTGraph& graph, f32 dt = 0.0f) {
    const u64 before = graph.tickCount;
    graph.Tick(dt);
    return graph.tickCount - before;
  }
  // The task ticks recorded since the last call.
  std::vector<std::string> TakeRecord() {
    std::vector<std::string> taken = *record;
    record->clear();
    return taken;
  }

  std::shared_ptr<std::vector<std::string>> record = std::make_shared<std::vector<std::string>>();
};

// --- IDs and the counter ---

TEST_F(BTGraphTest, ANewGraphHasARootNumberedFromTheCounter) {
  BTGraph::nextID = 40;
  BTGraph graph;
  ASSERT_NE(graph.root, nullptr);
  EXPECT_EQ(graph.root->ID, 40);
  EXPECT_EQ(BTGraph::nextID, 41);
  ASSERT_EQ(graph.nodes.size(), 1u);
  EXPECT_EQ(graph.nodes[0], graph.root);
  EXPECT_FALSE(graph.running);
  EXPECT_NE(graph.catalogue.CreateNode("Selector"), nullptr);
  EXPECT_EQ(graph.catalogue.CreateNode("Conditional"), nullptr);  // no blackboard yet
}

TEST_F(BTGraphTest, TheEditorsNewFileReadsIntoOneRootAndTheCounterAtOne) {
  BTGraph graph;
  Read(graph, kNewTreeText);
  ASSERT_EQ(graph.nodes.size(), 1u);
  ASSERT_NE(graph.root, nullptr);
  EXPECT_EQ(graph.root->ID, 0);
  EXPECT_EQ(BTGraph::nextID, 1);
  const std::shared_ptr<IBTNode> added = graph.AddNode("Sequence").lock();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->ID, 1);
  EXPECT_EQ(BTGraph::nextID, 2);
  EXPECT_EQ(graph.AddNode("Nope").lock(), nullptr);
  EXPECT_EQ(graph.nodes.size(), 2u);
}

TEST_F(BTGraphTest, IdsStayUniqueWhenAnotherTreeLowersTheCounter) {
  const std::string a = Tree(10, {Node(0, "Root"), Node(3, "Sequence"), Node(9, "Fail")}, {{0, 3}, {3, 9}});
  const std::string b = Tree(3, {Node(0, "Root"), Node(1, "Selector"), Node(2, "Selector")}, {});
  BTGraph treeA;
  BTGraph treeB;
  Read(treeA, a);
  EXPECT_EQ(BTGraph::nextID, 10);
  EXPECT_EQ(Write(treeA).find("\"UID\": 10"), Write(treeA).find("\"UID\""));  // the counter, not max + 1
  Read(treeB, b);
  EXPECT_EQ(BTGraph::nextID, 3);
  // A holds 3 already (and 9): the new node takes an ID past every ID of A.
  const std::shared_ptr<IBTNode> added = treeA.AddNode("Selector").lock();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->ID, 10);
  EXPECT_EQ(BTGraph::nextID, 11);

  const std::string written = Write(treeA);
  BTGraph again;
  Read(again, written);
  EXPECT_EQ(BTGraph::nextID, 11);
  EXPECT_EQ(Write(again), written);
}

TEST_F(BTGraphTest, ReadingPutsTheCounterPastTheLargestIdAndRenumbersDuplicates) {
  Support::LogCapture log;
  BTGraph graph;
  Read(graph, Tree(2, {Node(0, "Root"), Node(7, "Sequence"), Node(7, "Fail"), Node(5, "Two")}, {{0, 7}, {7, 5}}));
  ASSERT_EQ(graph.nodes.size(), 4u);
  EXPECT_EQ(graph.nodes[1]->ID, 7);
  EXPECT_EQ(graph.nodes[2]->ID, 8);  // the later of the two
  EXPECT_EQ(BTGraph::nextID, 9);
  EXPECT_EQ(ChildIds(graph, 7), std::vector<int>{5});  // the file's links name the first
  EXPECT_EQ(log.Count("APP: Behaviour tree: node ID 7 appears twice; the later \"Fail\" becomes ID 8 (the file's "
                      "links to 7 name the first)"),
            1);
}

// --- Edits ---

TEST_F(BTGraphTest, LinkOrdersACompositesChildrenByPosyAndMovesAChildBetweenParents) {
  BTGraph graph;
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Selector"), Node(3, "Fail", "", 50),
                        Node(4, "Two", "", 20)},
                   {}));
  EXPECT_TRUE(graph.Link(1, 3));
  EXPECT_TRUE(graph.Link(1, 4));
  EXPECT_EQ(ChildIds(graph, 1), (std::vector<int>{4, 3}));
  EXPECT_EQ(graph.FindNode(3)->parent.lock(), graph.FindNode(1));
  EXPECT_TRUE(graph.Link(2, 3));  // leaves the Sequence
  EXPECT_EQ(ChildIds(graph, 1), std::vector<int>{4});
  EXPECT_EQ(ChildIds(graph, 2), std::vector<int>{3});
  EXPECT_EQ(graph.FindNode(3)->parent.lock(), graph.FindNode(2));
  // Missing IDs and a node under itself change nothing.
  EXPECT_FALSE(graph.Link(1, 99));
  EXPECT_FALSE(graph.Link(99, 1));
  EXPECT_FALSE(graph.Link(2, 2));
  EXPECT_EQ(ChildIds(graph, 2), std::vector<int>{3});
}

TEST_F(BTGraphTest, TheTwoRelinkQuirksStayAsTheyAre) {
  BTGraph graph;
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Inverter"), Node(3, "Fail")}, {{1, 3}}));
  // Linked again to the composite that holds it: taken out, its parent reference still names it.
  EXPECT_TRUE(graph.Link(1, 3));
  EXPECT_TRUE(ChildIds(graph, 1).empty());
  EXPECT_EQ(graph.FindNode(3)->parent.lock(), graph.FindNode(1));

  // Linked to a decorator while a composite holds it: it stays in the composite's list too.
  BTGraph other;
  Read(other, Tree(10, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Inverter"), Node(3, "Fail")}, {{1, 3}}));
  EXPECT_TRUE(other.Link(2, 3));
  EXPECT_EQ(ChildIds(other, 1), std::vector<int>{3});
  EXPECT_EQ(ChildIds(other, 2), std::vector<int>{3});
  EXPECT_EQ(other.FindNode(3)->parent.lock(), other.FindNode(2));
}

TEST_F(BTGraphTest, ALinkThatWouldCloseACycleIsRefused) {
  Support::LogCapture log;
  BTGraph graph;
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Inverter"), Node(3, "Selector")},
                   {{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_FALSE(graph.Link(3, 1));
  EXPECT_FALSE(graph.Link(3, 0));
  EXPECT_FALSE(graph.Link(2, 2));
  EXPECT_TRUE(ChildIds(graph, 3).empty());
  EXPECT_EQ(ChildIds(graph, 1), std::vector<int>{2});
  EXPECT_EQ(log.Count("APP: Behaviour tree: linking node 1 under node 3 would close a cycle; the link is not made"), 1);
  EXPECT_TRUE(graph.Link(3, 2) == false);  // 2 is 3's ancestor
  EXPECT_TRUE(graph.Link(1, 3));           // a move upward is no cycle
  EXPECT_EQ(ChildIds(graph, 1), (std::vector<int>{2, 3}));
}

TEST_F(BTGraphTest, UnlinkEmptiesTheParentReferenceAndRefusesTheSameId) {
  Support::LogCapture log;
  BTGraph graph;
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Fail"), Node(3, "Selector")}, {{1, 2}}));
  graph.Unlink(1, 1);
  EXPECT_EQ(log.Count("APP: Cannot unlink to yourself"), 1);
  EXPECT_EQ(ChildIds(graph, 1), std::vector<int>{2});
  graph.Unlink(3, 2);  // not 3's child: only its parent reference goes
  EXPECT_EQ(ChildIds(graph, 1), std::vector<int>{2});
  EXPECT_EQ(graph.FindNode(2)->parent.lock(), nullptr);
  graph.Link(1, 2);
  graph.Unlink(1, 2);
  EXPECT_TRUE(ChildIds(graph, 1).empty());
  graph.Unlink(1, 42);  // nothing, silently
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(BTGraphTest, RemoveNodeUnlinksItFromItsParentAndItsChildren) {
  BTGraph graph;
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Fail"), Node(3, "Two")},
                   {{0, 1}, {1, 2}, {1, 3}}));
  const std::weak_ptr<IBTNode> removed = graph.FindNode(1);
  graph.RemoveNode(1);
  EXPECT_TRUE(removed.expired());
  EXPECT_EQ(graph.nodes.size(), 3u);
  EXPECT_TRUE(ChildIds(graph, 0).empty());
  EXPECT_EQ(graph.FindNode(2)->parent.lock(), nullptr);
  EXPECT_EQ(graph.FindNode(3)->parent.lock(), nullptr);
  graph.RemoveNode(77);
  EXPECT_EQ(graph.nodes.size(), 3u);
  // The root can go too; a walk then ends at once.
  graph.RemoveNode(0);
  EXPECT_EQ(graph.root, nullptr);
  graph.Start(5);
  EXPECT_EQ(Step(graph), 0u);
  EXPECT_FALSE(graph.running);
}

// --- The walk ---

TEST_F(BTGraphTest, ASequenceOfTwoTasksRunsOverThreeStepsThenStops) {
  BTGraph graph;
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Two", "", 0), Node(3, "Two", "", 1)},
                   {{0, 1}, {1, 2}, {1, 3}}));
  graph.Start(77);
  // Root, Sequence, A enters (yield).
  EXPECT_EQ(Step(graph), 3u);
  EXPECT_EQ(TakeRecord(), std::vector<std::string>{"Two@77:3"});
  EXPECT_TRUE(graph.running);
  // A finishes, Sequence, B enters (yield).
  EXPECT_EQ(Step(graph), 3u);
  EXPECT_EQ(TakeRecord(), (std::vector<std::string>{"Two@77:1", "Two@77:3"}));
  // B finishes, Sequence succeeds, Root ends the walk.
  EXPECT_EQ(Step(graph), 3u);
  EXPECT_EQ(TakeRecord(), std::vector<std::string>{"Two@77:1"});
  EXPECT_FALSE(graph.running);
  EXPECT_EQ(graph.lastStatus, SUCCESS);
  EXPECT_EQ(Step(graph), 0u);
}

TEST_F(BTGraphTest, LinksEditedBetweenStepsAreWalkedInTheNextStepAndARemovedNextEndsTheWalk) {
  BTGraph graph;
  Read(graph, Tree(10,
                   {Node(0, "Root"), Node(1, "Repeater", ", \"count\": 0, \"forever\": true"), Node(2, "Sequence"),
                    Node(3, "Two")},
                   {{0, 1}, {1, 2}, {2, 3}}));
  graph.Start(5);
  EXPECT_EQ(Step(graph), 2u);  // Root, Repeater descends (yield)
  EXPECT_EQ(Step(graph), 2u);  // Sequence, Two enters (yield)
  EXPECT_EQ(Step(graph), 3u);  // Two succeeds, Sequence succeeds, Repeater descends again
  EXPECT_EQ(TakeRecord(), (std::vector<std::string>{"Two@5:3", "Two@5:1"}));
  // The sequence's task is swapped while the walk waits at the sequence.
  graph.Unlink(2, 3);
  const std::shared_ptr<IBTNode> fail = graph.AddNode("Fail").lock();
  ASSERT_NE(fail, nullptr);
  ASSERT_TRUE(graph.Link(2, fail->ID));
  EXPECT_EQ(Step(graph), 4u);  // Sequence, Fail, Sequence fails, Repeater descends again
  EXPECT_EQ(TakeRecord(), std::vector<std::string>{"Fail@5:2"});
  EXPECT_EQ(graph.next.lock(), graph.FindNode(2));
  EXPECT_EQ(graph.current.lock(), graph.FindNode(1));
  // The node the walk would tick next is removed: the walk ends.
  graph.RemoveNode(2);
  EXPECT_EQ(Step(graph), 0u);
  EXPECT_FALSE(graph.running);
  EXPECT_TRUE(TakeRecord().empty());
}

// A leaf of a game's own kind that steps through Decide: RUNNING at entry, SUCCESS at the next tick.
class DecidingLeaf final : public ITask {
public:
  DecidingLeaf() : ITask("Decider") {}
  int Decide(int, BTMove& move, u64, f32) override {
    if (status == IDLE) {
      status = RUNNING;
      return RUNNING;  // stays
    }
    status = IDLE;
    move.kind = BTMove::Up;
    return SUCCESS;
  }
  bool Decides() const override { return true; }
  std::shared_ptr<IBTNode> CloneNew() const override { return std::make_shared<DecidingLeaf>(); }
};

TEST_F(BTGraphTest, AKindOfItsOwnThatDecidesIsWalkedLikeTheBuiltInOnes) {
  BTNodeCatalogue::RegisterTaskKind(std::make_shared<DecidingLeaf>());
  BTGraph graph;
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Decider"), Node(3, "Two", "", 1)},
                   {{0, 1}, {1, 2}, {1, 3}}));
  BTNodeCatalogue::UnregisterTaskKind("Decider");
  graph.Start(4);
  EXPECT_EQ(Step(graph), 3u);  // Root, Sequence, Decider enters (a running task yields)
  EXPECT_EQ(graph.current.lock(), graph.FindNode(2));
  EXPECT_EQ(Step(graph), 3u);  // Decider succeeds, Sequence, Two enters
  EXPECT_EQ(Step(graph), 3u);  // Two succeeds, Sequence succeeds, Root ends the walk
  EXPECT_FALSE(graph.running);
  EXPECT_EQ(TakeRecord(), (std::vector<std::string>{"Two@4:3", "Two@4:1"}));
}

TEST_F(BTGraphTest, NodesOutliveTheirTreeAndItsReadsWhileHeldAndManyEditsBetweenStepsKeepTheWalk) {
  const std::string text = Tree(10,
                                {Node(0, "Root"), Node(1, "Repeater", ", \"count\": 0, \"forever\": true"),
                                 Node(2, "Sequence"), Node(3, "Conditional", ", \"condition\": \"hp >= 1\""),
                                 Node(4, "Run")},
                                {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
  auto board = std::make_shared<Blackboard>();
  std::any hp = 5;
  board->AddKey("hp", 2, std::move(hp));
  auto graph = std::make_unique<BTGraph>();
  graph->catalogue.AddBlackboardNodes(board);
  Read(*graph, text);
  graph->Start(7);
  EXPECT_EQ(Step(*graph), 2u);  // Root, Repeater descends
  EXPECT_EQ(Step(*graph), 3u);  // Sequence, Conditional, Run
  const std::shared_ptr<IBTNode> held = graph->FindNode(2);
  const BTNodeRef loose = graph->FindNode(3);

  // Read again: the held node lives on, the others are gone, the new tree walks from its root.
  Read(*graph, text);
  EXPECT_EQ(held->name, "Sequence");
  EXPECT_EQ(held->GetChildren().size(), 1u);
  EXPECT_TRUE(loose.expired());
  EXPECT_EQ(Step(*graph), 0u);  // next names a node that is gone: the walk ends
  graph->Start(7);
  EXPECT_EQ(Step(*graph), 2u);
  EXPECT_EQ(Step(*graph), 3u);

  // Nodes added and removed between steps, hundreds of times: the walk goes on where it was.
  for (int i = 0; i < 300; ++i) {
    const std::shared_ptr<IBTNode> added = graph->AddNode(i % 2 == 0 ? "Selector" : "Inverter").lock();
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(graph->Link(2, added->ID));
    if (i % 3 == 0) {
      EXPECT_EQ(Step(*graph), 1u);  // Run again
    }
    graph->RemoveNode(added->ID);
  }
  EXPECT_EQ(ChildIds(*graph, 2), std::vector<int>{3});
  TakeRecord();
  EXPECT_EQ(Step(*graph), 1u);
  EXPECT_EQ(TakeRecord(), std::vector<std::string>{"Run@7:3"});
  EXPECT_EQ(graph->current.lock(), graph->FindNode(4));

  // The tree goes; a node held by a caller stays whole until let go.
  const std::shared_ptr<IBTNode> kept = graph->FindNode(3);
  graph.reset();
  EXPECT_EQ(kept->name, "Conditional");
  EXPECT_EQ(kept->ID, 3);
  EXPECT_TRUE(kept->parent.expired());
}

TEST_F(BTGraphTest, AWaitDescendsInTheStepItsTimeIsOverAndItsChildStartsInTheNext) {
  BTGraph graph;
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Wait", ", \"WaitTime\": 0.5"), Node(2, "Run")}, {{0, 1}, {1, 2}}));
  graph.Start(1);
  EXPECT_EQ(Step(graph, 0.2f), 2u);  // Root, Wait 0.2
  EXPECT_EQ(Step(graph, 0.2f), 1u);  // Wait 0.4
  EXPECT_EQ(Step(graph, 0.2f), 1u);  // Wait 0.6: descends, and yields there
  EXPECT_TRUE(TakeRecord().empty());
  EXPECT_EQ(Step(graph, 0.2f), 1u);
  EXPECT_EQ(TakeRecord(), std::vector<std::string>{"Run@1:3"});
}

TEST_F(BTGraphTest, ANodeThatNeverMovesOnEndsEachStepAndWarnsOnce) {
  Support::LogCapture log;
  BTGraph graph;
  // A childless Selector returns IDLE and stays.
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "Selector")}, {{0, 1}}));
  graph.Start(3);
  EXPECT_EQ(Step(graph), 3u);  // Root, Selector, Selector again: the step ends
  EXPECT_TRUE(graph.running);
  EXPECT_EQ(Step(graph), 2u);
  EXPECT_EQ(log.Count("APP: Behaviour tree of entity 3: node \"Selector\" (ID 1) returned 0 without moving on; "
                      "the step ends there"),
            1);
}

TEST_F(BTGraphTest, AWalkThatNeverYieldsIsCutAtTheTickCapAndGoesOnNextStep) {
  Support::LogCapture log;
  BTGraph graph;
  const auto board = std::make_shared<Blackboard>();
  std::any yes = true;
  board->AddKey("go", 2, std::move(yes));
  graph.catalogue.AddBlackboardNodes(board);
  // A loop while "go" over a child that fails at once: tens of thousands of ticks, no yield.
  Read(graph, Tree(10, {Node(0, "Root"), Node(1, "ConditionalLoop", ", \"condition\": \"go == true\""),
                        Node(2, "Inverter"), Node(3, "Fail")},
                   {{0, 1}, {1, 2}, {2, 3}}));
  graph.Start(9);
  EXPECT_EQ(Step(graph), static_cast<u64>(BTGraph::kMaxTicksPerStep));
  EXPECT_TRUE(graph.running);
  int steps = 1;
  while (graph.running && steps < 10) {
    Step(graph);
    ++steps;
  }
  EXPECT_FALSE(graph.running);  // the loop reached its limit and the tree finished
  EXPECT_GT(steps, 1);
  int warnings = 0;
  for (const std::string& line : log.Lines()) warnings += line.find("without a yield") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(BTGraphTest, ShouldYieldOnlyForRunningTasksWaitsAndRepeaters) {
  BTGraph graph;
  struct Case {
    const char* kind;
    int status;
    bool yields;
  };
  const Case cases[] = {{"Two", RUNNING, true},  {"Two", SUCCESS, false},     {"Wait", RUNNING, true},
                        {"Repeater", RUNNING, true}, {"Sequence", RUNNING, false}, {"Inverter", RUNNING, false},
                        {"CSharp", RUNNING, true},   {"Wait", FAILURE, false}};
  for (const Case& c : cases) {
    const std::shared_ptr<IBTNode> node = graph.AddNode(c.kind).lock();
    ASSERT_NE(node, nullptr) << c.kind;
    graph.current = node;
    EXPECT_EQ(graph.ShouldYield(c.status), c.yields) << c.kind << " " << c.status;
  }
  graph.current.reset();
  EXPECT_FALSE(graph.ShouldYield(RUNNING));
}

// --- The file form ---

TEST_F(BTGraphTest, WriteGivesTheNodesInListOrderAndTheLinksByParent) {
  BTGraph graph;
  const std::string text = Tree(6, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Fail", "", 9), Node(3, "Two", "", 4),
                                    Node(4, "Repeater", ", \"count\": 2, \"forever\": false, \"tillfail\": true"),
                                    Node(5, "Wait", ", \"WaitTime\": 0.25")},
                            {{0, 1}, {1, 2}, {1, 3}, {4, 5}});
  Read(graph, text);
  Core::JsonArchive archive;
  ASSERT_TRUE(archive.LoadFromString(Write(graph)));
  const rapidjson::Value& doc = archive.GetDocument();
  EXPECT_EQ(doc["UID"].GetInt(), 6);
  ASSERT_EQ(doc["Nodes"].Size(), 6u);
  EXPECT_STREQ(doc["Nodes"][0]["NAME"].GetString(), "Root");
  EXPECT_EQ(doc["Nodes"][4]["count"].GetUint(), 2u);
  EXPECT_TRUE(doc["Nodes"][4]["tillfail"].GetBool());
  EXPECT_EQ(doc["Nodes"][5]["WaitTime"].GetDouble(), 0.25);
  const rapidjson::Value& links = doc["Links"];
  ASSERT_EQ(links.Size(), 4u);
  const int expected[4][2] = {{0, 1}, {1, 3}, {1, 2}, {4, 5}};  // the Sequence's children by POSY
  for (rapidjson::SizeType i = 0; i < 4; ++i) {
    EXPECT_EQ(links[i]["S"].GetInt(), expected[i][0]) << i;
    EXPECT_EQ(links[i]["E"].GetInt(), expected[i][1]) << i;
  }
  // Four-space indentation.
  EXPECT_NE(Write(graph).find("\n    \"UID\": 6"), std::string::npos);
}

TEST_F(BTGraphTest, DamagedFilesReadWhatTheyCanAndEveryWalkEnds) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t nodes;        // nodes read
    std::vector<std::string> warnings;  // parts of the expected warnings
  };
  const std::vector<Case> cases = {
      {"unknown kind and its links", Tree(9, {Node(0, "Root"), Node(1, "Dance"), Node(2, "Fail")}, {{0, 1}, {1, 2}}), 2,
       {"element 1 of \"Nodes\" is of the unknown kind \"Dance\"; it is skipped with its links"}},
      {"cycle through the root", Tree(9, {Node(0, "Root"), Node(1, "Sequence"), Node(2, "Inverter")},
                                      {{0, 1}, {1, 2}, {2, 0}}),
       3, {"linking node 0 under node 2 would close a cycle"}},
      {"two-node cycle", Tree(9, {Node(0, "Root"), Node(1, "Inverter"), Node(2, "Inverter")}, {{0, 1}, {1, 2}, {2, 1}}),
       3, {"linking node 1 under node 2 would close a cycle"}},
      {"nodes not an array", R"({"UID": 3, "Nodes": {"ID": 0}, "Links": []})", 0, {"\"Nodes\" is an object"}},
      {"elements of other kinds", R"({"UID": 3, "Nodes": [7, {"ID": 0, "NAME": "Root"}, "x"], "Links": [1, {"S": 0}]})", 1,
       {"element 0 of \"Nodes\" is a number", "element 2 of \"Nodes\" is a string",
        "element 0 of \"Links\" is not", "element 1 of \"Links\" is not"}},
      {"no root first", Tree(9, {Node(1, "Sequence"), Node(0, "Root")}, {{0, 1}}), 2, {}},
      {"wrong kinds of values", R"({"UID": "x", "Nodes": [{"ID": "a", "NAME": 5}], "Links": []})", 0,
       {"\"UID\" is not", "element 0 of \"Nodes\" is of the unknown kind \"\""}},
      {"childless selector", Tree(9, {Node(0, "Root"), Node(1, "Selector")}, {{0, 1}}), 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Support::LogCapture log;
    BTGraph graph;
    Read(graph, c.text);
    EXPECT_EQ(graph.nodes.size(), c.nodes);
    const std::vector<std::string> lines = log.Lines();
    for (const std::string& part : c.warnings) {
      bool found = false;
      for (const std::string& line : lines) found = found || line.find(part) != std::string::npos;
      EXPECT_TRUE(found) << part;
    }
    graph.Start(1);
    for (int step = 0; step < 4; ++step) EXPECT_LE(Step(graph), 8u);
  }
}

}  // namespace
