// The debug-draw system on a world with the engine's type table, counting what reaches the line
// batcher: the editor hidden draws only Lines; the grid; selected-only with nothing selected,
// with a disabled descendant, and with the box display; the toggles and the DrawBV levels they
// publish; the full-scene gizmos (camera frustum from the real projection, lights, splines); the
// hooks for colliders and waypoints; script lines; and the waypoint graph's bounds check.
#include "graphics/DebugDrawSystem.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "graphics/DebugShapes.h"
#include "graphics/RendererState.h"
#include "scene/Hierarchy.h"
#include "support/RenderWorld.h"

namespace {

using Core::Math::Vec3;
using Quor::DebugDrawSystem;
using Quor::Transform;

// 202 grid lines and 3 segments for the axis markers.
constexpr u32 kGridSegments = 202 + 3;

// Each test sets the system's switches, runs Frame and counts segments in the global line batcher,
// which keeps a game set and an editor set. Boxes are not drawn here: the system asks for them by
// publishing DrawBV, and the fixture records those requests in `drawBV`.
class DebugDrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    scene.editorShown = true;
    Core::Event::Subscribe<DrawBV>(&RecordDrawBV, this);
    system.Init();
  }
  void TearDown() override {
    // Shut down before the recorder is unsubscribed, the reverse of SetUp.
    system.Shutdown();
    Core::Event::Unsubscribe<DrawBV>(&RecordDrawBV, this);
  }
  static bool RecordDrawBV(void* context, DrawBV event) {
    static_cast<DebugDrawTest*>(context)->drawBV.push_back(event);
    return false;
  }
  // One frame: the buffers emptied, then the system's update.
  void Frame() {
    // The batcher is global and accumulates, so without the reset the segments of earlier frames
    // would add to the counts. The recorded requests are emptied for the same reason.
    Vantor::lineBatcher.ResetFrame();
    drawBV.clear();
    system.Update();
  }
  // The switches at the editor's first values, with the box display as given.
  void EditorDefaults(bool boxes) {
    system.drawDebug = true;
    system.drawGrid = true;
    system.drawSelectedOnly = true;
    system.drawBV = boxes;
    system.drawColliders = true;
    system.drawGizmo = true;
  }
  // Set 1 holds the editor's lines and set 0 the game's.
  u32 Editor() const { return Vantor::lineBatcher.SegmentCount(1); }
  u32 Game() const { return Vantor::lineBatcher.SegmentCount(0); }

  VantorTest::RenderWorld scene;
  // Built from `scene.link`, so it has to be declared after `scene`.
  DebugDrawSystem system{scene.link};
  std::vector<DrawBV> drawBV;
};

TEST_F(DebugDrawTest, WithTheEditorHiddenOnlyLinesAreDrawn) {
  scene.Create<Transform, Quor::Line>();
  scene.Create<Transform, Quor::Light>();
  scene.editorShown = false;
  Frame();
  // The one segment is the Line entity's; the light leaves nothing in either set.
  EXPECT_EQ(Game(), 1u);
  EXPECT_EQ(Editor(), 0u);
  EXPECT_TRUE(drawBV.empty());
  EXPECT_EQ(Vantor::lineBatcher.target, 0) << "the game set stays the target";

  scene.editorShown = true;
  system.drawDebug = false;
  Frame();
  EXPECT_EQ(Game(), 1u);
  EXPECT_EQ(Editor(), 0u) << "the master switch off";
}

TEST_F(DebugDrawTest, SelectedOnlyWithNothingSelectedDrawsTheGridAndTheLines) {
  EditorDefaults(true);
  scene.Create<Transform, Quor::Light>();
  scene.Create<Transform, Quor::Line>();
  Frame();
  EXPECT_EQ(Editor(), kGridSegments);
  EXPECT_EQ(Game(), 1u);
  // The box display is on, but in selected-only mode a box is requested per selected entity, and
  // there is none.
  EXPECT_TRUE(drawBV.empty());
  EXPECT_EQ(Vantor::lineBatcher.target, 1) << "the editor set stays the target after the overlays";
  const Vantor::LineBuffer& grid = Vantor::lineBatcher.editorLines.at(2);
  EXPECT_EQ(grid.vertices[0].position, Vec3(-25, 0, -25));
  EXPECT_EQ(grid.vertices[1].position, Vec3(25, 0, -25));
  EXPECT_EQ(grid.vertices[0].colour.a, 0.25f);
  // Two vertices make a segment, so 202 grid lines fill vertices 0 to 403 and the marker starts at
  // 404.
  EXPECT_EQ(grid.vertices[404].position, Vec3(0, 0.01f, 0)) << "the red axis marker after 202 lines";
  // The marker is 0.2 long and sits 0.01 above the grid's plane.
  EXPECT_EQ(grid.vertices[405].position, Vec3(0.2f, 0.01f, 0));

  system.drawGrid = false;
  Frame();
  EXPECT_EQ(Editor(), 0u);
}

TEST_F(DebugDrawTest, TheSelectionReachesDescendantsDisabledOnesIncludedAndTheBoxEndsAnEntity) {
  EditorDefaults(false);
  system.drawGrid = false;
  // Only the parent carries the tag. It has no gizmo of its own, so the segments counted below all
  // come from the child.
  const u64 parent = scene.Create<Transform, Tag_Selected>();
  const u64 child = scene.Create<Transform, Quor::Light>();
  // The parent is passed first, then the child.
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*scene.world, parent, child));
  scene.Get<Quor::Light>(child)->SetType(Vantor::LightType::DIRECTIONAL);
  ASSERT_TRUE(scene.Add<Zolt::Disabled>(child));
  const u64 unselected = scene.Create<Transform, Quor::Light>();
  (void)unselected;
  Frame();
  EXPECT_EQ(Editor(), 30u) << "the disabled child's light gizmo (a plane with its arrow), and nothing else";

  // With the boxes on, each selected entity gets its box (DrawBV -3) and no gizmo.
  system.drawBV = true;
  Frame();
  EXPECT_EQ(Editor(), 0u);
  ASSERT_EQ(drawBV.size(), 2u);
  for (const DrawBV& e : drawBV) {
    EXPECT_EQ(e.level, -3);
    // Either order is accepted; what counts is one request for the parent or child each time, and
    // two in all.
    EXPECT_TRUE(e.entity == parent || e.entity == child);
  }
}

TEST_F(DebugDrawTest, TheSelectionAndBoxTogglesPublishTheTreesLevel) {
  struct Step {
    bool isSelectedOnly;  // which toggle
    bool value;
    i32 level;
  };
  // Both switches start off, and each step builds on the state the previous one left, so the order
  // of the table matters.
  system.drawSelectedOnly = false;
  system.drawBV = false;
  // The level is -2 only while boxes are on and selected-only is off, otherwise -4. As
  // (selected-only, boxes), the states after each step are (off, on), (on, on), (on, on), (off,
  // on), (off, off) and (on, off).
  const Step steps[] = {{false, true, -2}, {true, true, -4}, {false, true, -4}, {true, false, -2},
                        {false, false, -4}, {true, true, -4}};
  for (const Step& s : steps) {
    drawBV.clear();
    if (s.isSelectedOnly) {
      Core::Event::Publish(ToggleDebugDraw_DrawSelectedOnly{s.value});
      EXPECT_EQ(system.drawSelectedOnly, s.value);
    } else {
      Core::Event::Publish(ToggleDebugDraw_DrawBV{s.value});
      EXPECT_EQ(system.drawBV, s.value);
    }
    ASSERT_EQ(drawBV.size(), 1u);
    EXPECT_EQ(drawBV[0].level, s.level);
    // Entity 0 makes this a level for the whole tree, not a request for one box.
    EXPECT_EQ(drawBV[0].entity, 0u);
  }
  Core::Event::Publish(ToggleDebugDraw_DrawDebug{false});
  Core::Event::Publish(ToggleDebugDraw_DrawGrid{false});
  Core::Event::Publish(ToggleDebugDraw_DrawColliders{true});
  Core::Event::Publish(ToggleDebugDraw_DrawGizmo{true});
  Core::Event::Publish(ToggleDebugDraw_DrawBroadPhase{true});
  EXPECT_FALSE(system.drawDebug);
  EXPECT_FALSE(system.drawGrid);
  EXPECT_TRUE(system.drawColliders);
  EXPECT_TRUE(system.drawGizmo);
  EXPECT_TRUE(system.drawBroadPhase);
}

TEST_F(DebugDrawTest, TheFullSceneDrawsEveryGizmoAndAsksForAllBoxesEveryFrame) {
  EditorDefaults(true);
  system.drawSelectedOnly = false;
  system.drawGrid = false;
  const u64 camera = scene.Create<Transform, Quor::Camera>();
  scene.Create<Transform, Quor::Light>();  // a point light: a sphere of 0.2, no silhouette without a camera
  const u64 spot = scene.Create<Transform, Quor::Light>();
  scene.Get<Quor::Light>(spot)->SetType(Vantor::LightType::SPOT);
  const u64 ambient = scene.Create<Transform, Quor::Light>();
  scene.Get<Quor::Light>(ambient)->SetType(Vantor::LightType::AMBIENT);
  scene.Create<Quor::CatmullRomSpline3D>();
  Frame();
  // In order: 12 for the camera's frustum, 63 for the point light's sphere, 25 for the spot light
  // and 20 for the spline. The ambient light has no term of its own.
  EXPECT_EQ(Editor(), 12u + 63u + 25u + 20u);
  // Without selected-only there is a single request covering the whole tree, however many entities
  // exist.
  ASSERT_EQ(drawBV.size(), 1u);
  EXPECT_EQ(drawBV[0].level, -2);
  (void)camera;

  // This switch covers the frustum and the spline as well as the lights, while the box request
  // does not depend on it.
  system.drawGizmo = false;
  Frame();
  EXPECT_EQ(Editor(), 0u);
  EXPECT_EQ(drawBV.size(), 1u) << "again every frame";
}

TEST_F(DebugDrawTest, TheFrustumMatchesTheCamerasProjection) {
  Quor::DebugShapes::DrawCameraFrustum(Core::Math::Mat4x4::Identity(), 1600, 900, 30.0f, 0.1f, 100.0f);
  const Vantor::LineBuffer& box = Vantor::lineBatcher.gameLines.at(2);
  // Twelve edges of two vertices each.
  ASSERT_EQ(box.count, 24u);
  // The tangent is taken of the full 30 degrees, not of half, so the field of view acts as the
  // angle from the axis to the top edge. At depth 100 the half height is about 57.7, and the half
  // width 16/9 of that, about 102.6.
  const f32 slope = std::tan(30.0f * 3.1415927f / 180.0f);
  // c0 - c1 first: the far rectangle's top edge.
  EXPECT_NEAR(box.vertices[0].position.y, 100.0f * slope, 1e-3f);
  EXPECT_NEAR(box.vertices[0].position.x, 100.0f * slope * 16.0f / 9.0f, 1e-3f);
  EXPECT_EQ(box.vertices[0].position.z, -100.0f);
  // c4 - c5: the near rectangle's.
  EXPECT_NEAR(box.vertices[8].position.y, 0.1f * slope, 1e-6f);
  EXPECT_NEAR(box.vertices[8].position.x, 0.1f * slope * 16.0f / 9.0f, 1e-6f);
  EXPECT_FLOAT_EQ(box.vertices[8].position.z, -0.1f);
  EXPECT_EQ(box.vertices[0].colour.g, 1.0f) << "green";

  // A camera that gives no finite frustum draws nothing.
  Vantor::lineBatcher.ResetFrame();
  // A size of 0 by 0 gives no aspect ratio, and the huge tangent near 90 degrees times 1e38 passes
  // the float limit of about 3.4e38. The shape must be dropped as a whole, since the count has to
  // stay 0.
  Quor::DebugShapes::DrawCameraFrustum(Core::Math::Mat4x4::Identity(), 0, 0, 90.0f, 0.1f, 1e38f);
  EXPECT_EQ(Vantor::lineBatcher.SegmentCount(0), 0u);
}

TEST_F(DebugDrawTest, CollidersAndWaypointsComeFromTheHooks) {
  int drawnOne = 0;
  int drawnAll = 0;
  Quor::DebugDrawHooks hooks;
  // Returning true reports that the entity had a collider to draw, which suppresses its gizmo.
  hooks.drawCollider = [&](Zolt::World&, u64) {
    ++drawnOne;
    return true;
  };
  hooks.drawAllColliders = [&](Zolt::World&) { ++drawnAll; };
  // A second system beside the fixture's. It is updated directly and never initialised, and its
  // switches are set one by one because EditorDefaults only reaches `system`.
  DebugDrawSystem hooked{scene.link, hooks};
  hooked.drawDebug = true;
  hooked.drawGrid = false;
  hooked.drawBV = false;
  hooked.drawColliders = true;
  hooked.drawGizmo = true;
  hooked.drawSelectedOnly = true;
  scene.Create<Transform, Quor::Light, Tag_Selected>();
  hooked.Update();
  // Selected-only mode asks the hook once per selected entity; the full scene instead makes one
  // call to drawAllColliders.
  EXPECT_EQ(drawnOne, 1);
  EXPECT_EQ(Editor(), 0u) << "an entity with a collider gets no gizmo";
  hooked.drawSelectedOnly = false;
  hooked.Update();
  EXPECT_EQ(drawnAll, 1);
}

TEST_F(DebugDrawTest, AScriptLineIsDrawnInBlueIntoTheCurrentSetWhileTheDisplayIsOn) {
  // No frame runs in this test, so the target is chosen by hand. The line is added while the event
  // is handled, without waiting for an Update.
  Vantor::lineBatcher.target = 1;
  Core::Event::Publish(DrawLineEvent{{0, 0, 0}, {1, 1, 1}});
  ASSERT_EQ(Editor(), 1u);
  EXPECT_EQ(Vantor::lineBatcher.editorLines.at(2).vertices[0].colour.b, 1.0f);
  system.drawDebug = false;
  Core::Event::Publish(DrawLineEvent{{0, 0, 0}, {1, 1, 1}});
  EXPECT_EQ(Editor(), 1u);
  Core::Event::Publish(DrawAABBEvent{});
  Core::Event::Publish(DrawSphereEvent{});
  // Both sets are summed, so a box or sphere drawn into either one would show.
  EXPECT_EQ(Editor() + Game(), 1u);
}

TEST_F(DebugDrawTest, AWaypointEdgeNamingAMissingPointIsSkipped) {
  const std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  // The first two fields are indices into the three points, so 0 to 2 are valid. The edges with 3
  // (one past the end), -1 and 99999 are dropped, and the good edge after them is still drawn.
  const std::vector<Quor::DebugShapes::WaypointEdge> edges = {{0, 1, 1}, {1, 3, 1}, {-1, 0, 1}, {2, 99999, 1}, {1, 2, 1}};
  Quor::DebugShapes::DrawWaypointGraph(points, edges, 42);
  // 254 in all. Point 1 belongs to both good edges and gets a sphere for each, so shared points
  // are not merged.
  EXPECT_EQ(Game(), 2u * (63u + 63u + 1u)) << "two good edges: two spheres and a segment each";
}

TEST_F(DebugDrawTest, SplinesHaveTwentySegmentsOrNineteenWhenSelected) {
  Quor::CatmullRomSpline3D spline;
  Quor::DebugShapes::DrawSpline(spline, false);
  EXPECT_EQ(Game(), 20u);
  const Vantor::LineBuffer& curve = Vantor::lineBatcher.gameLines.at(2);
  EXPECT_NEAR(curve.vertices[0].position.x, 5.0f, 1e-4f);
  // 20 segments fill 40 vertices, so index 39 is the end of the curve: it runs from x 5 to x 10.
  EXPECT_NEAR(curve.vertices[39].position.x, 10.0f, 1e-3f);
  Vantor::lineBatcher.ResetFrame();
  Quor::DebugShapes::DrawSpline(spline, true);
  EXPECT_EQ(Game(), 19u);
}

}  // namespace
