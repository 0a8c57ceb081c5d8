// The composite and decorator nodes: one table of single ticks per kind, walks over scripted
// tasks for the nodes that count or wait, their file keys and their reflected form.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "../core/support/LogCapture.h"
#include "ai/bt/BTReflection.h"
#include "ai/bt/ControlNodes.h"
#include "support/ScriptedTask.h"

using namespace Quor::AI;
using Support::Task;

namespace {

// Where a tick left `next`.
enum class Next { SELF, CHILD0, CHILD1, PARENT, EMPTY, OTHER };

// The table compares these texts instead of the enum values, so a failing row prints "child 0" or
// "parent" and not a bare number.
const char* ToString(Next n) {
  switch (n) {
    case Next::SELF: return "self";
    case Next::CHILD0: return "child 0";
    case Next::CHILD1: return "child 1";
    case Next::PARENT: return "parent";
    case Next::EMPTY: return "empty";
    default: return "other";
  }
}

// One row of a table, filled by position, so a field added in the middle shifts the meaning of the
// values after it. `make` is a function and not a finished node: the node is built when its row
// runs, and no state passes from one row to the next.
struct TickCase {
  const char* label;
  std::function<std::shared_ptr<IBTNode>()> make;  // the node with its fields set
  int kids;                                        // scripted children attached under it
  BTStatus before;                                 // stored status before the tick
  int last;                                        // lastStatus handed to the tick
  f32 dt;
  int result;
  Next next;
  BTStatus after;
};

// T cannot be deduced when no setter is passed, so callers name it. The setter is captured by
// value because the returned function is called long after this one has ended. Left out, it is an
// empty std::function, which must be tested before the call.
template <class T>
std::function<std::shared_ptr<IBTNode>()> Make(std::function<void(T&)> set = nullptr) {
  return [set] {
    auto n = std::make_shared<T>();
    if (set) set(*n);
    return std::static_pointer_cast<IBTNode>(n);
  };
}

// Gives each row its own parent, node and children, stores the status, ticks once, and then turns
// the place where `next` points into a Next value. The parent is a real node, so "empty" cannot be
// mistaken for an ascent to a missing parent.
void RunTable(const std::vector<TickCase>& cases) {
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto parent = std::make_shared<SequenceNode>();
    const std::shared_ptr<IBTNode> node = c.make();
    Support::Attach(parent, node);
    std::vector<std::shared_ptr<IBTNode>> kids;
    for (int i = 0; i < c.kids; ++i) {
      kids.push_back(Task("K" + std::to_string(i), {SUCCESS}));
      // New nodes share the ID -1, and a composite refuses a second child with an ID it already
      // has. Without distinct IDs the rows with two children would have just one.
      kids.back()->ID = 100 + i;
      kids.back()->POSY = i;
      Support::Attach(node, kids.back());
    }
    // Set directly and after attaching, so a row can start in the middle of a run. IDLE makes the
    // tick an entry; RUNNING makes it a return from a child or a further tick of the node.
    node->status = c.before;
    BTNodeRef next = node;
    const int result = node->Tick(c.last, next, 42, c.dt);
    const std::shared_ptr<IBTNode> at = next.lock();
    Next where = Next::OTHER;
    if (at == nullptr) where = Next::EMPTY;
    else if (at == node) where = Next::SELF;
    else if (at == parent) where = Next::PARENT;
    else if (c.kids > 0 && at == kids[0]) where = Next::CHILD0;
    else if (c.kids > 1 && at == kids[1]) where = Next::CHILD1;
    EXPECT_EQ(result, c.result);
    EXPECT_STREQ(ToString(where), ToString(c.next));
    EXPECT_EQ(node->status, c.after);
  }
}

}  // namespace

TEST(ControlNodeTick, Composites) {
  // The cursor is the index of the child to start next. With 2 children, a cursor of 1 leads to
  // child 1 and a cursor of 2 means that the last one has just reported. The entry rows preset a
  // used cursor to show that an entry goes back to child 0.
  auto cursorAt = [](std::size_t at) {
    return std::function<void(SelectorNode&)>([at](SelectorNode& n) { n.cursor = at; });
  };
  auto seqCursorAt = [](std::size_t at) {
    return std::function<void(SequenceNode&)>([at](SequenceNode& n) { n.cursor = at; });
  };
  // A child that reports IDLE gave no result, and the two kinds treat it differently: the selector
  // moves on only after FAILURE, so it ends with SUCCESS, while the sequence moves on only after
  // SUCCESS, so it ends with FAILURE. Without children both return IDLE and leave `next` on
  // themselves.
  RunTable({
      {"selector without children", Make<SelectorNode>(), 0, IDLE, RUNNING, 0, IDLE, Next::SELF, IDLE},
      {"selector entry", Make<SelectorNode>(cursorAt(1)), 2, IDLE, RUNNING, 0, RUNNING, Next::CHILD0, RUNNING},
      {"selector child failed", Make<SelectorNode>(cursorAt(1)), 2, RUNNING, FAILURE, 0, RUNNING, Next::CHILD1, RUNNING},
      {"selector last child failed", Make<SelectorNode>(cursorAt(2)), 2, RUNNING, FAILURE, 0, FAILURE, Next::PARENT, IDLE},
      {"selector child succeeded", Make<SelectorNode>(cursorAt(1)), 2, RUNNING, SUCCESS, 0, SUCCESS, Next::PARENT, IDLE},
      {"selector child gave no result", Make<SelectorNode>(cursorAt(1)), 2, RUNNING, IDLE, 0, SUCCESS, Next::PARENT, IDLE},
      {"sequence without children", Make<SequenceNode>(), 0, IDLE, RUNNING, 0, IDLE, Next::SELF, IDLE},
      {"sequence entry", Make<SequenceNode>(seqCursorAt(2)), 2, IDLE, RUNNING, 0, RUNNING, Next::CHILD0, RUNNING},
      {"sequence child succeeded", Make<SequenceNode>(seqCursorAt(1)), 2, RUNNING, SUCCESS, 0, RUNNING, Next::CHILD1, RUNNING},
      {"sequence last child succeeded", Make<SequenceNode>(seqCursorAt(2)), 2, RUNNING, SUCCESS, 0, SUCCESS, Next::PARENT, IDLE},
      {"sequence child failed", Make<SequenceNode>(seqCursorAt(1)), 2, RUNNING, FAILURE, 0, FAILURE, Next::PARENT, IDLE},
      {"sequence child gave no result", Make<SequenceNode>(seqCursorAt(1)), 2, RUNNING, IDLE, 0, FAILURE, Next::PARENT, IDLE},
  });
}

TEST(ControlNodeTick, Decorators) {
  // The rows use 100 and above or 0 and below, where the outcome does not depend on chance. A
  // percentage in between would make the table fail now and then.
  auto chance = [](i32 p) { return std::function<void(ChanceNode&)>([p](ChanceNode& n) { n.percentage = p; }); };
  // `remaining` counts the runs still to come after the current one: at 1 the node descends again,
  // at 0 it succeeds. The entry row has count 3 and remaining 0 and still descends, because an
  // entry sets `remaining` from `count`.
  auto repeat = [](u16 count, bool forever, bool tillfail, u16 remaining) {
    return std::function<void(RepeaterNode&)>([=](RepeaterNode& n) {
      n.count = count;
      n.forever = forever;
      n.tillfail = tillfail;
      n.remaining = remaining;
    });
  };
  // `done` records that the waiting is over and the child has been entered; from then on the node
  // passes on the child's result. The elapsed time must exceed WaitTime: 0.4 + 0.2 is past 0.5,
  // but 0.25 + 0.25 is exactly 0.5 and waits another tick. Those values are exact in binary, so
  // rounding cannot tip that row.
  auto wait = [](f32 time, bool done, f32 elapsed) {
    return std::function<void(WaitNode&)>([=](WaitNode& n) {
      n.WaitTime = time;
      n.done = done;
      n.elapsed = elapsed;
    });
  };
  // Decorators without a child fall into two groups. Root, inverter and wait descend all the same,
  // which leaves `next` empty and ends the walk with RUNNING; force success, chance and repeater
  // return IDLE and stay. Root also leaves `next` empty when its child reports, even though the
  // table gives it a parent. A repeater with count 0 needs two ticks: it stays on itself first and
  // succeeds on the second.
  RunTable({
      {"root entry", Make<RootNode>(), 1, IDLE, RUNNING, 0, RUNNING, Next::CHILD0, RUNNING},
      {"root without child ends the walk", Make<RootNode>(), 0, IDLE, RUNNING, 0, RUNNING, Next::EMPTY, RUNNING},
      {"root child failed", Make<RootNode>(), 1, RUNNING, FAILURE, 0, FAILURE, Next::EMPTY, IDLE},
      {"root child succeeded", Make<RootNode>(), 1, RUNNING, SUCCESS, 0, SUCCESS, Next::EMPTY, IDLE},
      {"inverter entry", Make<InverterNode>(), 1, IDLE, RUNNING, 0, RUNNING, Next::CHILD0, RUNNING},
      {"inverter without child", Make<InverterNode>(), 0, IDLE, RUNNING, 0, RUNNING, Next::EMPTY, RUNNING},
      {"inverter child failed", Make<InverterNode>(), 1, RUNNING, FAILURE, 0, SUCCESS, Next::PARENT, IDLE},
      {"inverter child succeeded", Make<InverterNode>(), 1, RUNNING, SUCCESS, 0, FAILURE, Next::PARENT, IDLE},
      {"force success without child", Make<ForceSuccessNode>(), 0, IDLE, RUNNING, 0, IDLE, Next::SELF, IDLE},
      {"force success entry", Make<ForceSuccessNode>(), 1, IDLE, RUNNING, 0, RUNNING, Next::CHILD0, RUNNING},
      {"force success child failed", Make<ForceSuccessNode>(), 1, RUNNING, FAILURE, 0, SUCCESS, Next::PARENT, IDLE},
      {"chance without child", Make<ChanceNode>(chance(100)), 0, IDLE, RUNNING, 0, IDLE, Next::SELF, IDLE},
      {"chance 100 runs the child", Make<ChanceNode>(chance(100)), 1, IDLE, RUNNING, 0, RUNNING, Next::CHILD0, RUNNING},
      {"chance above 100", Make<ChanceNode>(chance(250)), 1, IDLE, RUNNING, 0, RUNNING, Next::CHILD0, RUNNING},
      {"chance 0 fails at once", Make<ChanceNode>(chance(0)), 1, IDLE, RUNNING, 0, FAILURE, Next::PARENT, IDLE},
      {"chance below 0", Make<ChanceNode>(chance(-5)), 1, IDLE, RUNNING, 0, FAILURE, Next::PARENT, IDLE},
      {"chance passes the child's failure", Make<ChanceNode>(chance(100)), 1, RUNNING, FAILURE, 0, FAILURE, Next::PARENT, IDLE},
      {"repeater without child", Make<RepeaterNode>(), 0, IDLE, RUNNING, 0, IDLE, Next::SELF, IDLE},
      {"repeater entry", Make<RepeaterNode>(repeat(3, false, false, 0)), 1, IDLE, RUNNING, 0, RUNNING, Next::CHILD0, RUNNING},
      {"repeater count 0 entry stays", Make<RepeaterNode>(repeat(0, false, false, 0)), 1, IDLE, RUNNING, 0, RUNNING, Next::SELF, RUNNING},
      {"repeater count 0 then succeeds", Make<RepeaterNode>(repeat(0, false, false, 0)), 1, RUNNING, RUNNING, 0, SUCCESS, Next::PARENT, IDLE},
      {"repeater runs again", Make<RepeaterNode>(repeat(3, false, false, 1)), 1, RUNNING, FAILURE, 0, RUNNING, Next::CHILD0, RUNNING},
      {"repeater done", Make<RepeaterNode>(repeat(3, false, false, 0)), 1, RUNNING, SUCCESS, 0, SUCCESS, Next::PARENT, IDLE},
      {"repeater tillfail ends on failure", Make<RepeaterNode>(repeat(3, false, true, 2)), 1, RUNNING, FAILURE, 0, FAILURE, Next::PARENT, IDLE},
      {"repeater forever", Make<RepeaterNode>(repeat(0, true, false, 0)), 1, RUNNING, FAILURE, 0, RUNNING, Next::CHILD0, RUNNING},
      {"wait 0 at dt > 0 descends", Make<WaitNode>(wait(0.0f, false, 0)), 1, IDLE, RUNNING, 0.1f, RUNNING, Next::CHILD0, RUNNING},
      {"wait 0 at dt 0 waits", Make<WaitNode>(wait(0.0f, false, 0)), 1, IDLE, RUNNING, 0.0f, RUNNING, Next::SELF, RUNNING},
      {"wait without child", Make<WaitNode>(wait(0.0f, false, 0)), 0, IDLE, RUNNING, 0.1f, RUNNING, Next::EMPTY, RUNNING},
      {"wait time reached", Make<WaitNode>(wait(0.5f, false, 0.4f)), 1, RUNNING, RUNNING, 0.2f, RUNNING, Next::CHILD0, RUNNING},
      {"wait exactly reached still waits", Make<WaitNode>(wait(0.5f, false, 0.25f)), 1, RUNNING, RUNNING, 0.25f, RUNNING, Next::SELF, RUNNING},
      {"wait passes the child's result", Make<WaitNode>(wait(0.5f, true, 0.6f)), 1, RUNNING, FAILURE, 0.2f, FAILURE, Next::PARENT, IDLE},
  });
}

TEST(ControlNodeWalk, SelectorAndSequenceStopAtTheDecidingChild) {
  struct Case {
    bool selector;
    std::vector<int> results;   // of the three children, in POSY order
    int outcome;
    std::vector<int> ran;       // ticks of each child
  };
  // The last column shows where the walk stopped. In the first row child 0 fails, child 1 succeeds
  // and settles the selector, and child 2 is not ticked; the third row is the mirror image for the
  // sequence.
  const Case cases[] = {
      {true, {FAILURE, SUCCESS, SUCCESS}, SUCCESS, {1, 1, 0}},
      {true, {FAILURE, FAILURE, FAILURE}, FAILURE, {1, 1, 1}},
      {false, {SUCCESS, FAILURE, SUCCESS}, FAILURE, {1, 1, 0}},
      {false, {SUCCESS, SUCCESS, SUCCESS}, SUCCESS, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<IBTNode> node;
    if (c.selector) node = std::make_shared<SelectorNode>();
    else node = std::make_shared<SequenceNode>();
    std::vector<std::shared_ptr<Support::ScriptedTask>> kids;
    // Added in reverse POSY order: the run order follows POSY, not the order of adding.
    for (int i = 2; i >= 0; --i) {
      auto t = Task("C" + std::to_string(i), {c.results[i]});
      t->ID = i;
      t->POSY = i * 10;
      Support::Attach(node, t);
      // Inserted at the front because the children are made from 2 down to 0. That way kids[i] is
      // child i and lines up with `results` and `ran`.
      kids.insert(kids.begin(), t);
    }
    Support::Walker walk(node);
    EXPECT_EQ(walk.Step(), c.outcome);
    EXPECT_TRUE(walk.Done());
    EXPECT_EQ(node->status, IDLE);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kids[i]->ticks, c.ran[i]) << "child " << i;
  }
}

TEST(ControlNodeWalk, RepeaterCountsRunsAndStopsOnFailureOnlyWithTillfail) {
  struct Case {
    const char* label;
    u16 count;
    bool forever, tillfail;
    std::vector<int> script;
    int outcome;      // RUNNING: still repeating after the tick budget
    int runs;
  };
  // `forever` overrides the count, which is 0 in both of those rows. Without `tillfail` a failed
  // run counts like any other, so three failures still end in SUCCESS.
  const Case cases[] = {
      {"count 3", 3, false, false, {SUCCESS}, SUCCESS, 3},
      {"count 3, failures count alike", 3, false, false, {FAILURE}, SUCCESS, 3},
      {"count 3 with tillfail", 3, false, true, {SUCCESS, FAILURE}, FAILURE, 2},
      {"count 0 never runs", 0, false, false, {SUCCESS}, SUCCESS, 0},
      {"forever with tillfail", 0, true, true, {SUCCESS, SUCCESS, FAILURE}, FAILURE, 3},
      {"forever without tillfail", 0, true, false, {FAILURE}, RUNNING, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto rep = std::make_shared<RepeaterNode>();
    rep->count = c.count;
    rep->forever = c.forever;
    rep->tillfail = c.tillfail;
    auto task = Task("A", c.script);
    Support::Attach(rep, task);
    Support::Walker walk(rep);
    int last = RUNNING;
    // A budget of 2 ticks covers one tick of the repeater and one of the task, so each step is one
    // run, and the endless case stops after 100 runs. A walk that finishes leaves the loop early.
    for (int step = 0; step < 100 && !walk.Done(); ++step) last = walk.Step(0.0f, 2);
    // A walk that is not done has no final result, whatever the last step returned, so it is
    // entered as RUNNING to match the table.
    EXPECT_EQ(walk.Done() ? last : RUNNING, c.outcome);
    EXPECT_EQ(task->entries, c.runs);
  }
}

TEST(ControlNodeWalk, WaitDescendsOnTheTickWhereElapsedPassesTheTime) {
  auto wait = std::make_shared<WaitNode>();
  wait->WaitTime = 0.5f;
  auto task = Task("A", {SUCCESS});
  Support::Attach(wait, task);
  Support::Walker walk(wait);
  walk.Step(0.2f);
  walk.Step(0.2f);
  EXPECT_EQ(task->ticks, 0);  // 0.2, 0.4
  // A single step takes the whole rest of the walk: the wait node descends, the task succeeds, and
  // the wait node passes the result up.
  EXPECT_EQ(walk.Step(0.2f), SUCCESS);  // 0.6: descends, the child runs, the result passes
  EXPECT_EQ(task->ticks, 1);
  EXPECT_EQ(wait->status, IDLE);

  // Entered again it starts afresh.
  wait->parent.reset();
  Support::Walker again(wait);
  again.Step(0.3f);
  EXPECT_EQ(task->ticks, 1);
  // The first walk stopped at about 0.6. Had that been kept, the value would now be 0.9 and the
  // child would have run a second time.
  EXPECT_FLOAT_EQ(wait->elapsed, 0.3f);
}

namespace {

// The JSON text of one node object.
std::string Write(const IBTNode& node) {
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  node.WriteJson(out);
  out.GetWriter().EndObject();
  return out.GetString();
}

// Uses EXPECT and not ASSERT because a fatal check returns without a value, which gtest allows
// only in functions that return void. The node starts with the defaults of its kind, so what
// differs afterwards came from the text.
template <class T>
std::shared_ptr<T> Read(const std::string& text) {
  Core::JsonArchive in;
  EXPECT_TRUE(in.LoadFromString(text));
  auto node = std::make_shared<T>();
  node->ReadJson(in, in.GetDocument());
  return node;
}

}  // namespace

TEST(ControlNodeJson, EveryKindRoundTripsItsKeys) {
  WaitNode wait;
  wait.ID = 3;
  wait.WaitTime = 0.1f;
  RepeaterNode rep;
  rep.count = 7;
  rep.forever = true;
  rep.tillfail = true;
  ChanceNode chance;
  chance.percentage = 35;

  // The float 0.1f is widened to a double when written, hence the long digits. Narrowing that
  // double gives the same float again, so the round trip can be compared exactly. Searching from
  // "POSY" on also fixes that the kind's own keys follow the base keys.
  EXPECT_NE(Write(wait).find("\"POSY\": 0,\n    \"WaitTime\": 0.10000000149011612\n"), std::string::npos);
  EXPECT_NE(Write(rep).find("\"count\": 7,\n    \"forever\": true,\n    \"tillfail\": true\n"), std::string::npos);
  // The key in the file is "Chance", while the field and its reflected property are called
  // "percentage". Renaming either side to match would break the other form.
  EXPECT_NE(Write(chance).find("\"Chance\": 35\n"), std::string::npos);
  EXPECT_EQ(Read<WaitNode>(Write(wait))->WaitTime, 0.1f);
  EXPECT_EQ(Read<WaitNode>(Write(wait))->ID, 3);
  const auto r = Read<RepeaterNode>(Write(rep));
  EXPECT_EQ(r->count, 7);
  EXPECT_TRUE(r->forever);
  EXPECT_TRUE(r->tillfail);
  EXPECT_EQ(Read<ChanceNode>(Write(chance))->percentage, 35);

  // The kinds without keys of their own write the base keys only.
  for (const std::shared_ptr<IBTNode>& n : std::vector<std::shared_ptr<IBTNode>>{
           std::make_shared<SelectorNode>(), std::make_shared<SequenceNode>(), std::make_shared<RootNode>(),
           std::make_shared<InverterNode>(), std::make_shared<ForceSuccessNode>()}) {
    EXPECT_EQ(Write(*n), "{\n    \"ID\": -1,\n    \"NAME\": \"" + n->name + "\",\n    \"POSX\": 0,\n    \"POSY\": 0\n}");
  }
}

TEST(ControlNodeJson, MissingAndWrongKindKeys) {
  Support::LogCapture log;
  // Absent keys: WaitTime 0, count 0 (the child never runs), forever false, Chance 0.
  const auto wait = Read<WaitNode>(R"({"ID": 1, "NAME": "Wait"})");
  EXPECT_EQ(wait->WaitTime, 0.0f);
  const auto rep = Read<RepeaterNode>(R"({"ID": 2, "NAME": "Repeater"})");
  // An absent key is not the same as the default: a new repeater has count 1 and a new chance node
  // 100, but reading a node without these keys sets both to 0, so the child does not run.
  EXPECT_EQ(rep->count, 0);
  EXPECT_FALSE(rep->forever);
  EXPECT_FALSE(rep->tillfail);
  EXPECT_EQ(Read<ChanceNode>(R"({"NAME": "Chance"})")->percentage, 0);
  EXPECT_TRUE(log.Lines().empty());

  // "tillfail" is read only when present; the reader keeps what the node had otherwise.
  Core::JsonArchive in;
  ASSERT_TRUE(in.LoadFromString(R"({"count": 2, "forever": false})"));
  RepeaterNode keeps;
  keeps.tillfail = true;
  keeps.ReadJson(in, in.GetDocument());
  EXPECT_TRUE(keeps.tillfail);

  // An integer WaitTime is a number; count keeps its low 16 bits.
  EXPECT_EQ(Read<WaitNode>(R"({"WaitTime": 2})")->WaitTime, 2.0f);
  // 65537 is 0x10001, so its low 16 bits are 1; -1 has all bits set and becomes 65535. Neither is
  // logged, unlike a fraction such as 2.5, which is no integer.
  EXPECT_EQ(Read<RepeaterNode>(R"({"count": 65537})")->count, 1);
  EXPECT_EQ(Read<RepeaterNode>(R"({"count": -1})")->count, 65535);
  EXPECT_TRUE(log.Lines().empty());

  // Another kind reads as absent, with a warning naming the node and the key.
  EXPECT_EQ(Read<WaitNode>(R"({"ID": 4, "WaitTime": "1.5"})")->WaitTime, 0.0f);
  // A valid JSON number, but far beyond the float range, so it is treated like the string above: 0
  // and a warning.
  EXPECT_EQ(Read<WaitNode>(R"({"ID": 4, "WaitTime": 1e300})")->WaitTime, 0.0f);
  const auto bad = Read<RepeaterNode>(R"({"ID": 5, "count": 2.5, "forever": 1, "tillfail": "yes"})");
  EXPECT_EQ(bad->count, 0);
  EXPECT_FALSE(bad->forever);
  EXPECT_FALSE(bad->tillfail);
  EXPECT_EQ(Read<ChanceNode>(R"({"Chance": [50]})")->percentage, 0);
  const std::vector<std::string> lines = log.Lines();
  // Two lines come from the wait nodes, three from the repeater and one from the chance node.
  // Index 2 is therefore the repeater's first line, which also fixes that "count" is read before
  // the two flags.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "APP: Node \"Wait\" (ID 4): \"WaitTime\" is not a number in the float range; read as absent");
  EXPECT_EQ(lines[2], "APP: Node \"Repeater\" (ID 5): \"count\" is not an integer; read as absent");
}

TEST(ControlNodeClone, CloneHasTheKindsDefaults) {
  RepeaterNode rep;
  rep.count = 9;
  rep.forever = true;
  rep.tillfail = true;
  rep.ID = 4;
  const auto clone = std::dynamic_pointer_cast<RepeaterNode>(rep.CloneNew());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->count, 1);
  EXPECT_FALSE(clone->forever);
  EXPECT_FALSE(clone->tillfail);
  // The clone does not take over the ID. Two nodes with the same ID could not both be children of
  // one composite, so a copy has to get its own.
  EXPECT_EQ(clone->ID, IBTNode::kNoID);
  ChanceNode chance;
  chance.percentage = 3;
  EXPECT_EQ(std::dynamic_pointer_cast<ChanceNode>(chance.CloneNew())->percentage, 100);
  WaitNode wait;
  wait.WaitTime = 4.0f;
  EXPECT_EQ(std::dynamic_pointer_cast<WaitNode>(wait.CloneNew())->WaitTime, 0.0f);
  for (const std::shared_ptr<IBTNode>& n : std::vector<std::shared_ptr<IBTNode>>{
           std::make_shared<SelectorNode>(), std::make_shared<SequenceNode>(), std::make_shared<RootNode>(),
           std::make_shared<InverterNode>(), std::make_shared<ForceSuccessNode>()}) {
    const std::shared_ptr<IBTNode> c = n->CloneNew();
    EXPECT_EQ(c->name, n->name);
    // Equal names would not prove equal classes; comparing the dynamic types catches a CloneNew
    // that builds another kind.
    EXPECT_EQ(rttr::type::get(*c), rttr::type::get(*n));
  }
}

TEST(ControlNodeReflection, NamesPropertiesAndSharedConstructors) {
  RegisterBTReflection();
  struct Case {
    const char* type;
    const char* name;
    std::vector<std::string> properties;
  };
  // The repeater's list has no "tillfail", although the file form has that key, so it cannot be
  // set through reflection. Properties are compared in order, so the order of registration matters
  // too.
  const Case cases[] = {
      {"AI_SelectorNode", "Selector", {}},
      {"AI_SequenceNode", "Sequence", {}},
      {"AI_RootNode", "Root", {}},
      {"AI_InverterNode", "Inverter", {}},
      {"AI_WaitNode", "Wait", {"WaitTime"}},
      {"AI_RepeaterNode", "Repeater", {"count", "forever"}},
      {"AI_ChanceNode", "Chance", {"percentage"}},
      {"AI_ForceSuccessNode", "ForceSuccess", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const rttr::type t = rttr::type::get_by_name(c.type);
    ASSERT_TRUE(t.is_valid());
    std::vector<std::string> props;
    for (const rttr::property& p : t.get_properties()) {
      // get_properties also returns inherited ones; the filter keeps those that the class itself
      // declares.
      if (p.get_declaring_type() == t) props.push_back(p.get_name().to_string());
    }
    EXPECT_EQ(props, c.properties);
    const rttr::variant made = t.create();
    ASSERT_TRUE(made.get_type().is_wrapper());
    // create() returns the node inside a smart pointer, which rttr calls a wrapper. The wrapped
    // type is a pointer to the node, and get_raw_type strips that pointer, leaving the class to
    // compare.
    EXPECT_EQ(made.get_type().get_wrapped_type().get_raw_type(), t);
    const IBTNode* node = rttr::instance(made).try_convert<IBTNode>();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, c.name);
  }
  // The count property is the unsigned 16-bit field.
  RepeaterNode rep;
  // rttr sets a property only from a value of exactly its type. A plain 12 is an int and would be
  // turned down, so the value is spelled as u16.
  ASSERT_TRUE(rttr::type::get<RepeaterNode>().get_property("count").set_value(rep, u16{12}));
  EXPECT_EQ(rep.count, 12);
}
