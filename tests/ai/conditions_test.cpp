// Conditions on blackboard variables and the two conditional decorators.
#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "../core/support/LogCapture.h"
#include "ai/bt/Blackboard.h"
#include "ai/bt/BTReflection.h"
#include "ai/bt/Conditions.h"
#include "ai/bt/ControlNodes.h"
#include "support/ScriptedTask.h"

using namespace Quor::AI;
using Support::Task;

namespace {

void Add(Blackboard& board, const std::string& name, std::any value) {
  board.AddKey(name.data(), name.size(), std::move(value));
}

std::shared_ptr<Blackboard> TestBoard() {
  auto board = std::make_shared<Blackboard>();
  Add(*board, "hp", 10);
  Add(*board, "name", std::string("Bob"));
  Add(*board, "flag", true);
  Add(*board, "grade", 'A');
  Add(*board, "speed", 3.0f);
  Add(*board, "nanv", std::nanf(""));
  Add(*board, "msg", std::string("hello"));
  // The key exists but holds nothing. That differs from a missing key: a condition on it is false
  // without a warning, while an unknown name is logged.
  Add(*board, "none", std::any());
  Add(*board, "other", 1.0);  // a double: no blackboard type
  Add(*board, "hp", 0);       // a later duplicate is never seen
  return board;
}

// Takes a raw pointer so that a test can pass null for a blackboard that is gone.
bool Evaluate(const Blackboard* board, const std::string& text) {
  ConditionParts parts;
  SplitCondition(text, parts);
  return EvaluateCondition(board, parts);
}

// A leaf that lowers the int variable "hp" by one per tick and succeeds.
class CountdownTask final : public ITask {
public:
  std::shared_ptr<Blackboard> board;
  int runs = 0;

  explicit CountdownTask(std::shared_ptr<Blackboard> b) : ITask("Countdown"), board(std::move(b)) {}
  int Tick(int, BTNodeRef& next, u64, f32) override {
    ++runs;
    // The pointer form of any_cast reaches the stored int itself, so the board changes in place
    // and the next evaluation sees it. It yields null for another type, so "hp" must exist on this
    // board and be an int.
    --*std::any_cast<int>(&board->Find("hp")->value);
    return Ascend(SUCCESS, next);
  }
  std::shared_ptr<IBTNode> CloneNew() const override { return std::make_shared<CountdownTask>(board); }
};

}  // namespace

TEST(ConditionSplit, SingleSpacesSeparateThreeParts) {
  struct Case {
    const char* text;
    const char *variable, *op, *value;
  };
  // One space ends a part. In "hp  > 10" the second space follows at once, so the operator is
  // empty, ">" lands in the value and "10" is dropped. Without spaces the whole text is the
  // variable, and anything after a third space is ignored, as with "world".
  const Case cases[] = {
      {"hp >= 10", "hp", ">=", "10"},
      {"hp>10", "hp>10", "", ""},
      {"hp  > 10", "hp", "", ">"},
      {"msg == hello world", "msg", "==", "hello"},
      {"hp >= ", "hp", ">=", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConditionParts parts;
    SplitCondition(c.text, parts);
    EXPECT_EQ(parts.variable, c.variable);
    EXPECT_EQ(parts.op, c.op);
    EXPECT_EQ(parts.value, c.value);
  }
  // A shorter condition does not inherit the parts of the one before.
  ConditionParts parts;
  SplitCondition("hp >= 10", parts);
  SplitCondition("hp", parts);
  EXPECT_EQ(parts.variable, "hp");
  EXPECT_EQ(parts.op, "");
  EXPECT_EQ(parts.value, "");
}

// The variable's type decides how the value text is read. Strings compare by exact text and refuse
// "<". For a bool, "1" and "true" both count as true, while "yes" quietly does not. A char takes
// the value's first byte. "msg == hello world" holds because the split has already cut the value
// down to "hello".
TEST(ConditionEvaluate, ByTypeWithItsWarnings) {
  const std::shared_ptr<Blackboard> board = TestBoard();
  struct Case {
    const char* text;
    bool holds;
    const char* warning;  // the one line logged, or ""
  };
  // Numbers are read from the front of the text, so "10abc" is 10 and "+11" is 11, while "ten" and
  // the empty value give a warning and false. 99999999999 is beyond int and 1e39 beyond float,
  // whose largest value is about 3.4e38. "nanv" on the right is not looked up as a variable: it
  // starts with "nan" and reads as a NaN, so there is no warning. A NaN is unequal to everything,
  // so only "!=" holds for it.
  const Case cases[] = {
      {"hp >= 10", true, ""},
      {"hp > 10", false, ""},
      {"hp == 10abc", true, ""},
      {"hp < +11", true, ""},
      {"hp != -10", true, ""},
      {"hp > ten", false, "APP: Condition on \"hp\": \"ten\" is no int number; the condition is false"},
      {"hp < 99999999999", false, "APP: Condition on \"hp\": \"99999999999\" is out of the int range; the condition is false"},
      {"hp == ", false, "APP: Condition on \"hp\": \"\" is no int number; the condition is false"},
      {"hp => 10", false, "APP: No such operator \"=>\""},
      {"hp  > 10", false, "APP: No such operator \"\""},
      {"hp>10", false, "APP: Variable \"hp>10\" cannot be found"},
      {"HP == 10", false, "APP: Variable \"HP\" cannot be found"},
      {"name == Bob", true, ""},
      {"name != Bob", false, ""},
      {"name == bob", false, ""},
      {"name < Bob", false, "APP: No such operator \"<\" for strings"},
      {"msg == hello world", true, ""},
      {"flag == 1", true, ""},
      {"flag == true", true, ""},
      {"flag == yes", false, ""},
      {"flag > 0", true, ""},
      {"grade == A", true, ""},
      {"grade < B", true, ""},
      {"grade < \xC3\xA9", true, ""},  // compared as unsigned bytes: 0x41 < 0xC3
      {"grade > ", true, ""},          // an empty value is the character 0
      {"speed > 2.5", true, ""},
      {"speed == 3", true, ""},
      {"speed <= 2.9999", false, ""},
      {"speed > 1e39", false, "APP: Condition on \"speed\": \"1e39\" is out of the float range; the condition is false"},
      {"speed > fast", false, "APP: Condition on \"speed\": \"fast\" is no float number; the condition is false"},
      {"nanv != 1", true, ""},
      {"nanv == nanv", false, ""},
      {"nanv >= 1", false, ""},
      {"none == 1", false, ""},
      {"other == 1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Support::LogCapture log;
    EXPECT_EQ(Evaluate(board.get(), c.text), c.holds);
    const std::vector<std::string> lines = log.Lines();
    if (c.warning[0] == '\0') {
      // The front line is streamed only when the check fails, and then there is at least one line,
      // so this does not touch an empty vector.
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{c.warning});
    }
  }
}

TEST(ConditionEvaluate, ABlackboardThatIsGoneIsFalseWithAWarning) {
  Support::LogCapture log;
  EXPECT_FALSE(Evaluate(nullptr, "hp >= 10"));
  // The warning names the variable but differs from "cannot be found", so a log tells a destroyed
  // blackboard from a misspelt name.
  EXPECT_EQ(log.Count("APP: Variable \"hp\" cannot be read: the blackboard is gone"), 1);
}

TEST(ConditionalNodeTick, RunsItsChildOnceWhenTheConditionHolds) {
  auto board = TestBoard();
  auto node = std::make_shared<ConditionalNode>(board);
  node->condition = "hp >= 10";

  // Without a child: IDLE, next unchanged, nothing evaluated (for the loop as well).
  {
    Support::LogCapture log;
    BTNodeRef next = node;
    EXPECT_EQ(node->Tick(RUNNING, next, 0, 0), IDLE);
    EXPECT_EQ(next.lock(), node);
    auto loop = std::make_shared<ConditionalLoopNode>(board);
    // "missing" is not on the board, so evaluating this would log a warning. The empty log below
    // is what proves that a loop without a child returns before it looks at its condition.
    loop->condition = "missing == 1";
    next = loop;
    EXPECT_EQ(loop->Tick(RUNNING, next, 0, 0), IDLE);
    EXPECT_EQ(next.lock(), loop);
    EXPECT_EQ(loop->status, IDLE);
    EXPECT_TRUE(log.Lines().empty());
  }

  auto task = Task("A", {FAILURE});
  Support::Attach(node, task);
  Support::Walker walk(node);
  // The condition holds and the node still reports FAILURE: a true condition only lets the child
  // run, and the child decides the result.
  EXPECT_EQ(walk.Step(), FAILURE);  // the child's result passes through
  EXPECT_EQ(task->ticks, 1);
  EXPECT_EQ(node->status, IDLE);

  // Edited, it takes effect at the next entry: false fails at once without the child.
  node->condition = "hp > 10";
  BTNodeRef next = node;
  // "hp" is 10, so "hp > 10" is false. The node is ticked directly instead of through the walker,
  // so the test can see where `next` ends up.
  EXPECT_EQ(node->Tick(RUNNING, next, 0, 0), FAILURE);
  EXPECT_TRUE(next.expired());  // ascended to the (empty) parent
  EXPECT_EQ(node->status, IDLE);
  EXPECT_EQ(task->ticks, 1);

  // The blackboard is deleted with its resource while the tree still holds the node.
  node->condition = "hp >= 10";
  board.reset();
  Support::LogCapture log;
  next = node;
  EXPECT_EQ(node->Tick(RUNNING, next, 0, 0), FAILURE);
  EXPECT_EQ(task->ticks, 1);
  // A false condition gives FAILURE as well, so the result alone would not show that the
  // blackboard was the cause. The log line does.
  EXPECT_EQ(log.Count("APP: Variable \"hp\" cannot be read: the blackboard is gone"), 1);
}

TEST(ConditionalLoopTick, RunsWhileTheConditionHoldsUpToItsLimit) {
  struct Case {
    const char* label;
    const char* condition;
    u16 limit;
    std::vector<int> script;
    int outcome;
    int runs;
    int warnings;
  };
  // Nothing changes "hp" here, so the condition cannot turn false during a run. Reaching the limit
  // is a FAILURE even when each child run succeeded, and a failing child ends the loop early,
  // after 2 runs in the second row. The same missing variable warns with limit 3 but not with
  // limit 0, so the limit is checked before the condition.
  const Case cases[] = {
      {"limit 3, always true", "hp >= 10", 3, {SUCCESS}, FAILURE, 3, 0},
      {"child fails", "hp >= 10", 3, {SUCCESS, FAILURE}, FAILURE, 2, 0},
      {"false at entry", "hp > 10", 3, {SUCCESS}, FAILURE, 0, 0},
      {"limit 0 evaluates nothing", "missing == 1", 0, {SUCCESS}, FAILURE, 0, 0},
      {"missing variable at entry", "missing == 1", 3, {SUCCESS}, FAILURE, 0, 1},
      {"default limit", "hp >= 10", ConditionalLoopNode::kDefaultLimit, {SUCCESS}, FAILURE, 65535, 0},
  };
  const auto board = TestBoard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Support::LogCapture log;
    auto loop = std::make_shared<ConditionalLoopNode>(board);
    loop->condition = c.condition;
    loop->limit = c.limit;
    auto task = Task("A", c.script);
    Support::Attach(loop, task);
    Support::Walker walk(loop);
    // The second argument is the tick budget of the step. A run costs one tick of the loop and one
    // of the task, so 65535 runs and the closing tick need about 131071; a smaller budget would
    // stop the last row before its end.
    EXPECT_EQ(walk.Step(0.0f, 200000), c.outcome);
    EXPECT_TRUE(walk.Done());
    EXPECT_EQ(task->entries, c.runs);
    EXPECT_EQ(loop->status, IDLE);
    EXPECT_EQ(static_cast<int>(log.Lines().size()), c.warnings);
  }
  EXPECT_EQ(ConditionalLoopNode(board).limit, 65535);
}

TEST(ConditionalLoopTick, SucceedsWhenTheConditionTurnsFalse) {
  auto board = std::make_shared<Blackboard>();
  Add(*board, "hp", 2);
  auto loop = std::make_shared<ConditionalLoopNode>(board);
  loop->condition = "hp > 0";
  auto task = std::make_shared<CountdownTask>(board);
  Support::Attach(loop, task);
  Support::Walker walk(loop);
  // Traced: "hp" is 2, the child lowers it to 1, the condition still holds, the child lowers it to
  // 0, and the next evaluation is false. Having run at least once, the loop gives SUCCESS; a
  // condition that is false on entry gives FAILURE instead.
  EXPECT_EQ(walk.Step(), SUCCESS);
  EXPECT_EQ(task->runs, 2);
}

TEST(ConditionalLoopTick, UnderARepeaterEachEntryStartsAfresh) {
  const auto board = TestBoard();
  auto rep = std::make_shared<RepeaterNode>();
  rep->count = 2;
  auto loop = std::make_shared<ConditionalLoopNode>(board);
  loop->condition = "hp >= 10";
  loop->limit = 2;
  auto task = Task("A", {SUCCESS});
  Support::Attach(rep, loop);
  Support::Attach(loop, task);
  Support::Walker walk(rep);
  EXPECT_EQ(walk.Step(), SUCCESS);  // each loop entry ends at its limit; the repeater counts it
  // Two entries with two runs each. If the loop kept its count from the first entry, the second
  // would end at once and the total would be 2.
  EXPECT_EQ(task->entries, 4);
}

TEST(ConditionalNodeTick, ABlackboardSetAnewIsReadAtTheNextEntryAndOneThatWentIsNever) {
  // Both kinds, each entered once per blackboard: "hp" 10 holds, "hp" 0 does not.
  auto high = std::make_shared<Blackboard>();
  Add(*high, "hp", 10);
  auto low = std::make_shared<Blackboard>();
  Add(*low, "hp", 0);
  auto node = std::make_shared<ConditionalNode>(high);
  node->condition = "hp > 5";
  auto loop = std::make_shared<ConditionalLoopNode>(high);
  loop->condition = "hp > 5";
  // With a limit of 1, an entry that carried on the old count would fail. The later entries that
  // return RUNNING therefore also show that each entry starts the count again.
  loop->limit = 1;
  // Ticks just the node, so neither child ever runs: RUNNING means that the condition held and the
  // node would descend, FAILURE that it did not. Setting the status back by hand makes the next
  // call an entry again.
  const auto enter = [](const std::shared_ptr<IBTNode>& n) {
    BTNodeRef next = n;
    const int result = n->Tick(RUNNING, next, 0, 0);
    n->status = IDLE;  // back to the entry, whichever way it went
    return result;
  };
  const auto a = Task("A", {SUCCESS});
  const auto b = Task("B", {SUCCESS});
  Support::Attach(node, a);
  Support::Attach(loop, b);
  EXPECT_EQ(enter(node), RUNNING);  // descends
  EXPECT_EQ(enter(loop), RUNNING);
  // The field is replaced on a node that has already been entered. The next entry has to read the
  // new board, so a result or a variable looked up earlier must not be kept.
  node->blackboard = low;
  loop->blackboard = low;
  EXPECT_EQ(enter(node), FAILURE);
  EXPECT_EQ(enter(loop), FAILURE);
  node->blackboard = high;
  loop->blackboard = high;
  EXPECT_EQ(enter(node), RUNNING);
  EXPECT_EQ(enter(loop), RUNNING);
  // The blackboard goes; a new one (perhaps where it lay) is only read once it is set.
  high.reset();
  auto fresh = std::make_shared<Blackboard>();
  Add(*fresh, "hp", 10);
  Support::LogCapture log;
  // The nodes still refer to the destroyed board. A weak reference stays expired even if a new
  // object gets the same address, so `fresh` is not picked up by accident.
  EXPECT_EQ(enter(node), FAILURE);
  EXPECT_EQ(enter(loop), FAILURE);
  // One warning from each of the two nodes.
  EXPECT_EQ(log.Count("APP: Variable \"hp\" cannot be read: the blackboard is gone"), 2);
  node->blackboard = fresh;
  loop->blackboard = fresh;
  EXPECT_EQ(enter(node), RUNNING);
  EXPECT_EQ(enter(loop), RUNNING);
}

TEST(ConditionalNodeJson, ConditionKeyCloneAndReflection) {
  RegisterBTReflection();
  const auto board = TestBoard();
  ConditionalNode node(board);
  node.ID = 8;
  node.condition = "name == Bob";
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  node.WriteJson(out);
  out.GetWriter().EndObject();
  EXPECT_NE(out.GetString().find("\"POSY\": 0,\n    \"condition\": \"name == Bob\"\n}"), std::string::npos);

  Support::LogCapture log;
  struct Case {
    const char* text;
    const char* condition;
    int warnings;
  };
  const Case cases[] = {
      {R"({"ID": 8, "NAME": "ConditionalLoop", "condition": "name == Bob"})", "name == Bob", 0},
      {R"({"ID": 8})", "", 0},
      {R"({"ID": 8, "condition": 12})", "", 1},
  };
  for (const Case& c : cases) {
    Core::JsonArchive in;
    ASSERT_TRUE(in.LoadFromString(c.text));
    ConditionalLoopNode loop(board);
    // A value to be overwritten: both an absent key and one of the wrong kind have to leave the
    // condition empty, not as it was.
    loop.condition = "kept?";
    // One capture covers the whole test, so each case counts the lines added since this point.
    const size_t before = log.Lines().size();
    loop.ReadJson(in, in.GetDocument());
    EXPECT_EQ(loop.condition, c.condition) << c.text;
    EXPECT_EQ(static_cast<int>(log.Lines().size() - before), c.warnings) << c.text;
  }

  // Clones read the same blackboard, with an empty condition and the default limit.
  ConditionalLoopNode loop(board);
  loop.condition = "hp > 1";
  loop.limit = 3;
  const auto clone = std::dynamic_pointer_cast<ConditionalLoopNode>(loop.CloneNew());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->blackboard.lock(), board);
  EXPECT_EQ(clone->condition, "");
  EXPECT_EQ(clone->limit, ConditionalLoopNode::kDefaultLimit);
  const auto cond = std::dynamic_pointer_cast<ConditionalNode>(node.CloneNew());
  ASSERT_NE(cond, nullptr);
  EXPECT_EQ(cond->blackboard.lock(), board);
  EXPECT_EQ(cond->condition, "");

  // Reflected with a constructor that takes the blackboard, and the property "condition".
  for (const char* name : {"AI_ConditionalNode", "AI_ConditionalLoopNode"}) {
    SCOPED_TRACE(name);
    const rttr::type t = rttr::type::get_by_name(name);
    ASSERT_TRUE(t.is_valid());
    EXPECT_TRUE(t.get_property("condition").is_valid());
    // rttr picks a constructor by the types of its arguments, so the shared pointer is first
    // turned into the weak one that the nodes take.
    std::weak_ptr<Blackboard> ref = board;
    const rttr::variant made = t.create({ref});
    ASSERT_TRUE(made.is_valid());
    // Points into the node that `made` owns, so it is valid only while `made` exists.
    IBTNode* madeNode = rttr::instance(made).try_convert<IBTNode>();
    ASSERT_NE(madeNode, nullptr);
    EXPECT_TRUE(t.get_property("condition").set_value(rttr::instance(made), std::string("hp > 2")));
    const auto* decorator = dynamic_cast<IDecorator*>(madeNode);
    EXPECT_NE(decorator, nullptr);
  }
}
