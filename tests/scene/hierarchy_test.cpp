// Hierarchy functions: the link tables of attach, detach and the sibling swaps with every
// invariant checked after each step; world transforms kept across attach and detach under
// translated, turned (beyond 120 degrees) and scaled parents; walk order and callbacks that
// detach; refused cycles; links from files that are broken or cyclic; and the world's destroy
// and clone steps that go through the hierarchy.
#include "scene/Hierarchy.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ecs/Entity.h"
#include "ecs/World.h"
#include "scene/Children.h"
#include "scene/Parent.h"
#include "scene/Transform.h"
#include "support/PoseChecks.h"
#include "support/SceneWorld.h"

namespace {

namespace H = Quor::Hierarchy;
using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;
using Quor::Children;
using Quor::Parent;
using Quor::Transform;
using SceneTest::AxisAngle;
using SceneTest::Near;
using SceneTest::SameRotation;

// Two link components carry the tree, and their names read the other way round from where they
// sit. Children is on the child and holds its Parent, Previous and Next ids. Parent is on the
// parent and holds Child, the id of its first child. Siblings are reached from there through Next.
class HierarchyTest : public SceneTest::SceneWorld {
protected:
  Children* LinksOf(u64 id) { return Zolt::World::GetComponent<Children>(world, id); }
  Parent* FirstLinkOf(u64 id) { return Zolt::World::GetComponent<Parent>(world, id); }
  // An entity without the Entity component shows up as "?" in the compared text, so a bad link
  // gives a readable mismatch, not a null dereference.
  std::string NameOf(u64 id) {
    const Zolt::Entity* e = Zolt::World::GetComponent<Zolt::Entity>(world, id);
    return e != nullptr ? e->Name : "?";
  }
  // The children of `parent` by name, e.g. "D C B".
  std::string Names(u64 parent) {
    std::string out;
    // The space goes in before a name once there is text already, so there is none at either end,
    // and an entity without children gives "", the value the link table uses for an empty list.
    for (const u64 c : ChildrenOf(parent)) out += (out.empty() ? "" : " ") + NameOf(c);
    return out;
  }
};

// One step of a link table: an operation, what it returns, and every list afterwards.
struct LinkStep {
  const char* what;
  // The operation gets the id map as an argument because the rows name entities by letter, and a
  // letter is turned into an id when the row runs. It returns what the hierarchy function
  // returned, for comparison with `result`.
  std::function<bool(Zolt::World&, const std::map<char, u64>&)> op;
  bool result;
  const char* a;  // children of A afterwards
  const char* b;  // children of B afterwards
};

// The rows build on one another: each runs on the links the row before it left behind. Adding,
// removing or moving a row therefore changes the lists expected in the rows below it.
TEST_F(HierarchyTest, LinkTableOfAttachDetachAndSwapsKeepsEveryInvariant) {
  std::map<char, u64> e;
  for (const char name : {'A', 'B', 'C', 'D', 'E'}) e[name] = Create(std::string(1, name));
  // The order is parent first, then child, as in SetParent. The inner lambda captures the letters
  // by value because p and c are gone once this maker returns.
  const auto parent = [](char p, char c) {
    return [p, c](Zolt::World& w, const std::map<char, u64>& m) {
      return H::SetParent(w, m.at(p), m.at(c));
    };
  };
  const auto unparent = [](char c) {
    return [c](Zolt::World& w, const std::map<char, u64>& m) { return H::Unparent(w, m.at(c)); };
  };
  const auto up = [](char c) {
    return [c](Zolt::World& w, const std::map<char, u64>& m) { return H::MoveUp(w, m.at(c)); };
  };
  const auto down = [](char c) {
    return [c](Zolt::World& w, const std::map<char, u64>& m) { return H::MoveDown(w, m.at(c)); };
  };
  // An attached child goes to the front, so attaching B, C and D gives "D C B". Moving C up swaps
  // it with D to "C D B", and moving it down swaps them back. A move that has no sibling to swap
  // with returns false and leaves the list as it was.
  const LinkStep steps[] = {
      {"attach B under A", parent('A', 'B'), true, "B", ""},
      {"attach C under A: newest first", parent('A', 'C'), true, "C B", ""},
      {"attach D under A", parent('A', 'D'), true, "D C B", ""},
      {"move up the first child", up('D'), false, "D C B", ""},
      {"move down the last child", down('B'), false, "D C B", ""},
      {"move up the second child: it becomes first", up('C'), true, "C D B", ""},
      {"move down the first child", down('C'), true, "D C B", ""},
      {"move up the last child", up('B'), true, "D B C", ""},
      {"move down a middle child to the end", down('B'), true, "D C B", ""},
      {"move up a top-level entity", up('E'), false, "D C B", ""},
      {"re-parent a middle child: it leaves A's list first", parent('B', 'C'), true, "D B", "C"},
      {"attach E under B", parent('B', 'E'), true, "D B", "E C"},
      {"detach a middle child... of two: the first", unparent('E'), true, "D B", "C"},
      {"detach the only child: B loses Parent", unparent('C'), true, "D B", ""},
      {"detach a top-level entity", unparent('C'), false, "D B", ""},
      {"attach C under A again", parent('A', 'C'), true, "C D B", ""},
      {"detach a middle child: its neighbours link up", unparent('D'), true, "C B", ""},
      {"detach the first child: the second becomes first", unparent('C'), true, "B", ""},
      {"detach the last child", unparent('B'), true, "", ""},
  };
  for (const LinkStep& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.op(*world, e), s.result);
    EXPECT_EQ(Names(e['A']), s.a);
    EXPECT_EQ(Names(e['B']), s.b);
    EXPECT_TRUE(LinksConsistent());
  }
  // Once the last child is detached the link components themselves must be gone, not merely
  // emptied: A has no Parent left, and none of the five entities has Children.
  EXPECT_FALSE(Zolt::World::HasComponent<Parent>(world, e['A']));
  for (const auto& [name, id] : e)
    EXPECT_FALSE(Zolt::World::HasComponent<Children>(world, id)) << name;
}

TEST_F(HierarchyTest, AttachingPublishesTheLinkComponentsEvents) {
  const u64 a = Create("A"), b = Create("B");
  // The recorder captures nothing, so the vector has to be static for the lambda to use it. A
  // static outlives the test, which is why it is cleared before use: a second run in the same
  // process would otherwise start with the old entries.
  static std::vector<std::string> events;
  events.clear();
  // One recorder for the four channels; the context is the text it writes.
  const auto record = [](void* text, auto e) {
    events.push_back(std::string(static_cast<const char*>(text)) + " " + std::to_string(e.entity));
    return false;
  };
  // These are writable arrays because the context is passed as a plain void*, which a string
  // literal does not convert to. The recorder casts it back to text.
  char ac[] = "+Children", ap[] = "+Parent", rc[] = "-Children", rp[] = "-Parent";
  Core::Event::Subscribe<Zolt::ComponentAdded<Children>>(record, ac);
  Core::Event::Subscribe<Zolt::ComponentAdded<Parent>>(record, ap);
  Core::Event::Subscribe<Zolt::ComponentRemoved<Children>>(record, rc);
  Core::Event::Subscribe<Zolt::ComponentRemoved<Parent>>(record, rp);
  H::SetParent(*world, a, b);
  H::Unparent(*world, b);
  // Each removal repeats the function and context of its subscription. It has to happen before the
  // test returns, because the contexts are local arrays and a later event would hand the recorder
  // a dangling pointer.
  Core::Event::Unsubscribe<Zolt::ComponentAdded<Children>>(record, ac);
  Core::Event::Unsubscribe<Zolt::ComponentAdded<Parent>>(record, ap);
  Core::Event::Unsubscribe<Zolt::ComponentRemoved<Children>>(record, rc);
  Core::Event::Unsubscribe<Zolt::ComponentRemoved<Parent>>(record, rp);
  const std::string sa = std::to_string(a), sb = std::to_string(b);
  // Attaching adds the child's component first and the parent's second. Detaching goes the
  // opposite way, with the parent's component removed before the child's.
  EXPECT_EQ(events, (std::vector<std::string>{"+Children " + sb, "+Parent " + sa, "-Parent " + sa,
                                              "-Children " + sb}));
}

TEST_F(HierarchyTest, CyclesAndMissingEntitiesAreRefused) {
  const u64 a = Create("A"), b = Create("B"), c = Create("C");
  ASSERT_TRUE(H::SetParent(*world, a, b));
  ASSERT_TRUE(H::SetParent(*world, b, c));
  EXPECT_FALSE(H::SetParent(*world, a, a));  // its own parent
  EXPECT_FALSE(H::SetParent(*world, c, a));  // under its grandchild
  EXPECT_FALSE(H::SetParent(*world, b, a));  // under its child
  // An id that does not exist is refused on either side, as the child here and as the parent in
  // the next check.
  EXPECT_FALSE(H::SetParent(*world, a, 12345));
  EXPECT_FALSE(H::SetParent(*world, 12345, a));
  EXPECT_EQ(ChildrenOf(a), std::vector<u64>{b});
  EXPECT_EQ(ChildrenOf(b), std::vector<u64>{c});
  // A was the child in several refused calls. Having no Children component shows that a refusal
  // leaves no half-made link behind.
  EXPECT_FALSE(Zolt::World::HasComponent<Children>(world, a));
  EXPECT_TRUE(LinksConsistent());
  EXPECT_TRUE(H::IsAncestor(*world, a, c));
  EXPECT_FALSE(H::IsAncestor(*world, c, a));
  // Moving a node down its own branch the allowed way still works: a sibling of its parent.
  EXPECT_TRUE(H::SetParent(*world, a, c));
  // C was under B and is now B's sibling. As the newest child it comes first.
  EXPECT_EQ(ChildrenOf(a), (std::vector<u64>{c, b}));
  EXPECT_TRUE(LinksConsistent());
}

// Parents of every kind the attach must see through. An uneven parent scale comes with an
// unturned child: the world Scale is ParentScale x LocalScale axis by axis, which is the scale
// the world matrix applies only while the child's axes stay on the parent's.
struct PoseCase {
  const char* name;
  Vec3 parentPosition;
  Quaternion parentRotation;
  Vec3 parentScale;
  Quaternion childRotation;
};

// The rows with a turned parent scale it equally on the three axes, and the row with an uneven
// scale leaves both rotations at their default. New rows should keep to this split, or the
// comparison of world scale no longer holds.
const PoseCase kPoseCases[] = {
    {"translated", {2, 0, 0}, Quaternion(), {1, 1, 1}, Quaternion()},
    {"turned 150 degrees",
     {0, 0, 0},
     AxisAngle(Vec3(1, 2, -1).Normalize(), 150.0f),
     {1, 1, 1},
     AxisAngle({0, 1, 0}, 40.0f)},
    {"turned 170 degrees about x, moved",
     {1, -3, 2},
     AxisAngle({1, 0, 0}, 170.0f),
     {1, 1, 1},
     AxisAngle({0, 0, 1}, -125.0f)},
    {"scaled uniformly and turned",
     {4, 4, 4},
     AxisAngle({0, 0, 1}, 135.0f),
     {2.5f, 2.5f, 2.5f},
     AxisAngle({1, 1, 0}, 60.0f)},
    {"scaled unevenly", {0, 1, 0}, Quaternion(), {2, 0.5f, 4}, Quaternion()},
    {"all at once",
     {-2, 5, 1},
     AxisAngle(Vec3(0, 1, 1).Normalize(), 220.0f),
     {0.5f, 0.5f, 0.5f},
     AxisAngle({1, 0, 0}, 15.0f)},
};

TEST_F(HierarchyTest, AttachAndDetachKeepTheChildsWorldTransform) {
  for (const PoseCase& c : kPoseCases) {
    SCOPED_TRACE(c.name);
    const u64 parent = Create("P"), child = Create("C");
    Transform* p = TransformOf(parent);
    p->SetPosition(c.parentPosition);
    p->SetRotation(c.parentRotation);
    p->SetScale(c.parentScale);
    Transform* t = TransformOf(child);
    t->SetPosition({5, 0, 0});
    t->SetRotation(c.childRotation);
    t->SetScale({1, 2, 3});
    const Mat4x4 before = t->GetWorldMatrix();
    // This is a copy, not a pointer, because SetParent rewrites the component's fields and may
    // move it in memory. The values from before the attach would be lost.
    const Transform worldBefore = *t;

    ASSERT_TRUE(H::SetParent(*world, parent, child));
    t = TransformOf(child);  // the child moved to another archetype
    // The parent gained a Parent component in the same call, so its old pointer can be stale too.
    p = TransformOf(parent);
    EXPECT_TRUE(Near(t->GetWorldMatrix(), before, 1e-3f));
    EXPECT_TRUE(Near(t->Position, worldBefore.Position, 1e-3f));
    EXPECT_TRUE(SameRotation(t->Rotation, worldBefore.Rotation, 1e-3f));
    EXPECT_TRUE(Near(t->ParentMatrix, p->GetWorldMatrix(), 1e-5f));
    EXPECT_TRUE(SameRotation(t->ParentRotation, p->Rotation));
    // The parent's scale and position are kept on the child as they are, so they are compared with
    // ==. The child's own world values went into the parent's space and back, and are allowed a
    // difference of 1e-3.
    EXPECT_EQ(t->ParentScale, p->Scale);
    EXPECT_EQ(t->ParentPosition, p->Position);
    EXPECT_TRUE(SceneTest::WorldFollowsLocal(*t, 1e-3f));
    EXPECT_EQ(t->ChangedThisFrame, 1);
    EXPECT_EQ(t->HierarchyDirty, 1);

    ASSERT_TRUE(H::Unparent(*world, child));
    t = TransformOf(child);
    EXPECT_TRUE(Near(t->GetWorldMatrix(), before, 1e-3f));
    // Detaching resets the stored parent values to identity, unit scale and no turn. With nothing
    // above the child, its local position, rotation and scale must equal the world ones, as the
    // next checks demand.
    EXPECT_EQ(t->ParentMatrix, Mat4x4::Identity());
    EXPECT_EQ(t->ParentScale, Vec3(1, 1, 1));
    EXPECT_EQ(t->ParentRotation, Quaternion());
    EXPECT_EQ(t->LocalPosition, t->Position);
    EXPECT_EQ(t->LocalRotation, t->Rotation);
    EXPECT_EQ(t->LocalScale, t->Scale);
    EXPECT_EQ(TransformOf(parent)->HierarchyDirty, 1);
  }
}

TEST_F(HierarchyTest, AttachUnderAParentAtTwoGivesLocalThree) {
  const u64 parent = Create("P"), child = Create("C");
  TransformOf(parent)->SetPosition({2, 0, 0});
  TransformOf(child)->SetPosition({5, 0, 0});
  ASSERT_TRUE(H::SetParent(*world, parent, child));
  // The parent has neither turn nor scale, so the local x is just the difference, 5 - 2 = 3, while
  // the world x stays 5.
  EXPECT_TRUE(Near(TransformOf(child)->LocalPosition, {3, 0, 0}));
  EXPECT_TRUE(Near(TransformOf(child)->Position, {5, 0, 0}));
}

// A Transform is missing once on the parent's side and once on the child's. The links are made and
// undone all the same, and the child that has a Transform keeps its position, as there is no
// parent pose to convert it by.
TEST_F(HierarchyTest, EntitiesWithoutTransformAreLinkedAlone) {
  const u64 parent = CreateBare("P"), child = Create("C"), bare = CreateBare("B");
  TransformOf(child)->SetPosition({1, 2, 3});
  EXPECT_TRUE(H::SetParent(*world, parent, child));
  EXPECT_TRUE(H::SetParent(*world, child, bare));
  EXPECT_TRUE(Near(TransformOf(child)->Position, {1, 2, 3}));
  EXPECT_TRUE(LinksConsistent());
  EXPECT_TRUE(H::Unparent(*world, bare));
  EXPECT_TRUE(H::Unparent(*world, child));
  EXPECT_TRUE(LinksConsistent());
}

TEST_F(HierarchyTest, WalksVisitChildrenInListOrderAndDescendantsDepthFirst) {
  const u64 a = Create("A"), b = Create("B"), c = Create("C"), d = Create("D"), e = Create("E");
  H::SetParent(*world, a, b);
  H::SetParent(*world, a, c);  // A: C, B
  H::SetParent(*world, c, d);
  H::SetParent(*world, d, e);
  std::vector<std::string> seen;
  H::ForEachChild(*world, a, [&](u64 id) { seen.push_back(NameOf(id)); });
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "B"}));
  seen.clear();
  H::ForEachDescendant(*world, a, [&](u64 id) { seen.push_back(NameOf(id)); });
  // C comes first as the newest child of A. Its whole branch, D and then E, is finished before the
  // walk goes on to C's sibling B.
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "D", "E", "B"}));
  seen.clear();
  // B exists but has no children, and 999 is no entity at all. Both walks must end without a
  // single callback.
  H::ForEachChild(*world, b, [&](u64 id) { seen.push_back(NameOf(id)); });
  H::ForEachDescendant(*world, 999, [&](u64 id) { seen.push_back(NameOf(id)); });
  EXPECT_TRUE(seen.empty());
}

TEST_F(HierarchyTest, ACallbackMayDetachTheChildItIsGiven) {
  const u64 a = Create("A");
  std::vector<u64> kids;
  for (int i = 0; i < 4; ++i) {
    kids.push_back(Create("K" + std::to_string(i)));
    H::SetParent(*world, a, kids.back());
  }
  const u64 grandchild = Create("G");
  H::SetParent(*world, kids[1], grandchild);
  std::vector<std::string> seen;
  H::ForEachChild(*world, a, [&](u64 id) {
    seen.push_back(NameOf(id));
    // Detaching takes away the child's Children component and the Next id in it. The walk passes
    // only if it knows the following sibling before it makes the call.
    H::Unparent(*world, id);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"K3", "K2", "K1", "K0"}));
  EXPECT_FALSE(Zolt::World::HasComponent<Parent>(world, a));
  EXPECT_TRUE(LinksConsistent());

  // Attaching in the order K0 to K3 restores the list K3, K2, K1, K0. K1 still has G below it from
  // before.
  for (const u64 k : kids) H::SetParent(*world, a, k);
  seen.clear();
  H::ForEachDescendant(*world, a, [&](u64 id) {
    seen.push_back(NameOf(id));
    // Just one child is detached halfway through the walk. The siblings after it, and G under K1,
    // must still be visited.
    if (id == kids[2]) H::Unparent(*world, id);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"K3", "K2", "K1", "G", "K0"}));
  EXPECT_TRUE(LinksConsistent());
}

// Links as a file may hold them: hand-written, wrong in each of the ways a walk could trip on.
class BrokenLinksTest : public HierarchyTest {
protected:
  // Writes the ids straight into the component, past SetParent, so nothing checks them or updates
  // the other end. An id of 0 means no link on that side.
  void SetLinks(u64 id, u64 parent, u64 previous, u64 next) {
    if (!Zolt::World::HasComponent<Children>(world, id))
      Zolt::World::AddComponent<Children>(world, id);
    Children* c = LinksOf(id);
    c->Parent = parent;
    c->Previous = previous;
    c->Next = next;
  }
  // Sets the parent's end alone. The child named here gets no link back unless SetLinks is called
  // for it as well.
  void SetFirst(u64 id, u64 first) {
    if (!Zolt::World::HasComponent<Parent>(world, id)) Zolt::World::AddComponent<Parent>(world, id);
    FirstLinkOf(id)->Child = first;
  }
  std::vector<u64> Visit(u64 id, bool descendants) {
    std::vector<u64> seen;
    const auto f = [&](u64 c) { seen.push_back(c); };
    descendants ? H::ForEachDescendant(*world, id, f) : H::ForEachChild(*world, id, f);
    return seen;
  }
};

TEST_F(BrokenLinksTest, WalksEndAtBrokenOrCyclicLinksAndVisitEachEntityOnce) {
  const u64 a = Create("A"), b = Create("B"), c = Create("C"), d = Create("D");
  struct Case {
    const char* what;
    // The lambdas hold the ids by reference, which is fine because they run inside this test while
    // those locals are alive.
    std::function<void()> build;
    std::vector<u64> children;
  };
  const Case cases[] = {
      {"a sibling list that loops back to the first child",
       [&] {
         // The walk goes from B to C, whose next is B again. It must stop there, giving B and C
         // once each.
         SetFirst(a, b);
         SetLinks(b, a, c, c);
         SetLinks(c, a, b, b);
       },
       {b, c}},
      {"a next link to an entity that does not exist",
       [&] {
         SetFirst(a, b);
         SetLinks(b, a, 0, 777);
       },
       {b}},
      {"a first child that does not exist", [&] { SetFirst(a, 778); }, {}},
      {"a next sibling that names another parent",
       [&] {
         SetFirst(a, b);
         SetLinks(b, a, 0, c);
         // C names D as its parent, so it does not belong in A's list although B points to it. The
         // walk ends after B.
         SetLinks(c, d, b, 0);
       },
       {b}},
      {"a next sibling that does not name this one back",
       [&] {
         SetFirst(a, b);
         SetLinks(b, a, 0, c);
         SetLinks(c, a, d, 0);
       },
       {b}},
      {"a child that is its own next",
       [&] {
         SetFirst(a, b);
         SetLinks(b, a, 0, b);
       },
       {b}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Unlike the link table, these rows are independent. Clearing both components on the four
    // entities keeps the links of one row out of the next.
    for (const u64 id : {a, b, c, d}) {
      Zolt::World::RemoveComponent<Parent>(world, id);
      Zolt::World::RemoveComponent<Children>(world, id);
    }
    k.build();
    EXPECT_EQ(Visit(a, false), k.children);
    // The descendant walk must give the same list, because no row gives a visited child any
    // children of its own.
    EXPECT_EQ(Visit(a, true), k.children);
  }
}

TEST_F(BrokenLinksTest, ParentLinksInACircleAreWalkedOnceAndRefuseNewLinks) {
  // A and B name each other as parent and as first child: no root, a cycle upwards and down.
  const u64 a = Create("A"), b = Create("B"), c = Create("C");
  SetFirst(a, b);
  SetLinks(b, a, 0, 0);
  SetFirst(b, a);
  SetLinks(a, b, 0, 0);
  EXPECT_EQ(Visit(a, true), (std::vector<u64>{b}));  // B's child A names B, but A is the start
  // Only a bound is checked: with two entities in the circle, the walk must end after at most two
  // visits.
  EXPECT_LE(Visit(b, true).size(), 2u);
  // Climbing from A leads to B and then to A again, so A counts as its own ancestor. The next
  // check asks for C, which is not in the circle, and passes only if the climb stops by itself.
  EXPECT_TRUE(H::IsAncestor(*world, a, a));
  EXPECT_FALSE(H::IsAncestor(*world, c, a));
  EXPECT_FALSE(H::SetParent(*world, a, b));  // B is A's ancestor
  EXPECT_TRUE(H::SetParent(*world, c, a));   // detaches A from the circle first
  EXPECT_EQ(ChildrenOf(c), std::vector<u64>{a});
}

TEST_F(BrokenLinksTest, DetachAndSwapsLeaveNeighboursThatDoNotLinkBackAlone) {
  const u64 a = Create("A"), b = Create("B"), c = Create("C"), d = Create("D");
  SetFirst(a, b);
  SetLinks(b, a, 0, c);
  SetLinks(c, a, d, 0);  // C names D as previous, not B
  // A swap needs both neighbours to name each other. B points to C but C points to D, so neither B
  // down nor C up may change anything.
  EXPECT_FALSE(H::MoveDown(*world, b));
  EXPECT_FALSE(H::MoveUp(*world, c));
  SetLinks(d, a, 555, 0);  // D names a previous that does not exist
  EXPECT_FALSE(H::MoveUp(*world, d));
  EXPECT_TRUE(H::Unparent(*world, b));
  EXPECT_EQ(LinksOf(c)->Previous.num, d);  // untouched: it never named B
  // B was A's first child. C did not name B as its previous, so it is not made first in B's place,
  // and A is left without a Parent component.
  EXPECT_FALSE(Zolt::World::HasComponent<Parent>(world, a));
  // A child whose parent does not exist can still be detached.
  SetLinks(b, 999, 0, 0);
  EXPECT_TRUE(H::Unparent(*world, b));
  EXPECT_FALSE(Zolt::World::HasComponent<Children>(world, b));
}

// The world's own hierarchy steps, with the scene library's hooks installed.
TEST_F(HierarchyTest, DestroyingAChildDetachesItAndDestroyingAParentTakesItsSubtree) {
  const u64 a = Create("A"), b = Create("B"), c = Create("C"), d = Create("D");
  H::SetParent(*world, a, b);
  H::SetParent(*world, a, c);
  H::SetParent(*world, a, d);  // D C B
  // Set to 0 after the attaches, so that the 1 checked below must come from destroying C.
  TransformOf(a)->HierarchyDirty = 0;
  world->entityManager.DestroyEntityNow(c);
  EXPECT_EQ(ChildrenOf(a), (std::vector<u64>{d, b}));
  EXPECT_EQ(TransformOf(a)->HierarchyDirty, 1);  // detached through Unparent
  EXPECT_TRUE(LinksConsistent());

  const u64 grandchild = Create("G");
  H::SetParent(*world, b, grandchild);
  // This destroy takes effect by the time of the flush, so the checks must come after it. It has
  // to reach B and D as children of A and G one level deeper; C is already gone.
  world->entityManager.DestroyEntity(a);
  world->entityManager.FlushDestroyedEntities();
  for (const u64 id : {a, b, d, grandchild}) EXPECT_FALSE(world->entityManager.EntityExists(id));
  EXPECT_TRUE(AllEntities().empty());
}

TEST_F(HierarchyTest, CloningAChildGivesATopLevelCopyAtItsLocalPose) {
  const u64 parent = Create("P"), child = Create("C"), grandchild = Create("G");
  TransformOf(parent)->SetPosition({10, 0, 0});
  TransformOf(parent)->SetRotation(AxisAngle({0, 1, 0}, 130.0f));
  TransformOf(parent)->SetScale({2, 2, 2});
  TransformOf(child)->SetPosition({12, 1, 0});
  H::SetParent(*world, parent, child);
  H::SetParent(*world, child, grandchild);
  // The local pose is copied before cloning, since creating entities may move the component. The
  // parent is moved, turned and scaled by 2, so the local pose differs clearly from the world one
  // and a copy placed at the wrong one would fail.
  const Transform local = *TransformOf(child);

  const u64 copy = world->entityManager.CloneEntity(child);
  ASSERT_NE(copy, 0u);
  EXPECT_FALSE(Zolt::World::HasComponent<Children>(world, copy));
  EXPECT_EQ(ChildrenOf(parent), std::vector<u64>{child});  // the source's parent is untouched
  // The grandchild is cloned along with the child. Its copy has a new id, so the test checks the
  // number of children rather than a list of ids.
  ASSERT_EQ(ChildrenOf(copy).size(), 1u);
  Transform* t = TransformOf(copy);
  // The copy has no parent, so the stored parent values must not be carried over from the source.
  // With them reset, the source's local position and rotation become the copy's world ones.
  EXPECT_EQ(t->ParentMatrix, Mat4x4::Identity());
  EXPECT_EQ(t->ParentRotation, Quaternion());
  EXPECT_EQ(t->ParentScale, Vec3(1, 1, 1));
  EXPECT_TRUE(Near(t->Position, local.LocalPosition));
  EXPECT_TRUE(SameRotation(t->Rotation, local.LocalRotation));
  // A setter on the copy now works in world space alone.
  t->SetRotation(AxisAngle({1, 0, 0}, 30.0f));
  // Had the parent's 130 degree turn been left on the copy, setting a world turn of 30 degrees
  // would have given a different local rotation.
  EXPECT_TRUE(SameRotation(t->LocalRotation, AxisAngle({1, 0, 0}, 30.0f)));
  EXPECT_TRUE(LinksConsistent());
}

}  // namespace
