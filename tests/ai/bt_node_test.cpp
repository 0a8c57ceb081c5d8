// The node model: child bookkeeping of composites and decorators, the base keys of the file
// form, and the reflected base classes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "../core/support/LogCapture.h"
#include "ai/bt/BTNode.h"
#include "ai/bt/BTReflection.h"
#include "ai/bt/ControlNodes.h"
#include "support/ScriptedTask.h"

using namespace Quor::AI;
using Support::Task;

namespace {

// The ID is what composites compare to refuse a duplicate, and POSY is what they sort by. Parents
// hold their children weakly, so the caller has to keep the returned pointer for as long as the
// child should exist.
std::shared_ptr<Support::ScriptedTask> NodeAt(i32 id, i32 posy) {
  auto node = Task("T" + std::to_string(id), {SUCCESS});
  node->ID = id;
  node->POSY = posy;
  return node;
}

// An expired reference shows up as -100 instead of being dropped, so a test can see that its slot
// is still there. The value differs from -1, the ID of a node that was given none.
std::vector<i32> Ids(const std::vector<BTNodeRef>& refs) {
  std::vector<i32> ids;
  for (const BTNodeRef& r : refs) {
    const std::shared_ptr<IBTNode> n = r.lock();
    ids.push_back(n != nullptr ? n->ID : -100);
  }
  return ids;
}

// WriteLinks adds bare elements, so the array has to be opened and closed around it. The writer
// indents its output; removing spaces and line breaks lets the expected text stand on one line.
std::string Links(const IBTNode& node) {
  Core::JsonArchive archive;
  archive.GetWriter().StartArray();
  node.WriteLinks(archive);
  archive.GetWriter().EndArray();
  std::string text = archive.GetString();
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
  return text;
}

}  // namespace

TEST(CompositeChildren, SortByPosyKeepsEqualOnesInAddedOrder) {
  SequenceNode seq;
  const auto a = NodeAt(1, 50), b = NodeAt(2, -10), c = NodeAt(3, 50);
  seq.AddChild(a);
  seq.AddChild(b);
  seq.AddChild(c);
  // POSY is 50, -10, 50: node 2 comes first, and 1 stays ahead of 3 because it was added earlier.
  // With b at 60 below, the order turns into 1, 3, 2.
  EXPECT_EQ(Ids(seq.GetChildren()), (std::vector<i32>{2, 1, 3}));

  // The editor moves a child and asks again.
  b->POSY = 60;
  // Writing POSY does not tell the parent anything, so the order stays stale until SortChildren
  // runs.
  seq.SortChildren();
  EXPECT_EQ(Ids(seq.GetChildren()), (std::vector<i32>{1, 3, 2}));
}

TEST(CompositeChildren, SameIdIsNotAddedTwiceNorResorted) {
  SelectorNode sel;
  const auto a = NodeAt(1, 10), b = NodeAt(2, 20);
  sel.AddChild(a);
  sel.AddChild(b);
  a->POSY = 30;  // moved, but not re-sorted yet
  const auto twin = NodeAt(2, -5);
  sel.AddChild(twin);
  // A sort at this point would put b (20) before a (30). The unchanged order 1, 2 shows that a
  // refused child leaves the list as it was, without a sort on the way out.
  EXPECT_EQ(Ids(sel.GetChildren()), (std::vector<i32>{1, 2}));
  EXPECT_EQ(sel.GetChildren()[1].lock(), b);  // the first one stays
}

TEST(CompositeChildren, ExpiredChildSkippedByLinksAndRemovalKeptByGetChildren) {
  SequenceNode seq;
  seq.ID = 7;
  auto a = NodeAt(1, 0);
  const auto b = NodeAt(2, 1), c = NodeAt(3, 2);
  seq.AddChild(a);
  seq.AddChild(b);
  seq.AddChild(c);
  // `a` is the one strong reference to node 1, so this destroys it. The composite's weak entry
  // stays in the list and locks to null.
  a.reset();  // destroyed while the composite still names it

  EXPECT_EQ(Ids(seq.GetChildren()), (std::vector<i32>{-100, 2, 3}));
  EXPECT_EQ(Links(seq), R"([{"S":7,"E":2},{"S":7,"E":3}])");

  seq.RemoveChild(1);  // the expired one cannot match
  EXPECT_EQ(seq.GetChildren().size(), 3u);
  // Removal takes out just the matching entry. It does not sweep up the expired one, which is why
  // -100 is still at the front afterwards.
  seq.RemoveChild(BTNodeRef(c));
  EXPECT_EQ(Ids(seq.GetChildren()), (std::vector<i32>{-100, 2}));
  seq.RemoveChild(99);  // no match: nothing
  EXPECT_EQ(seq.GetChildren().size(), 2u);

  // A reference to a node that is gone is not added.
  std::weak_ptr<IBTNode> dead;
  seq.AddChild(dead);
  EXPECT_EQ(seq.GetChildren().size(), 2u);
}

TEST(DecoratorChild, SecondChildReplacesFirstAndAddingEmptiesTheNewParent) {
  auto inv = std::make_shared<InverterNode>();
  inv->ID = 5;
  auto other = std::make_shared<SequenceNode>();
  const auto first = NodeAt(1, 0), second = NodeAt(2, 0);

  // Attach adds the child and also makes it name its parent, as the check on `first` below relies
  // on. A bare AddChild does the first half and clears the child's parent, so code that calls it
  // directly has to set `parent` afterwards, not before.
  Support::Attach(inv, first);
  second->parent = other;  // still names its previous parent
  inv->AddChild(second);
  EXPECT_TRUE(second->parent.expired());  // emptied until the caller sets it again
  EXPECT_EQ(Ids(inv->GetChildren()), (std::vector<i32>{2}));
  EXPECT_EQ(first->parent.lock(), inv);  // the first still names the decorator
  EXPECT_EQ(Links(*inv), R"([{"S":5,"E":2}])");

  inv->RemoveChild(1);  // not its child: nothing
  EXPECT_TRUE(inv->HasChild());
  inv->RemoveChild(BTNodeRef(second));
  EXPECT_FALSE(inv->HasChild());
  EXPECT_TRUE(inv->GetChildren().empty());
  EXPECT_EQ(Links(*inv), "[]");
}

TEST(DecoratorChild, ExpiredChildIsNoChild) {
  RootNode root;
  auto a = NodeAt(1, 0);
  root.AddChild(a);
  // Unlike a composite, which keeps an empty slot, a decorator with an expired child reports no
  // child at all, in HasChild, in GetChildren and in its links.
  a.reset();
  EXPECT_FALSE(root.HasChild());
  EXPECT_TRUE(root.GetChildren().empty());
  EXPECT_EQ(Links(root), "[]");
}

TEST(NodeJson, BaseKeysInOrderAndBack) {
  InverterNode node;
  node.ID = 12;
  node.POSX = -40;
  node.POSY = 300;
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  node.WriteJson(out);
  out.GetWriter().EndObject();
  EXPECT_EQ(out.GetString(),
            "{\n    \"ID\": 12,\n    \"NAME\": \"Inverter\",\n    \"POSX\": -40,\n    \"POSY\": 300\n}");

  Core::JsonArchive in;
  ASSERT_TRUE(in.LoadFromString(out.GetString()));
  InverterNode back;
  back.ReadJson(in, in.GetDocument());
  EXPECT_EQ(back.ID, 12);
  EXPECT_EQ(back.POSX, -40);
  EXPECT_EQ(back.POSY, 300);
}

TEST(NodeJson, MissingOrWrongKindReadsAsZeroAndNameStaysTheKinds) {
  struct Case {
    const char* text;
    i32 id, posx, posy;
    int warnings;
  };
  // In the second row three of the four values have the wrong kind and warn; the number in NAME
  // does not, as the name is not taken from the file. 5000000000 is above the 32-bit maximum of
  // 2147483647, so it reads as 0 with a warning. An array has no keys, which counts as all absent:
  // zeros and no warning.
  const Case cases[] = {
      {R"({"ID": 4, "NAME": "Root"})", 4, 0, 0, 0},
      {R"({"ID": "4", "NAME": 7, "POSX": 2.5, "POSY": true})", 0, 0, 0, 3},
      {R"({"ID": 5000000000, "POSX": 1, "POSY": -2})", 0, 1, -2, 1},
      {R"([1, 2])", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Support::LogCapture log;
    Core::JsonArchive in;
    ASSERT_TRUE(in.LoadFromString(c.text));
    RootNode node;
    // Set beforehand so that an absent POSX has to overwrite it with 0; a reader that skipped
    // missing keys would leave the 9.
    node.POSX = 9;
    node.ReadJson(in, in.GetDocument());
    EXPECT_EQ(node.ID, c.id);
    EXPECT_EQ(node.POSX, c.posx);
    EXPECT_EQ(node.POSY, c.posy);
    EXPECT_EQ(node.name, "Root");
    EXPECT_EQ(static_cast<int>(log.Lines().size()), c.warnings);
  }
}

TEST(NodeReflection, BaseClassesAndDerivation) {
  RegisterBTReflection();
  for (const char* name : {"AI_IBTNode", "AI_ITask", "AI_IComposite", "AI_IDecorator"}) {
    const rttr::type t = rttr::type::get_by_name(name);
    ASSERT_TRUE(t.is_valid()) << name;
    // The base classes expose no properties, so a tool that walks the reflected properties of a
    // node sees the kind's own settings and not ID or the position.
    EXPECT_TRUE(t.get_properties().empty()) << name;
  }
  EXPECT_EQ(rttr::type::get<IComposite>().get_name(), "AI_IComposite");
  const rttr::type base = rttr::type::get<IBTNode>();
  EXPECT_TRUE(rttr::type::get<ITask>().is_derived_from(base));
  EXPECT_TRUE(rttr::type::get<IComposite>().is_derived_from(base));
  EXPECT_TRUE(rttr::type::get<IDecorator>().is_derived_from(base));

  // The walk's yield test: the dynamic type of a node held as IBTNode.
  const std::shared_ptr<IBTNode> task = Task("A", {SUCCESS});
  const std::shared_ptr<IBTNode> wait = std::make_shared<WaitNode>();
  // Passing the dereferenced pointer makes rttr look at the object itself. Asking for the type of
  // IBTNode instead would give the same answer for the task and for the wait node, and the two
  // could not be told apart.
  EXPECT_TRUE(rttr::type::get(*task).is_derived_from(rttr::type::get<ITask>()));
  EXPECT_FALSE(rttr::type::get(*wait).is_derived_from(rttr::type::get<ITask>()));
  EXPECT_EQ(rttr::type::get(*wait).get_name(), "AI_WaitNode");
}
