// LateUpdate: a frame's pass clears ChangedThisFrame of every enabled Transform and leaves the
// disabled, sub-scene-disabled and prefab-master ones as they were.
#include "scene/LateUpdate.h"

#include <gtest/gtest.h>

#include "ecs/World.h"
#include "support/SceneWorld.h"

namespace {

using Quor::LateUpdate;

class LateUpdateTest : public SceneTest::SceneWorld {};

TEST_F(LateUpdateTest, ClearsTheChangeFlagOfEveryEnabledTransformOnly) {
  const u64 plain = Create("plain"), moved = Create("moved");
  const u64 disabled = Create("disabled"), sceneDisabled = Create("sceneDisabled");
  const u64 master = Create("master"), masterChild = Create("masterChild");
  Zolt::World::AddComponent<Zolt::Disabled>(world, disabled);
  Zolt::World::AddComponent<Zolt::SceneDisabled>(world, sceneDisabled);
  Zolt::World::AddComponent<Zolt::MasterPrefab>(world, master);
  Zolt::World::AddComponent<Zolt::MasterPrefabChild>(world, masterChild);
  TransformOf(moved)->SetPosition({1, 2, 3});
  LateUpdate late(world);
  late.Update();
  EXPECT_EQ(TransformOf(plain)->ChangedThisFrame, 0);
  EXPECT_EQ(TransformOf(moved)->ChangedThisFrame, 0);
  for (const u64 id : {disabled, sceneDisabled, master, masterChild}) {
    EXPECT_EQ(TransformOf(id)->ChangedThisFrame, 1);
  }
  // Nothing else of the transform is touched.
  EXPECT_EQ(TransformOf(moved)->LocalMatrixDirty, 1);
  EXPECT_EQ(TransformOf(moved)->HierarchyDirty, 1);

  // A quiet frame leaves every enabled flag clear; enabling an entity moves it, which sets it.
  late.Update();
  EXPECT_EQ(TransformOf(moved)->ChangedThisFrame, 0);
  TransformOf(disabled)->ChangedThisFrame = 0;
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, disabled);
  EXPECT_EQ(TransformOf(disabled)->ChangedThisFrame, 1);
  late.Update();
  EXPECT_EQ(TransformOf(disabled)->ChangedThisFrame, 0);
}

}  // namespace
