// The parenting walk and the late update as parallel passes: hierarchies whose roots lie in four
// archetypes are walked by the workers and this thread at once, and every child ends with its
// own parent's world matrix (each Transform is written by one job only).
#include <vector>

#include <gtest/gtest.h>

#include "core/Scheduler.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/LateUpdate.h"
#include "scene/ParentingSystem.h"
#include "support/PoseChecks.h"
#include "support/SceneWorld.h"

namespace {

namespace H = Quor::Hierarchy;
using Core::Math::Vec3;

// Starts the process scheduler's workers once; the test's thread is its main thread.
void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

class ParallelParentingTest : public SceneTest::SceneWorld {
protected:
  void SetUp() override {
    StartWorkersOnce();
    SceneWorld::SetUp();
  }
};

TEST_F(ParallelParentingTest, EveryChildGetsItsOwnParentsMatrixInAParallelWalk) {
  struct Tree {
    u64 root = 0;
    std::vector<std::pair<u64, u64>> links;  // (parent, child)
  };
  std::vector<Tree> trees;
  for (int i = 0; i < 200; ++i) {
    Tree tree;
    tree.root = Create("root");
    // Four archetypes of roots: plain, selected, static, both.
    if (i % 2 == 1) Zolt::World::AddComponent<Tag_Selected>(world, tree.root);
    if (i % 4 >= 2) Zolt::World::AddComponent<Zolt::Static>(world, tree.root);
    std::vector<u64> level{tree.root};
    for (int depth = 0; depth < 3; ++depth) {
      std::vector<u64> below;
      for (const u64 p : level) {
        for (int k = 0; k < 2; ++k) {
          const u64 c = Create("node");
          TransformOf(c)->SetLocalPosition({1.0f + k, 0.5f * depth, 0});
          H::SetParent(*world, p, c);
          tree.links.emplace_back(p, c);
          below.push_back(c);
        }
      }
      level = below;
    }
    trees.push_back(tree);
  }
  Quor::ParentingSystem parenting(world);
  Quor::LateUpdate late(world);
  for (int frame = 0; frame < 3; ++frame) {
    for (std::size_t i = 0; i < trees.size(); ++i) {
      Quor::Transform* t = TransformOf(trees[i].root);
      t->SetPosition({static_cast<float>(i), static_cast<float>(frame), 0});
      t->SetRotation(SceneTest::AxisAngle({0, 1, 0}, 37.0f * frame + static_cast<float>(i)));
    }
    parenting.Update();
    late.Update();
    for (const Tree& tree : trees) {
      for (const auto& [p, c] : tree.links) {
        ASSERT_TRUE(
            SceneTest::Near(TransformOf(c)->ParentMatrix, TransformOf(p)->GetWorldMatrix(), 1e-4f));
        ASSERT_EQ(TransformOf(c)->HierarchyDirty, 0);
        ASSERT_EQ(TransformOf(c)->ChangedThisFrame, 0);
      }
    }
  }
}

}  // namespace
