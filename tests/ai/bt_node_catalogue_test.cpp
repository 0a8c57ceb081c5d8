// The node catalogue: the kinds it offers after a refill, lookups by exact name, the blackboard
// kinds and the task kinds registered from outside.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ai/bt/Blackboard.h"
#include "ai/bt/BTNodeCatalogue.h"
#include "ai/bt/CSharpTask.h"
#include "ai/bt/Conditions.h"
#include "ai/bt/ControlNodes.h"
#include "support/ScriptedTask.h"

using namespace Quor::AI;

namespace {

// Copies each view into an owning string, so a whole list can be compared by text with a literal
// vector. The copies have their own addresses, so the pointer check in the first test has to use
// `names` itself.
std::vector<std::string> Strings(const std::vector<std::string_view>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

TEST(BTNodeCatalogue, AFullRefillOffersEveryKindButRoot) {
  BTNodeCatalogue catalogue;
  const auto board = std::make_shared<Blackboard>();
  catalogue.AddDefaultNodes();
  catalogue.AddBlackboardNodes(board);
  const BTNodeCatalogue::NodeNames names = catalogue.GetNodeNames();
  EXPECT_EQ(Strings(names.composites), (std::vector<std::string>{"Selector", "Sequence"}));
  EXPECT_EQ(Strings(names.decorators), (std::vector<std::string>{"Chance", "ForceSuccess", "Repeater", "Wait",
                                                                 "Inverter", "Conditional", "ConditionalLoop"}));
  EXPECT_EQ(Strings(names.tasks), (std::vector<std::string>{"CSharp"}));
  // The names are the prototypes' own strings.
  EXPECT_EQ(names.composites[0].data(), catalogue.composites[0]->name.data());
}

TEST(BTNodeCatalogue, CreateNodeTakesTheExactNameAndGivesTheKindsDefaults) {
  BTNodeCatalogue catalogue;
  catalogue.AddDefaultNodes();
  // Index 4 here, yet Wait stands fourth (position 3) in the listed names: one fill puts six nodes
  // in `decorators`, and Root is among them but left out of GetNodeNames. The static cast checks
  // nothing, so this index has to follow a change in the fill order.
  std::static_pointer_cast<WaitNode>(catalogue.decorators[4])->WaitTime = 9.0f;  // a prototype edited
  const std::shared_ptr<IBTNode> wait = catalogue.CreateNode("Wait");
  ASSERT_NE(std::dynamic_pointer_cast<WaitNode>(wait), nullptr);
  // The 9.0f set on the prototype must not come through: CreateNode gives a new node with the
  // kind's defaults, not a copy of the prototype's fields.
  EXPECT_EQ(std::static_pointer_cast<WaitNode>(wait)->WaitTime, 0.0f);
  EXPECT_EQ(wait->ID, IBTNode::kNoID);
  EXPECT_NE(std::dynamic_pointer_cast<RootNode>(catalogue.CreateNode("Root")), nullptr);  // not listed, but made
  EXPECT_NE(std::dynamic_pointer_cast<CSharpTask>(catalogue.CreateNode("CSharp")), nullptr);
  // Case and a trailing space count, so near misses give null. The two conditional kinds are null
  // for another reason: AddBlackboardNodes was not called, so this catalogue has no prototype for
  // them.
  for (const char* name : {"selector", "Selector ", "", "Conditional", "ConditionalLoop", "Nope"}) {
    EXPECT_EQ(catalogue.CreateNode(name), nullptr) << '"' << name << '"';
  }
}

TEST(BTNodeCatalogue, BlackboardKindsReadTheFirstBlackboardAdded) {
  BTNodeCatalogue catalogue;
  const auto a = std::make_shared<Blackboard>();
  const auto b = std::make_shared<Blackboard>();
  // Both calls offer the same two names, so the order of the calls decides which blackboard a
  // created node reads.
  catalogue.AddBlackboardNodes(a);
  catalogue.AddBlackboardNodes(b);
  const auto cond = std::dynamic_pointer_cast<ConditionalNode>(catalogue.CreateNode("Conditional"));
  const auto loop = std::dynamic_pointer_cast<ConditionalLoopNode>(catalogue.CreateNode("ConditionalLoop"));
  ASSERT_NE(cond, nullptr);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(cond->blackboard.lock(), a);
  EXPECT_EQ(loop->blackboard.lock(), a);
  catalogue.Clear();
  EXPECT_EQ(catalogue.CreateNode("Conditional"), nullptr);
}

TEST(BTNodeCatalogue, FillingTwiceDoublesThePrototypes) {
  BTNodeCatalogue catalogue;
  catalogue.AddDefaultNodes();
  catalogue.AddDefaultNodes();
  // One fill gives 2 composites, 6 decorators and 1 task, and a second fill doubles each list.
  // Refilling a used catalogue therefore needs Clear first.
  EXPECT_EQ(catalogue.composites.size(), 4u);
  EXPECT_EQ(catalogue.decorators.size(), 12u);
  EXPECT_EQ(catalogue.tasks.size(), 2u);
}

TEST(BTNodeCatalogue, RegisteredTaskKindsJoinLaterFillsUntilUnregistered) {
  BTNodeCatalogue before;
  before.AddDefaultNodes();
  BTNodeCatalogue::RegisterTaskKind(Support::Task("Probe", {SUCCESS}));
  BTNodeCatalogue::RegisterTaskKind(Support::Task("Probe", {FAILURE}));  // replaces the first
  BTNodeCatalogue during;
  during.AddDefaultNodes();
  // Task kinds are registered for all catalogues, not for one. Unregistering before the first
  // check means that a failing ASSERT, which leaves the test at once, cannot leave "Probe" behind
  // for later fills.
  BTNodeCatalogue::UnregisterTaskKind("Probe");
  BTNodeCatalogue after;
  after.AddDefaultNodes();

  EXPECT_EQ(before.CreateNode("Probe"), nullptr);
  EXPECT_EQ(Strings(during.GetNodeNames().tasks), (std::vector<std::string>{"CSharp", "Probe"}));
  const auto probe = std::dynamic_pointer_cast<Support::ScriptedTask>(during.CreateNode("Probe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->script, std::vector<int>{FAILURE});
  EXPECT_EQ(after.CreateNode("Probe"), nullptr);
  EXPECT_NE(during.CreateNode("Probe"), nullptr);  // a filled catalogue keeps its prototypes
}

}  // namespace
