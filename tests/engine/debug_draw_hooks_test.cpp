// The engine's debug-display hooks on a world with the engine's type table, counting what reaches
// the line batcher: one collider per shape kind (a body of kind None is drawn as nothing, which
// still keeps its gizmo away), the whole scene's colliders without the disabled ones, the
// waypoint graphs, and the hooks the engine hands the debug-draw system.
#include "engine/DebugDrawHooks.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/nav/AIWaypoints.h"
#include "ecs/Tags.h"
#include "graphics/DebugShapes.h"
#include "graphics/RendererState.h"
#include "physics/Rigidbody.h"
#include "tests/graphics/support/RenderWorld.h"

namespace {

using Core::Math::Vec3;
using Quor::ColliderShape;
using Quor::Rigidbody;
using Quor::Transform;

constexpr u32 kSphere = 63;  // three great circles of 21 segments (no view camera: no silhouette)

class DebugDrawHooksTest : public ::testing::Test {
protected:
  void SetUp() override { Vantor::lineBatcher.ResetFrame(); }
  void TearDown() override { Vantor::lineBatcher.ResetFrame(); }
  u64 Body(ColliderShape shape, const Vec3& position) {
    const u64 id = scene.Create<Transform, Rigidbody>();
    scene.Get<Transform>(id)->SetPosition(position);
    Rigidbody* body = scene.Get<Rigidbody>(id);
    body->ColliderType = shape;
    body->Center = {0.0f, 1.0f, 0.0f};
    body->Size = {0.5f, 0.5f, 0.5f};
    return id;
  }
  u32 Drawn() const { return Vantor::lineBatcher.SegmentCount(0); }

  VantorTest::RenderWorld scene;
};

TEST_F(DebugDrawHooksTest, AnEntitysColliderIsDrawnByItsShapeKind) {
  struct Case {
    ColliderShape shape;
    u32 segments;
  };
  const Case cases[] = {{ColliderShape::None, 0},
                        {ColliderShape::Sphere, kSphere},
                        {ColliderShape::Box, 12},
                        {ColliderShape::Capsule, 2 * kSphere + 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    Vantor::lineBatcher.ResetFrame();
    const u64 id = Body(c.shape, {10.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Quor::DrawRigidbodyCollider(*scene.world, id)) << "a body counts as drawn, whatever its shape";
    EXPECT_EQ(Drawn(), c.segments);
  }

  // The box follows the entity: its corners lie around position + centre.
  Vantor::lineBatcher.ResetFrame();
  Quor::DrawRigidbodyCollider(*scene.world, Body(ColliderShape::Box, {10.0f, 0.0f, 0.0f}));
  const Vantor::LineBuffer& box = Vantor::lineBatcher.gameLines.at(2);
  ASSERT_EQ(box.count, 24u);
  for (u32 i = 0; i < box.count; ++i) {
    const auto& vertex = box.vertices[i];
    EXPECT_NEAR(std::abs(vertex.position.x - 10.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(std::abs(vertex.position.y - 1.0f), 0.5f, 1e-5f);
  }

  const u64 plain = scene.Create<Transform>();
  EXPECT_FALSE(Quor::DrawRigidbodyCollider(*scene.world, plain)) << "no Rigidbody: its gizmo is considered";
  EXPECT_FALSE(Quor::DrawEntityWaypoints(*scene.world, plain));
}

TEST_F(DebugDrawHooksTest, TheWholeSceneDrawsEveryEnabledColliderAndWaypointGraph) {
  Body(ColliderShape::Box, {});
  Body(ColliderShape::Sphere, {});
  scene.Add<Zolt::Disabled>(Body(ColliderShape::Box, {}));
  Quor::DrawAllRigidbodyColliders(*scene.world);
  EXPECT_EQ(Drawn(), 12u + kSphere);

  Vantor::lineBatcher.ResetFrame();
  const u64 graph = scene.Create<Quor::AIWaypoints>();
  Quor::AIWaypoints* waypoints = scene.Get<Quor::AIWaypoints>(graph);
  waypoints->graph.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  ASSERT_TRUE(waypoints->graph.AddEdge(0, 1));
  ASSERT_TRUE(waypoints->graph.AddEdge(1, 2));
  waypoints->graph.edges.push_back({1, 7, 0});  // a bad index is skipped, not read
  EXPECT_TRUE(Quor::DrawEntityWaypoints(*scene.world, graph));
  EXPECT_EQ(Drawn(), 2u * (2 * kSphere + 1));
  Vantor::lineBatcher.ResetFrame();
  Quor::DrawAllWaypoints(*scene.world);
  EXPECT_EQ(Drawn(), 2u * (2 * kSphere + 1));
}

TEST_F(DebugDrawHooksTest, TheEngineHandsTheDebugDisplayAllFourHooks) {
  const Quor::DebugDrawHooks hooks = Quor::EngineDebugDrawHooks();
  EXPECT_TRUE(hooks.drawCollider && hooks.drawAllColliders && hooks.drawWaypoints && hooks.drawAllWaypoints);

  // Through the display itself: a selected body draws its collider in the editor set.
  Quor::DebugDrawSystem system{scene.link, hooks};
  scene.editorShown = true;
  system.drawGrid = false;
  system.drawBV = false;
  system.drawColliders = true;
  system.drawSelectedOnly = true;
  scene.Add<Tag_Selected>(Body(ColliderShape::Box, {}));
  system.Update();
  EXPECT_EQ(Vantor::lineBatcher.SegmentCount(1), 12u);
}

}  // namespace
