// A world with the engine's own type table for the scene tests, entities with a Transform made
// in one call, and the hierarchy's link invariants checked over the whole world.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Types.h"
#include "ecs/EcsContext.h"
#include "scene/Transform.h"

namespace SceneTest {

// A registered world with the world's hierarchy steps installed.
class SceneWorld : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A new entity named `name` with a Transform (failing the test when refused).
  u64 Create(const std::string& name = "Entity");
  // A new entity without a Transform.
  u64 CreateBare(const std::string& name = "Entity");
  // The entity's Transform (null when it has none).
  Quor::Transform* TransformOf(u64 id);
  // The children of `parent`, following the raw Next links (at most 64).
  std::vector<u64> ChildrenOf(u64 parent);
  // Every link invariant over the whole world: an entity has Children exactly when it is in the
  // list of the entity its parent link names; an entity has Parent exactly when its list is not
  // empty; each list starts with Previous 0, ends with Next 0 and every link is named back; no
  // entity is its own ancestor.
  ::testing::AssertionResult LinksConsistent();
  // Every live entity id.
  std::vector<u64> AllEntities();

  std::unique_ptr<Zolt::EcsContext> context;  // owns the world
  Zolt::World* world = nullptr;               // the world under test
};

}  // namespace SceneTest
