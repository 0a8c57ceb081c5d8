// The dynamic AABB tree: a randomized walk of inserts, updates and removes that checks the tree's
// shape after every step and its ray casts against a brute-force scan of the fat boxes; the keep
// rule; removal; the slab test's axis-parallel and inside cases; ties; refused rays and boxes;
// the local boxes of each mesh kind with the custom model's load; Clear; the draw levels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ResourceTypeTable.h"
#include "resources/Model.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"
#include "scene/DATManager.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Quor::AABB;
using Quor::DATManager;
using Quor::DATNode;

// Compares the tree with slower answers worked out independently. BruteNearest scans every leaf
// for the smallest distance, PlainWalk goes through the nodes left first to settle which leaf wins
// a tie, and TreeIsSound checks links, heights, boxes and ids; the randomized test runs them on
// one changing tree, and the smaller tests pin single rules with numbers worked by hand. Most
// tests meet their ids first through MeetIds, so that id i belongs to GUID 1000 + i and a result
// of 0 can only mean a miss. A real distance is never negative, which leaves -1 free to mean no
// hit.
constexpr f32 kNoHit = -1.0f;

// The slab test written out from its rules: the distance of the hit, kNoHit for a miss.
f32 BruteSlab(const Vec3& o, const Vec3& d, const Vec3& mn, const Vec3& mx) {
  // Starts with the whole line; each axis then cuts the interval [tmin, tmax] down to the part
  // inside its slab.
  f32 tmin = -3.4028235e38f;
  f32 tmax = 3.4028235e38f;
  for (int a = 0; a < 3; ++a) {
    if (d[a] != 0.0f) {
      f32 t1 = (mn[a] - o[a]) / d[a];
      f32 t2 = (mx[a] - o[a]) / d[a];
      // Going in the negative direction the ray enters through the max side, so t1 is made the
      // entry again.
      if (d[a] < 0.0f) std::swap(t1, t2);
      tmin = std::max(tmin, t1);
      tmax = std::min(tmax, t2);
      // The ray leaves one slab before it enters another, so it is never inside all three.
      if (tmin > tmax) return kNoHit;
    } else if (o[a] < mn[a] || o[a] > mx[a]) {
      // A parallel ray never enters or leaves this slab, so only its origin counts, and no
      // division by 0 takes place. An origin exactly on a face is still inside.
      return kNoHit;
    }
  }
  if (tmin >= 0.0f) return tmin;
  // The entry lies behind the origin. If the exit does not, the ray starts inside the box and the
  // distance is 0; otherwise the whole box is behind it.
  return tmax >= 0.0f ? 0.0f : kNoHit;
}

// The nearest fat box on the ray over every leaf, as a scan would find it.
f32 BruteNearest(const DATManager& tree, const Vec3& o, Vec3 d) {
  // d is a copy, so the caller's ray stays as it was; with unit length, t is a distance in world
  // units.
  d.Normalize();
  f32 best = kNoHit;
  for (const auto& [id, leaf] : tree.leaves) {
    const f32 t = BruteSlab(o, d, leaf.centre - leaf.halfExtents, leaf.centre + leaf.halfExtents);
    // A negative best means nothing has been found yet, so the first hit is taken whatever its
    // distance.
    if (t >= 0.0f && (best < 0.0f || t < best)) best = t;
  }
  return best;
}

// The tree's answer by its plain rule: walk every subtree whose box the ray meets, left before
// right, and keep the first hit of the smallest distance.
u64 PlainWalk(const DATManager& tree, const Vec3& o, Vec3 d) {
  d.Normalize();
  f32 best = 3.4028235e38f;
  u32 bestId = 0;
  bool found = false;
  std::vector<const DATNode*> stack;
  if (tree.root != nullptr) stack.push_back(tree.root);
  while (!stack.empty()) {
    const DATNode* n = stack.back();
    stack.pop_back();
    const f32 t = BruteSlab(o, d, n->centre - n->halfExtents, n->centre + n->halfExtents);
    // Only missed boxes are skipped. Subtrees farther away than the best hit are still walked,
    // which keeps the visiting order plain.
    if (t < 0.0f) continue;
    if (n->IsLeaf()) {
      // Strictly less: a later leaf at the same distance does not replace the one found first.
      if (t < best) {
        best = t;
        bestId = n->id;
        found = true;
      }
      continue;
    }
    // The stack returns the last node pushed, so right goes in first for left to be visited first.
    stack.push_back(n->right);
    stack.push_back(n->left);
  }
  // The flag is needed because 0 is a valid id and cannot stand for "none".
  return found ? tree.InternalToGUID(bestId) : 0;
}

// The distance of the fat box of `guid` along the ray.
f32 DistanceTo(const DATManager& tree, u64 guid, const Vec3& o, Vec3 d) {
  d.Normalize();
  // Looks in the map directly, because GUIDToInternal would give an unknown GUID a new id.
  const auto id = tree.idsByGuid.find(Core::GUID(guid));
  if (id == tree.idsByGuid.end()) return kNoHit;
  const DATNode* leaf = tree.FindLeaf(id->second);
  if (leaf == nullptr) return kNoHit;
  return BruteSlab(o, d, leaf->centre - leaf->halfExtents, leaf->centre + leaf->halfExtents);
}

// Whether `outer` holds `inner`, up to rounding of the centre / half-extent form.
bool Holds(const DATNode& outer, const DATNode& inner) {
  for (int a = 0; a < 3; ++a) {
    // The slack grows with the numbers compared: a centre of 50 and a half extent of 3 allow 1e-5
    // * 54 = 0.00054.
    const f32 slack = 1e-5f * (1.0f + std::abs(outer.centre[a]) + outer.halfExtents[a]);
    if (outer.centre[a] + outer.halfExtents[a] + slack < inner.centre[a] + inner.halfExtents[a]) return false;
    if (outer.centre[a] - outer.halfExtents[a] - slack > inner.centre[a] - inner.halfExtents[a]) return false;
  }
  return true;
}

// Every rule of the tree's shape: internal nodes have two children naming them as parent, hold
// both children's boxes, have height 1 + the taller child's with children within one of each
// other; the leaves reached are exactly the map's, each under its own id.
::testing::AssertionResult TreeIsSound(const DATManager& tree, const std::set<u32>& live) {
  if (tree.root == nullptr) {
    if (!tree.leaves.empty() || !live.empty()) return ::testing::AssertionFailure() << "no root but leaves remain";
    return ::testing::AssertionSuccess();
  }
  if (tree.root->parent != nullptr) return ::testing::AssertionFailure() << "the root has a parent";
  std::set<u32> reached;
  std::vector<const DATNode*> stack{tree.root};
  while (!stack.empty()) {
    const DATNode* n = stack.back();
    stack.pop_back();
    if (n->left == nullptr || n->right == nullptr) {
      // Reached when at least one child is null, so unequal pointers mean exactly one child. Equal
      // ones mean a leaf.
      if (n->left != n->right) return ::testing::AssertionFailure() << "a node with one child";
      if (n->height != 0) return ::testing::AssertionFailure() << "a leaf of height " << n->height;
      // Compares addresses: the map must lead to this very node, not to another one with the same
      // id.
      if (tree.FindLeaf(n->id) != n) return ::testing::AssertionFailure() << "leaf " << n->id << " not the map's";
      if (!reached.insert(n->id).second) return ::testing::AssertionFailure() << "leaf " << n->id << " twice";
      continue;
    }
    if (n->left->parent != n || n->right->parent != n) return ::testing::AssertionFailure() << "parent link broken";
    if (n->height != 1 + std::max(n->left->height, n->right->height))
      return ::testing::AssertionFailure() << "height " << n->height << " is not 1 + the taller child's";
    // The heights become signed first, so that a taller right child gives a negative difference
    // and not a huge one.
    if (std::abs(static_cast<int>(n->left->height) - static_cast<int>(n->right->height)) > 1)
      return ::testing::AssertionFailure() << "children of heights " << n->left->height << " and " << n->right->height;
    if (!Holds(*n, *n->left) || !Holds(*n, *n->right)) return ::testing::AssertionFailure() << "a child sticks out";
    stack.push_back(n->left);
    stack.push_back(n->right);
  }
  // A live id whose leaf cannot be reached from the root and a removed id that still can both show
  // up here.
  if (reached != live) return ::testing::AssertionFailure() << "the leaves reached are not the live ids";
  if (tree.leaves.size() != live.size()) return ::testing::AssertionFailure() << "the map holds other leaves";
  return ::testing::AssertionSuccess();
}

AABB Box(f32 x, f32 y, f32 z, f32 h = 0.5f) { return AABB{{x, y, z}, {h, h, h}}; }

// A tree whose ids 0 .. n-1 belong to GUIDs 1000 + id.
void MeetIds(DATManager& tree, u32 n) {
  // A failed ASSERT leaves only this helper, not the test that called it.
  for (u32 i = 0; i < n; ++i) ASSERT_EQ(tree.GUIDToInternal(1000 + i), i);
}

TEST(DATManagerShape, RandomInsertsUpdatesAndRemovesKeepTheTreeSoundAndItsRaysEqualAScan) {
  // The fixed seed makes every run take the same walk, so the step number in a failure message can
  // be reached again.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<f32> pos(-50.0f, 50.0f);
  std::uniform_real_distribution<f32> size(0.05f, 3.0f);
  std::uniform_real_distribution<f32> nudge(-0.3f, 0.3f);
  // Only 300 ids over 6000 steps, so the same id is inserted, moved and removed many times.
  std::uniform_int_distribution<u32> pick(0, 299);
  std::uniform_int_distribution<int> op(0, 9);

  DATManager tree;
  MeetIds(tree, 300);
  std::set<u32> live;
  std::map<u32, AABB> boxes;
  for (int step = 0; step < 6000; ++step) {
    const u32 id = pick(rng);
    const int kind = op(rng);
    if (live.count(id) == 0) {
      if (kind < 7) {
        const AABB b{{pos(rng), pos(rng), pos(rng)}, {size(rng), size(rng), size(rng)}};
        tree.Insert(id, b);
        live.insert(id);
        boxes[id] = b;
      } else {
        tree.Remove(id);  // ignored: no leaf
      }
    } else if (kind < 6) {
      AABB b = boxes[id];
      // Kinds 0 to 2 shift the box by up to 0.3 on each axis, which a large box's fat margin may
      // absorb; kinds 3 to 5 shift it by up to 50 * 0.1 = 5.
      b.centre += kind < 3 ? Vec3{nudge(rng), nudge(rng), nudge(rng)} : Vec3{pos(rng), pos(rng), pos(rng)} * 0.1f;
      // Halving the box takes its size ratio below the limit for keeping the leaf, so re-entry
      // because of shrinking is covered too.
      if (kind == 5) b.halfExtents = b.halfExtents * 0.5f;
      tree.Update(id, b);
      // Keeps the box as given, not the fat one, so the next move starts from what a caller would
      // pass.
      boxes[id] = b;
    } else {
      tree.Remove(id);
      live.erase(id);
    }
    // Stops at the first broken step; later ones would only repeat the damage.
    ASSERT_TRUE(TreeIsSound(tree, live)) << "after step " << step;

    if (step % 40 == 0) {
      std::vector<std::pair<Vec3, Vec3>> rays;
      for (int r = 0; r < 6; ++r) rays.push_back({{pos(rng), pos(rng), pos(rng)}, {pos(rng), pos(rng), pos(rng)}});
      // Axis-parallel rays, and a ray from inside a live box.
      rays.push_back({{pos(rng), pos(rng), -80.0f}, {0.0f, 0.0f, 1.0f}});
      rays.push_back({{-80.0f, pos(rng), pos(rng)}, {1.0f, 0.0f, 0.0f}});
      rays.push_back({{pos(rng), 80.0f, pos(rng)}, {0.0f, -1.0f, 0.0f}});
      if (!live.empty()) rays.push_back({boxes[*live.begin()].centre, {pos(rng), pos(rng), pos(rng)}});
      for (const auto& [o, d] : rays) {
        const f32 expected = BruteNearest(tree, o, d);
        f32 distance = kNoHit;
        const u64 hit = tree.RayCastDistance(o, d, distance);
        if (expected < 0.0f) {
          EXPECT_EQ(hit, 0u) << "step " << step;
          continue;
        }
        ASSERT_NE(hit, 0u) << "step " << step;
        // The expected leaf comes from a walk of the same tree, since which of several equal hits
        // wins depends on the tree's shape.
        EXPECT_EQ(hit, PlainWalk(tree, o, d)) << "step " << step;
        // Exact equality relies on the tree doing the same float operations on the same boxes as
        // BruteSlab. A reordered slab formula could fail here by rounding alone.
        EXPECT_EQ(distance, expected) << "step " << step;
        EXPECT_EQ(DistanceTo(tree, hit, o, d), expected) << "the hit is not a nearest box, step " << step;
      }
    }
  }
  // The ids stay dense and are never given out again.
  EXPECT_EQ(tree.guidsById.size(), 300u);
}

TEST(DATManagerShape, BoxesInAStraightLineStayBalanced) {
  DATManager tree;
  MeetIds(tree, 256);
  std::set<u32> live;
  for (u32 i = 0; i < 256; ++i) {
    // Sorted positions are the worst order for a tree without balancing: each box would go below
    // the last, giving a height of 255.
    tree.Insert(i, Box(static_cast<f32>(i) * 2.0f, 0.0f, 0.0f));
    live.insert(i);
  }
  ASSERT_TRUE(TreeIsSound(tree, live));
  EXPECT_LE(tree.root->height, 9);  // a perfectly balanced tree of 256 leaves has height 8
}

TEST(DATManagerShape, FirstInsertIsTheRootAndTheSecondMakesOneInternalNode) {
  DATManager tree;
  MeetIds(tree, 2);
  tree.Insert(0, Box(0, 0, 0));
  ASSERT_EQ(tree.root, tree.FindLeaf(0));
  EXPECT_EQ(tree.root->halfExtents, Vec3(0.55f, 0.55f, 0.55f)) << "fat by 10 %";
  f32 distance = kNoHit;
  EXPECT_EQ(tree.RayCastDistance({0, 0, 0}, {0, 1, 0}, distance), 1000u);
  EXPECT_EQ(distance, 0.0f) << "from inside the fat box";

  tree.Insert(1, Box(4, 0, 0));
  ASSERT_FALSE(tree.root->IsLeaf());
  EXPECT_EQ(tree.root->height, 1);
  EXPECT_EQ(tree.root->left, tree.FindLeaf(0)) << "the sibling stays left";
  EXPECT_EQ(tree.root->right, tree.FindLeaf(1)) << "the new leaf goes right";
  EXPECT_FLOAT_EQ(tree.root->centre.x, 2.0f);  // the union of [-0.55, 0.55] and [3.45, 4.55]
  EXPECT_FLOAT_EQ(tree.root->halfExtents.x, 2.55f);
}

TEST(DATManagerShape, RemovingPromotesTheSiblingAndTheLastLeafEmptiesTheTree) {
  DATManager tree;
  MeetIds(tree, 2);
  tree.Insert(0, Box(0, 0, 0));
  tree.Insert(1, Box(4, 0, 0));
  tree.Remove(0);
  // The internal node goes away with the removed leaf, and the sibling takes its place as the
  // root.
  EXPECT_EQ(tree.root, tree.FindLeaf(1));
  EXPECT_EQ(tree.root->parent, nullptr);
  tree.Remove(7);  // no leaf: ignored
  tree.Remove(1);
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_TRUE(tree.leaves.empty());
  // An empty tree answers a ray with 0.
  EXPECT_EQ(tree.RayCast({0, 0, -5}, {0, 0, 1}), 0u);
}

// A box passed to Update for a leaf entered as the unit box, and whether that leaf should stay as
// it is.
struct KeepCase {
  const char* what;
  AABB moved;
  bool keeps;
};

TEST(DATManagerShape, UpdateKeepsTheLeafWithinItsMarginAndReentersItOtherwise) {
  // Entered as the unit box at the origin: fat half extents 0.55, |H|^2 = 0.9075.
  const KeepCase cases[] = {
      {"unchanged", Box(0, 0, 0), true},
      {"moved within the margin", Box(0.04f, -0.04f, 0.04f), true},
      {"moved out of the fat box", Box(0.2f, 0, 0), false},
      {"touching the fat box's side", AABB{{0.05f, 0, 0}, {0.5f, 0.5f, 0.5f}}, true},
      {"shrunk to a ratio of 0.83", Box(0, 0, 0, 0.502f), true},
      {"shrunk below a ratio of 0.8", Box(0, 0, 0, 0.49f), false},
      {"grown past the margin", Box(0, 0, 0, 0.6f), false},
  };
  for (const KeepCase& c : cases) {
    DATManager tree;
    MeetIds(tree, 2);
    tree.Insert(0, Box(0, 0, 0));
    // A second leaf far away means that leaf 0 is not the root, so re-entering it also has to
    // repair the tree around a sibling.
    tree.Insert(1, Box(10, 0, 0));
    const DATNode* before = tree.FindLeaf(0);
    // A copy, because Update may change the leaf that before points to.
    const Vec3 fat = before->halfExtents;
    tree.Update(0, c.moved);
    const DATNode* after = tree.FindLeaf(0);
    ASSERT_NE(after, nullptr) << c.what;
    if (c.keeps) {
      // A kept leaf does not follow the move at all: it stays centred where it was entered.
      EXPECT_EQ(after->centre, Vec3(0, 0, 0)) << c.what;
      EXPECT_EQ(after->halfExtents, fat) << c.what;
    } else {
      EXPECT_EQ(after->centre, c.moved.centre) << c.what;
      // The new fat box is made from the new box, not from the old fat one: 0.6 becomes 0.66.
      EXPECT_EQ(after->halfExtents, c.moved.halfExtents * 1.1f) << c.what;
    }
  }
}

// 10 % of nothing is nothing, so the fat box has no size and the ratio is 0 / 0. Comparisons with
// NaN are false, and the leaf is expected to stay the same node.
TEST(DATManagerShape, AZeroSizedLeafKeepsItsPlaceWhenTheRatioIsNotANumber) {
  DATManager tree;
  MeetIds(tree, 1);
  tree.Insert(0, AABB{{1, 2, 3}, {0, 0, 0}});
  const DATNode* leaf = tree.FindLeaf(0);
  tree.Update(0, AABB{{1, 2, 3}, {0, 0, 0}});
  EXPECT_EQ(tree.FindLeaf(0), leaf);
  EXPECT_EQ(tree.FindLeaf(0)->centre, Vec3(1, 2, 3));
}

TEST(DATManagerRays, AnAxisParallelRayMissesABoxWhoseSlabItIsOutside) {
  DATManager tree;
  MeetIds(tree, 1);
  tree.Insert(0, Box(0, 0, 0));
  // Along +z with x inside the slab, y outside it: a miss whatever the z slab says.
  EXPECT_EQ(tree.RayCast({0.0f, 0.6f, -5.0f}, {0, 0, 1}), 0u);
  // The box reaches y = 0.5, but its fat form reaches 0.55.
  EXPECT_EQ(tree.RayCast({0.0f, 0.54f, -5.0f}, {0, 0, 1}), 1000u) << "within the fat margin";
  EXPECT_EQ(tree.RayCast({0.0f, 0.0f, 5.0f}, {0, 0, 1}), 0u) << "pointing away";
  f32 distance = 0.0f;
  // The direction has length 2. The near side is 5 - 0.55 = 4.45 away; without normalising, the
  // result would be half of that.
  EXPECT_EQ(tree.RayCastDistance({0.0f, 0.0f, -5.0f}, {0, 0, 2}, distance), 1000u);
  EXPECT_FLOAT_EQ(distance, 4.45f) << "along the normalised direction";
}

TEST(DATManagerRays, OfTwoBoxesAtTheSameDistanceTheLeftOneWins) {
  DATManager tree;
  MeetIds(tree, 2);
  tree.Insert(0, Box(0, 0, 5));
  tree.Insert(1, Box(0, 0, 5));  // the same box: the first one stays left
  ASSERT_EQ(tree.root->left, tree.FindLeaf(0));
  EXPECT_EQ(tree.RayCast({0, 0, 0}, {0, 0, 1}), 1000u);
}

TEST(DATManagerRays, ATieIsWonOnTheLeftEvenWhenTheRightSubtreeIsEnteredFirst) {
  DATManager tree;
  MeetIds(tree, 3);
  tree.Insert(0, Box(0, 0, 5));   // A
  tree.Insert(1, Box(0, 0, 5));   // B, A's sibling on the right
  tree.Insert(2, Box(3, 0, -5));  // C joins B (a tie of growth goes right): the right box reaches z -5.55
  ASSERT_EQ(tree.root->left, tree.FindLeaf(0));
  ASSERT_FALSE(tree.root->right->IsLeaf());
  // The ray enters the right box at -5.55, after 14.45, but meets both A and B only at 4.45, after
  // 24.45. A search that goes to the nearer box first finds B before A and must still let A win
  // the tie. C lies at x = 3, off the ray.
  EXPECT_EQ(tree.RayCast({0, 0, -20}, {0, 0, 1}), 1000u);
}

TEST(DATManagerRays, AmongManyBoxesAtTheSameDistanceTheFirstInTheLeftFirstWalkWins) {
  // Stacks of equal boxes on a grid: rays along the axes meet many at one distance.
  DATManager tree;
  MeetIds(tree, 200);
  // The 200 boxes fall on 5 x 4 = 20 places, ten equal ones on each.
  for (u32 i = 0; i < 200; ++i) tree.Insert(i, Box(static_cast<f32>(i % 5), static_cast<f32>((i / 5) % 4), 0));
  ASSERT_GE(tree.root->height, 6);
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 4; ++y) {
      const Vec3 o{static_cast<f32>(x), static_cast<f32>(y), -10.0f};
      const u64 hit = tree.RayCast(o, {0, 0, 1});
      // A fat box reaches 0.55 from its centre and the next column starts at 0.45, so this ray
      // meets only its own ten boxes, all at 10 - 0.55 = 9.45.
      EXPECT_EQ(hit, PlainWalk(tree, o, {0, 0, 1})) << x << ", " << y;
      EXPECT_NE(hit, 0u);
    }
  }
  // At y = 1.2 only the row at y = 1 is met, as the next one starts at 1.45. The ten boxes at x =
  // 0 tie for the first hit.
  EXPECT_EQ(tree.RayCast({-10, 1.2f, 0}, {1, 0, 0}), PlainWalk(tree, {-10, 1.2f, 0}, {1, 0, 0}));
  EXPECT_EQ(tree.RayCast({2, 0, 0}, {0, 1, 1}), PlainWalk(tree, {2, 0, 0}, {0, 1, 1})) << "from inside: all at 0";
}

TEST(DATManagerRays, RayCastWithinCountsAHitExactlyAtTheMaximum) {
  DATManager tree;
  MeetIds(tree, 1);
  tree.Insert(0, AABB{{0, 0, 5.55f}, {0.5f, 0.5f, 0.5f}});  // fat near side at z = 5
  EXPECT_EQ(tree.RayCastWithin({0, 0, 0}, {0, 0, 1}, 5.0f), 1000u);
  EXPECT_EQ(tree.RayCastWithin({0, 0, 0}, {0, 0, 1}, 4.99f), 0u);
  // However large the maximum is, a miss must not be taken for a very distant hit.
  EXPECT_EQ(tree.RayCastWithin({0, 3, 0}, {0, 0, 1}, 3.4e38f), 0u) << "nothing on the ray";
}

TEST(DATManagerRays, ZeroOrNonFiniteRaysAndBoxesAreRefused) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  DATManager tree;
  MeetIds(tree, 3);
  tree.Insert(0, Box(0, 0, 0));
  // A direction of length 0 cannot be normalised; dividing by its length would give NaN.
  EXPECT_EQ(tree.RayCast({0, 0, -5}, {0, 0, 0}), 0u);
  EXPECT_EQ(tree.RayCast({0, 0, -5}, {nan, 0, 1}), 0u);
  EXPECT_EQ(tree.RayCast({0, 0, -5}, {0, inf, 1}), 0u);
  EXPECT_EQ(tree.RayCast({nan, 0, -5}, {0, 0, 1}), 0u);
  EXPECT_EQ(tree.RayCastWithin({0, 0, -5}, {0, 0, 0}, 100.0f), 0u);

  tree.Insert(1, AABB{{nan, 0, 0}, {1, 1, 1}});
  EXPECT_EQ(tree.FindLeaf(1), nullptr) << "a NaN box is not entered";
  tree.Insert(2, AABB{{0, 0, 0}, {inf, 1, 1}});
  EXPECT_EQ(tree.FindLeaf(2), nullptr);
  // Keeping the old leaf would leave the entity findable at a place it no longer has, so it is
  // taken out.
  tree.Update(0, AABB{{0, nan, 0}, {1, 1, 1}});
  EXPECT_EQ(tree.FindLeaf(0), nullptr) << "a box that became NaN leaves the tree";
  EXPECT_TRUE(TreeIsSound(tree, {}));
  // A transform with a NaN entry gives a box that is not finite.
  Mat4x4 m = Mat4x4::Identity();
  m.m[3] = nan;
  EXPECT_FALSE(AABB::Transform(Box(0, 0, 0), m).IsFinite());
}

// The first GUID met gets 0 and the next gets 1, and asking again changes nothing. Id 2 has not
// been given out, so its GUID is 0.
TEST(DATManagerIds, IdsAreDenseInTheOrderMetAndAnUnknownIdGivesZero) {
  DATManager tree;
  EXPECT_EQ(tree.GUIDToInternal(77), 0u);
  EXPECT_EQ(tree.GUIDToInternal(5), 1u);
  EXPECT_EQ(tree.GUIDToInternal(77), 0u);
  EXPECT_EQ(tree.InternalToGUID(1), 5u);
  EXPECT_EQ(tree.InternalToGUID(2), 0u);
}

TEST(DATManagerBoxes, TransformSpansTheTurnedCorners) {
  Mat4x4 m = Mat4x4::Identity();
  // A quarter turn about z, then a shift by (10, 0, 0).
  m(0, 0) = 0;
  m(0, 1) = -1;
  m(1, 0) = 1;
  m(1, 1) = 0;
  m(0, 3) = 10;
  // The box spans x from -1 to 3 and y from -1 to 1. The turn makes the new x = 10 - y, from 9 to
  // 11, and the new y = x, from -1 to 3. That gives centre (10, 1) and half extents 1 and 2.
  const AABB out = AABB::Transform(AABB{{1, 0, 0}, {2, 1, 0.5f}}, m);
  EXPECT_FLOAT_EQ(out.centre.x, 10.0f);
  EXPECT_FLOAT_EQ(out.centre.y, 1.0f);
  EXPECT_FLOAT_EQ(out.halfExtents.x, 1.0f);
  EXPECT_FLOAT_EQ(out.halfExtents.y, 2.0f);
  EXPECT_FLOAT_EQ(out.halfExtents.z, 0.5f);
  // The second box spans x from 2 to 4 and is larger in y and z, so each side of the union comes
  // from whichever box reaches farther. No margin is added here.
  const AABB u = AABB::Union(Box(0, 0, 0), Box(3, 0, 0, 1));
  EXPECT_EQ(u.Min(), Vec3(-0.5f, -1, -1));
  EXPECT_EQ(u.Max(), Vec3(4, 1, 1));
}

// The local boxes with a resource manager holding models.
class DATManagerModels : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterResourceReflection();
    RegisterResourceTypes(manager);
    // Handles find their models through the active manager, so it is set before a test uses one.
    ResourceManager::SetActive(&manager);
  }
  // The manager is a member of the fixture and dies with it, so the global pointer must not
  // outlive the test.
  void TearDown() override { ResourceManager::SetActive(nullptr); }

  // Enters a model straight into the manager's two tables, by GUID and by path, without a file and
  // without loading it.
  std::shared_ptr<Model> AddModel(u64 guid) {
    auto model = std::make_shared<Model>();
    model->guid = guid;
    model->path = "Assets/m" + std::to_string(guid) + ".model";
    manager.resources[guid] = model;
    manager.guidsByPath[model->path] = guid;
    return model;
  }
  // Stands in for a real load: it sets the two corners and the loaded flag that the tree's box
  // depends on. Corners (2, 4, 6) and (0, -4, 2) give centre (1, 0, 4) and half extents (1, 4, 2).
  static void LoadModel(Model& model) {
    model.data = ModelData();
    const f32 mx[3] = {2, 4, 6};
    const f32 mn[3] = {0, -4, 2};
    std::copy(mx, mx + 3, model.data.maxCorner);
    std::copy(mn, mn + 3, model.data.minCorner);
    model.loaded = true;
  }
  static ResourceHandle HandleOf(u64 guid) {
    ResourceHandle handle(".model");
    handle.SetGUID(guid);
    return handle;
  }

  ResourceManager manager;
};

TEST_F(DATManagerModels, EachMeshKindHasItsLocalBox) {
  DATManager tree;
  const ResourceHandle none = HandleOf(0);
  struct Case {
    i32 mesh;
    Vec3 half;
  };
  // Kind 1 is flat, with a half depth of 0.01; the others fill the unit box. Kind 7 takes its box
  // from a model, and with GUID 0 there is none to wait for, so its unit box counts as settled.
  const Case cases[] = {{0, {0.5f, 0.5f, 0.5f}}, {1, {0.5f, 0.5f, 0.01f}}, {2, {0.5f, 0.5f, 0.5f}},
                        {3, {0.5f, 0.5f, 0.5f}}, {6, {0.5f, 0.5f, 0.5f}},  {7, {0.5f, 0.5f, 0.5f}}};
  for (const Case& c : cases) {
    bool settled = false;
    const AABB box = tree.ComputeLocalBox(c.mesh, &none, &settled);
    EXPECT_EQ(box.centre, Vec3(0, 0, 0)) << c.mesh;
    EXPECT_EQ(box.halfExtents, c.half) << c.mesh;
    EXPECT_TRUE(settled) << c.mesh;
  }
  EXPECT_TRUE(tree.modelBoxes.empty()) << "an unregistered model's unit box is not kept";
}

TEST_F(DATManagerModels, AModelIsBoxedFromItsBoundsOnlyOnceLoadedAndTheStandInIsNotKept) {
  const std::shared_ptr<Model> model = AddModel(42);
  ResourceHandle handle = HandleOf(42);
  ASSERT_EQ(handle.Get<Model>(), model);

  DATManager tree;
  // Starts as true, so the check below shows that the call really wrote false.
  bool settled = true;
  AABB box = tree.ComputeLocalBox(7, &handle, &settled);
  EXPECT_FALSE(settled);
  EXPECT_EQ(box.halfExtents, Vec3(0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(tree.modelBoxes.empty());

  // The entity is filed with the stand-in and marked for another try.
  Quor::EntityMesh mesh;
  mesh.mesh = 7;
  mesh.model = &handle;
  tree.UpdateEntity(900, &mesh);
  EXPECT_TRUE(tree.IsProvisional(900));

  LoadModel(*model);
  box = tree.ComputeLocalBox(7, &handle, &settled);
  EXPECT_TRUE(settled);
  EXPECT_EQ(box.centre, Vec3(1, 0, 4));
  EXPECT_EQ(box.halfExtents, Vec3(1, 4, 2));
  ASSERT_EQ(tree.modelBoxes.count(Core::GUID(42)), 1u);

  tree.UpdateEntity(900, &mesh);
  EXPECT_FALSE(tree.IsProvisional(900));
  const DATNode* leaf = tree.FindLeaf(tree.GUIDToInternal(900));
  ASSERT_NE(leaf, nullptr);
  // The model's half extent of 4 with the 10 % margin.
  EXPECT_FLOAT_EQ(leaf->halfExtents.y, 4.4f) << "re-entered with the model's own bounds";

  // Cached: a model unloaded later keeps its box until Clear.
  model->loaded = false;
  EXPECT_EQ(tree.ComputeLocalBox(7, &handle).halfExtents, Vec3(1, 4, 2));
}

TEST_F(DATManagerModels, ClearEmptiesEverythingAndLeavesTheModelsLoaded) {
  const std::shared_ptr<Model> model = AddModel(43);
  LoadModel(*model);
  ResourceHandle handle = HandleOf(43);
  DATManager tree;
  Quor::EntityMesh mesh;
  mesh.mesh = 7;
  mesh.model = &handle;
  tree.UpdateEntity(1, &mesh);
  tree.UpdateEntity(2, &mesh);
  // Without a filled cache the check after Clear would prove nothing.
  ASSERT_FALSE(tree.modelBoxes.empty());
  tree.Clear();
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_TRUE(tree.leaves.empty());
  EXPECT_TRUE(tree.modelBoxes.empty());
  EXPECT_TRUE(tree.guidsById.empty());
  EXPECT_TRUE(tree.idsByGuid.empty());
  EXPECT_TRUE(model->loaded) << "Clear unloads no model";
  // GUID 2 was met second and had id 1, so 0 shows that the numbering really began afresh.
  EXPECT_EQ(tree.GUIDToInternal(2), 0u) << "ids start again";
}

TEST(DATManagerEntities, NoMeshTakesTheEntityOutAndAMeshFilesItsWorldBox) {
  DATManager tree;
  Quor::EntityMesh mesh;
  mesh.mesh = 1;  // a plane
  // Element (0, 3) is the x part of the translation, so the plane's box is centred at x = 3.
  mesh.world(0, 3) = 3.0f;
  tree.UpdateEntity(50, &mesh);
  const DATNode* leaf = tree.FindLeaf(tree.GUIDToInternal(50));
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->centre, Vec3(3, 0, 0));
  // The plane's half depth of 0.01 with the 10 % margin.
  EXPECT_FLOAT_EQ(leaf->halfExtents.z, 0.011f);
  tree.UpdateEntity(50, nullptr);
  // The GUID keeps its id after leaving the tree; only the leaf is gone.
  EXPECT_EQ(tree.FindLeaf(tree.GUIDToInternal(50)), nullptr);
}

TEST(DATManagerDraw, EachLevelShowsItsNodes) {
  DATManager tree;
  MeetIds(tree, 4);
  for (u32 i = 0; i < 4; ++i) tree.Insert(i, Box(static_cast<f32>(i) * 3.0f, 0, 0));
  ASSERT_EQ(tree.root->height, 2);
  struct Case {
    i32 level;
    int boxes;
  };
  // Four leaves at height 2 make 1 + 2 + 4 = 7 nodes. Level -2 draws the leaves, -1 every node,
  // and 0 and up the nodes at that depth; 3 lies below the leaves and -3 has no meaning, so both
  // draw nothing.
  for (const Case c : {Case{-2, 4}, Case{-1, 7}, Case{0, 1}, Case{1, 2}, Case{2, 4}, Case{3, 0}, Case{-3, 0}}) {
    int boxes = 0;
    tree.Draw(tree.root, 0, c.level, [&](const Vec3& mx, const Vec3& mn, const Color4& colour) {
      // The callback receives the max corner first, then the min corner; swapping the two
      // parameters would fail here.
      EXPECT_TRUE(mx.x >= mn.x && mx.y >= mn.y && mx.z >= mn.z);
      EXPECT_EQ(colour.r, 1.0f);
      ++boxes;
    });
    EXPECT_EQ(boxes, c.boxes) << "level " << c.level;
  }
  // The leaves come left before right.
  std::vector<f32> xs;
  // The callback gets no node, so each leaf's centre is recovered from its corners.
  tree.Draw(tree.root, 0, -2, [&](const Vec3& mx, const Vec3& mn, const Color4&) { xs.push_back((mx.x + mn.x) / 2); });
  std::vector<f32> walk;
  std::vector<const DATNode*> stack{tree.root};
  while (!stack.empty()) {
    const DATNode* n = stack.back();
    stack.pop_back();
    if (n->IsLeaf()) {
      walk.push_back(n->centre.x);
    } else {
      // Right is pushed first so that left comes off the stack first, the order Draw is compared
      // with.
      stack.push_back(n->right);
      stack.push_back(n->left);
    }
  }
  EXPECT_EQ(xs, walk);
}

}  // namespace
