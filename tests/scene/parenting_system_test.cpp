// ParentingSystem: world matrices passed down a three-level tree after a change at the root,
// only the subtree of a changed middle node refreshed, every HierarchyDirty cleared, the roots
// that are not walked, the Disabled tag spreading and clearing (with both instances of the
// groups subscribed), the play-start walk, and hierarchies whose links are broken.
#include "scene/ParentingSystem.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/PlayEvents.h"
#include "scene/Transform.h"
#include "support/PoseChecks.h"
#include "support/SceneWorld.h"

namespace {

namespace H = Quor::Hierarchy;
using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Quor::ParentingSystem;
using Quor::Transform;
using SceneTest::AxisAngle;
using SceneTest::Near;
using SceneTest::SameRotation;

// The local matrix of `t` built from its fields alone.
Mat4x4 LocalOf(const Transform& t) {
  Transform copy;
  copy.SetLocalPosition(t.LocalPosition);
  copy.SetLocalRotation(t.LocalRotation);
  copy.SetLocalScale(t.LocalScale);
  copy.ComputeLocalMatrix();
  return copy.LocalMatrix;
}

class ParentingSystemTest : public SceneTest::SceneWorld {
protected:
  void SetUp() override {
    SceneWorld::SetUp();
    system = std::make_unique<ParentingSystem>(world);
  }
  void TearDown() override {
    if (initialised) system->Shutdown();
    system.reset();
    SceneWorld::TearDown();
  }
  void Init() {
    system->Init();
    initialised = true;
  }
  // Root R with children M (which has children L1 and L2) and S; all placed, walked and clean.
  void BuildTree() {
    r = Create("R");
    m = Create("M");
    s = Create("S");
    l1 = Create("L1");
    l2 = Create("L2");
    TransformOf(m)->SetLocalPosition({1, 0, 0});
    TransformOf(m)->SetLocalRotation(AxisAngle({0, 0, 1}, 30.0f));
    TransformOf(s)->SetLocalPosition({0, 2, 0});
    TransformOf(l1)->SetLocalPosition({0, 0, 3});
    TransformOf(l2)->SetLocalScale({2, 2, 2});
    H::SetParent(*world, r, s);
    H::SetParent(*world, r, m);
    H::SetParent(*world, m, l2);
    H::SetParent(*world, m, l1);
    system->Update();
    for (const u64 id : {r, m, s, l1, l2}) SceneTest::ClearFlags(*TransformOf(id));
  }
  bool AllClean() {
    for (const u64 id : {r, m, s, l1, l2}) {
      if (TransformOf(id)->HierarchyDirty != 0) return false;
    }
    return true;
  }
  // The world matrix of `child` must be its parent's world matrix times its own local part, and
  // its parent copies the parent's world values.
  void ExpectFollows(u64 parent, u64 child) {
    SCOPED_TRACE(NameOf(child));
    Transform& p = *TransformOf(parent);
    Transform& c = *TransformOf(child);
    EXPECT_TRUE(Near(c.ParentMatrix, p.GetWorldMatrix(), 1e-5f));
    EXPECT_TRUE(Near(c.GetWorldMatrix(), p.GetWorldMatrix() * LocalOf(c), 1e-4f));
    EXPECT_TRUE(
        Near(c.Position, Core::Math::TransformPoint(p.GetWorldMatrix(), c.LocalPosition), 1e-4f));
    EXPECT_EQ(c.ParentPosition, p.Position);
    EXPECT_EQ(c.ParentRotation, p.Rotation);
    EXPECT_EQ(c.ParentScale, p.Scale);
    EXPECT_EQ(c.ParentEulerAngles, p.EulerAngles);
  }
  std::string NameOf(u64 id) { return Zolt::World::GetComponent<Zolt::Entity>(world, id)->Name; }

  std::unique_ptr<ParentingSystem> system;
  bool initialised = false;
  u64 r = 0, m = 0, s = 0, l1 = 0, l2 = 0;
};

TEST_F(ParentingSystemTest, ARootChangeReachesEveryLevelOfTheTree) {
  BuildTree();
  Transform* root = TransformOf(r);
  root->SetPosition({5, -2, 1});
  root->SetRotation(AxisAngle(Vec3(1, 1, 0).Normalize(), 160.0f));
  root->SetScale({2, 2, 2});
  system->Update();
  ExpectFollows(r, m);
  ExpectFollows(r, s);
  ExpectFollows(m, l1);
  ExpectFollows(m, l2);
  // The world values the decomposition gives, down to the leaves.
  const Transform& mid = *TransformOf(m);
  const Transform& leaf = *TransformOf(l1);
  const Mat4x4 expected = root->GetWorldMatrix() * LocalOf(mid) * LocalOf(leaf);
  EXPECT_TRUE(Near(TransformOf(l1)->GetWorldMatrix(), expected, 1e-4f));
  EXPECT_TRUE(Near(leaf.Position, {expected.m[3], expected.m[7], expected.m[11]}, 1e-4f));
  EXPECT_TRUE(SameRotation(
      leaf.Rotation,
      Core::Math::QuatMultiply(Core::Math::QuatMultiply(root->Rotation, mid.LocalRotation),
                               leaf.LocalRotation),
      1e-3f));
  EXPECT_TRUE(Near(TransformOf(l2)->Scale, {4, 4, 4}, 1e-3f));
  EXPECT_TRUE(AllClean());
  EXPECT_EQ(root->ParentMatrix, Mat4x4::Identity());  // a root is never given a parent matrix
}

TEST_F(ParentingSystemTest, AMiddleNodeChangeRefreshesOnlyItsSubtree) {
  BuildTree();
  TransformOf(m)->SetLocalPosition({0, 7, 0});
  TransformOf(m)->ChangedThisFrame = 0;  // to see who the walk touches
  system->Update();
  EXPECT_EQ(TransformOf(m)->ChangedThisFrame, 0);  // no new parent matrix for M itself
  EXPECT_EQ(TransformOf(s)->ChangedThisFrame, 0);  // nor for its sibling
  EXPECT_EQ(TransformOf(r)->ChangedThisFrame, 0);
  EXPECT_EQ(TransformOf(l1)->ChangedThisFrame, 1);
  EXPECT_EQ(TransformOf(l2)->ChangedThisFrame, 1);
  ExpectFollows(m, l1);
  ExpectFollows(m, l2);
  EXPECT_TRUE(AllClean());
}

// With many hierarchies and few marked nodes, the marked ones are found from below: a middle
// node and a leaf deep in three of forty trees, one of them under a disabled root.
TEST_F(ParentingSystemTest, ChangesDeepInFewOfManyHierarchiesReachTheirSubtrees) {
  struct Tree {
    u64 root = 0, middle = 0, leaf = 0;
  };
  std::vector<Tree> trees(40);
  for (Tree& t : trees) {
    t.root = Create("root");
    t.middle = Create("middle");
    t.leaf = Create("leaf");
    H::SetParent(*world, t.root, t.middle);
    H::SetParent(*world, t.middle, t.leaf);
  }
  Zolt::World::AddComponent<Zolt::Disabled>(world, trees[9].root);
  system->Update();
  TransformOf(trees[3].middle)->SetLocalPosition({0, 4, 0});
  TransformOf(trees[7].leaf)->SetLocalPosition({0, 0, 2});
  TransformOf(trees[9].middle)->SetLocalPosition({5, 0, 0});
  TransformOf(trees[5].leaf)->ChangedThisFrame = 0;
  system->Update();
  EXPECT_TRUE(Near(TransformOf(trees[3].leaf)->Position, {0, 4, 0}));
  EXPECT_EQ(TransformOf(trees[3].leaf)->HierarchyDirty, 0);
  EXPECT_EQ(TransformOf(trees[3].middle)->HierarchyDirty, 0);
  EXPECT_EQ(TransformOf(trees[7].leaf)->HierarchyDirty, 0);    // a marked leaf is visited too
  EXPECT_EQ(TransformOf(trees[5].leaf)->ChangedThisFrame, 0);  // untouched
  // The disabled hierarchy is not walked: its leaf keeps the old parent matrix.
  EXPECT_TRUE(Near(TransformOf(trees[9].leaf)->Position, {0, 0, 0}));
  EXPECT_EQ(TransformOf(trees[9].middle)->HierarchyDirty, 1);
}

TEST_F(ParentingSystemTest, TheRootOfAnEntityIsFoundUpItsParentLinks) {
  BuildTree();
  EXPECT_EQ(ParentingSystem::RootOf(*world, l1), r);
  EXPECT_EQ(ParentingSystem::RootOf(*world, r), r);
  EXPECT_EQ(ParentingSystem::RootOf(*world, 4242), 0u);
  Zolt::World::GetComponent<Quor::Children>(world, m)->Parent = l1;  // M and L1 in a circle
  EXPECT_EQ(ParentingSystem::RootOf(*world, l1), 0u);
}

TEST_F(ParentingSystemTest, RootsThatAreDisabledOrPrefabMastersAreNotWalked) {
  // Each root's child starts with a stale parent matrix; only walked hierarchies fix it.
  const auto tree = [&](auto addTag, u64* rootOut = nullptr) {
    const u64 root = Create("root"), child = Create("child");
    H::SetParent(*world, root, child);
    addTag(root);
    TransformOf(root)->SetPosition({3, 3, 3});
    if (rootOut != nullptr) *rootOut = root;
    return child;
  };
  const u64 disabled = tree([&](u64 id) { Zolt::World::AddComponent<Zolt::Disabled>(world, id); });
  const u64 sceneDisabled =
      tree([&](u64 id) { Zolt::World::AddComponent<Zolt::SceneDisabled>(world, id); });
  const u64 master =
      tree([&](u64 id) { Zolt::World::AddComponent<Zolt::MasterPrefab>(world, id); });
  u64 plainRoot = 0;
  const u64 plain = tree([](u64) {}, &plainRoot);
  // A disabled middle node under an enabled root is walked like any other.
  const u64 middle = Create("middle"), below = Create("below");
  H::SetParent(*world, plainRoot, middle);
  H::SetParent(*world, middle, below);
  Zolt::World::AddComponent<Zolt::Disabled>(world, middle);
  TransformOf(middle)->SetLocalPosition({0, 0, 9});

  system->Update();
  for (const u64 child : {disabled, sceneDisabled, master}) {
    EXPECT_TRUE(Near(TransformOf(child)->Position, {0, 0, 0})) << "a hierarchy not walked moved";
  }
  EXPECT_TRUE(Near(TransformOf(plain)->Position, {3, 3, 3}));
  EXPECT_TRUE(Near(TransformOf(below)->Position, {3, 3, 12}));
}

TEST_F(ParentingSystemTest, PlayStartWalksEveryHierarchy) {
  BuildTree();
  Init();
  TransformOf(r)->SetPosition({0, 0, 4});
  Core::Event::Publish(PlayInit{});
  ExpectFollows(r, m);
  ExpectFollows(m, l1);
  system->Shutdown();  // unsubscribed: play start no longer walks
  initialised = false;
  TransformOf(r)->SetPosition({0, 0, 8});
  Core::Event::Publish(PlayInit{});
  EXPECT_FALSE(Near(TransformOf(m)->ParentMatrix, TransformOf(r)->GetWorldMatrix()));
}

class DisabledSpreadTest : public ParentingSystemTest {
protected:
  bool IsDisabled(u64 id) { return Zolt::World::HasComponent<Zolt::Disabled>(world, id); }
  // The disabled ones among R, M, S, L1, L2, as their names.
  std::string Disabled() {
    std::string out;
    for (const u64 id : {r, m, s, l1, l2}) {
      if (IsDisabled(id)) out += (out.empty() ? "" : " ") + NameOf(id);
    }
    return out;
  }
};

TEST_F(DisabledSpreadTest, DisablingARootTagsEveryDescendantAndEnablingClearsThem) {
  BuildTree();
  Init();
  ParentingSystem second(world);  // the groups hold two instances; both handle every event
  second.Init();
  Zolt::World::AddComponent<Zolt::Disabled>(world, r);
  EXPECT_EQ(Disabled(), "R M S L1 L2");
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, r);
  EXPECT_EQ(Disabled(), "");
  Zolt::World::AddComponent<Zolt::Disabled>(world, m);  // a middle node: only its subtree
  EXPECT_EQ(Disabled(), "M L1 L2");
  second.Shutdown();
}

TEST_F(DisabledSpreadTest, TheSpreadStopsAtATaggedChildAndTheEnableSpreadPassesThroughIt) {
  BuildTree();
  Init();
  Zolt::World::AddComponent<Zolt::Disabled>(world, l2);  // disabled on its own
  const u64 d = Create("D");                             // a child of M, added after
  H::SetParent(*world, m, d);
  Zolt::World::AddComponent<Zolt::Disabled>(world, m);
  EXPECT_EQ(Disabled(), "M L1 L2");
  EXPECT_TRUE(IsDisabled(d));

  // M already tagged: disabling R tags S and publishes nothing for M, so D stays as it was.
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, d);
  Zolt::World::AddComponent<Zolt::Disabled>(world, r);
  EXPECT_EQ(Disabled(), "R M S L1 L2");
  EXPECT_FALSE(IsDisabled(d));

  // Enabling R reaches everything below through tagged children, L2's own tag included.
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, r);
  EXPECT_EQ(Disabled(), "");
}

TEST_F(ParentingSystemTest, BrokenLinksAndMissingTransformsStopTheWalkThere) {
  const u64 root = Create("root"), a = Create("A"), b = Create("B");
  H::SetParent(*world, root, a);
  H::SetParent(*world, root, b);  // root: B, A
  // A's next link leads back to the first child, closing the list into a circle.
  Zolt::World::GetComponent<Quor::Children>(world, a)->Next = b;
  const u64 other = Create("other"), bare = CreateBare("bare"), under = Create("under"),
            sibling = Create("sibling");
  H::SetParent(*world, other, sibling);
  H::SetParent(*world, other, bare);  // other: bare, sibling
  H::SetParent(*world, bare, under);  // below an entity without Transform
  TransformOf(root)->SetPosition({1, 1, 1});
  TransformOf(other)->SetPosition({2, 2, 2});
  TransformOf(under)->ChangedThisFrame = 0;
  system->Update();  // ends: no entity is visited twice
  EXPECT_TRUE(Near(TransformOf(a)->Position, {1, 1, 1}));
  EXPECT_TRUE(Near(TransformOf(b)->Position, {1, 1, 1}));
  EXPECT_EQ(TransformOf(under)->ChangedThisFrame, 0);  // skipped with its Transform-less parent
  EXPECT_TRUE(Near(TransformOf(sibling)->Position, {2, 2, 2}));  // the list goes on past it
  EXPECT_EQ(TransformOf(root)->HierarchyDirty, 0);
  EXPECT_EQ(TransformOf(other)->HierarchyDirty, 0);
}

}  // namespace
