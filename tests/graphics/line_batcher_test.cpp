// The debug line batcher, staged on the CPU: the colour cycle and its restart at Draw, the sets
// and widths, the per-buffer cap, the end-of-frame destroy rule, the shapes' segments (box order,
// sphere with and without its silhouette, plane, circle, wire box and cone, colliders); and on
// the EGL context: a red line drawn in the forward pass shows in the game view, the editor set
// does not, and the renderer's shutdown deletes the buffers.
#include "graphics/LineBatcher.h"

#include <cmath>

#include <gtest/gtest.h>

#include "graphics/DebugShapes.h"
#include "graphics/Frame.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "graphics/ShaderLibrary.h"
#include "support/FrameTest.h"
#include "support/RenderWorld.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Vantor::LineBatcher;
using Vantor::LineBuffer;
using Vantor::LineVertex;

const Mat4x4 kIdentity = Mat4x4::Identity();
// Given this value, AddLine takes the next colours of the cycle instead of storing it. An alpha of
// -1 cannot be confused with a colour meant for drawing.
const Color4 kCycle{0.0f, 0.0f, 0.0f, -1.0f};
const Color4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Exact comparison is intended: the expected colours come from the same CycleColour function or
// are stored unchanged, so no rounding comes between them.
bool SameColour(const Color4& a, const Color4& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool AllFinite(const LineBuffer& buffer) {
  // count is in vertices, two for each segment, and marks how much of the storage belongs to the
  // current frame.
  for (u32 i = 0; i < buffer.count; ++i) {
    const LineVertex& v = buffer.vertices[i];
    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z)) return false;
  }
  return true;
}

class LineBatcherStaging : public ::testing::Test {
protected:
  void SetUp() override { VantorTest::RenderWorld::ResetRenderer(true); }
  void TearDown() override { VantorTest::RenderWorld::ResetRenderer(false); }

  // Each test gets a batcher of its own. The DrawWire and DrawCollider helpers write to the global
  // Vantor::lineBatcher instead, so the tests that use them look there.
  LineBatcher batcher;
};

TEST_F(LineBatcherStaging, TheColourCycleRunsThroughConsecutiveSegmentsAndRestartsAfterDraw) {
  for (int i = 0; i < 3; ++i) batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kCycle);
  const LineBuffer& buffer = batcher.gameLines.at(0);
  ASSERT_EQ(buffer.count, 6u);
  // Segment k starts in colour k and ends in colour k + 1, and the index moves by one per segment.
  // Three segments run 0-1, 1-2, 2-3, so neighbours in a chain share the colour at their joint.
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_TRUE(SameColour(buffer.vertices[2 * k].colour, LineBatcher::CycleColour(k))) << k;
    EXPECT_TRUE(SameColour(buffer.vertices[2 * k + 1].colour, LineBatcher::CycleColour(k + 1))) << k;
  }
  EXPECT_TRUE(SameColour(LineBatcher::CycleColour(3), Color4{0.0f, 0.4f, 0.8f, 1.0f}));
  // The cycle has come round again after 12 steps, so an index that keeps growing within a frame
  // still gives a valid colour.
  EXPECT_TRUE(SameColour(LineBatcher::CycleColour(12), LineBatcher::CycleColour(0)));
  // A colour of its own does not move the cycle.
  batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kWhite);
  EXPECT_EQ(batcher.colourIndex, 3u);

  // Draw without a program (a library with nothing built) draws nothing and restarts the cycle.
  Vantor::ShaderLibrary empty;
  batcher.shaders = &empty;
  batcher.Draw(2);
  EXPECT_EQ(batcher.colourIndex, 0u);
  // Draw restarted the colours but the staged vertices are still there. ResetFrame empties the
  // buffer so that the next line lands in vertex 0, where the check looks.
  batcher.ResetFrame();
  batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kCycle);
  EXPECT_TRUE(SameColour(batcher.gameLines.at(0).vertices[0].colour, LineBatcher::CycleColour(0)));
}

TEST_F(LineBatcherStaging, SegmentsGoToTheTargetSetAndTheBufferOfTheirWidth) {
  // target and lineWidth are state that AddLine reads at the moment of the call. They have to be
  // set before the line is added, and they stay in force for the lines after it.
  batcher.target = 1;
  batcher.lineWidth = 3;
  batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kWhite);
  batcher.lineWidth = 2;
  batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kWhite);
  batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kWhite);
  // The set is a map ordered by width, so width 2 comes first although width 3 was added before
  // it. Two segments at width 2 make 4 vertices.
  ASSERT_EQ(batcher.editorLines.size(), 2u);
  EXPECT_EQ(batcher.editorLines.begin()->first, 2u) << "width 2 is drawn first";
  EXPECT_EQ(batcher.editorLines.at(2).count, 4u);
  EXPECT_EQ(batcher.editorLines.at(3).count, 2u);
  EXPECT_TRUE(batcher.gameLines.empty());
  // These three lines still have width 2 but must land in the game set. The editor set keeps its
  // own three segments: two of width 2 and one of width 3.
  for (const i32 target : {0, 5, -1}) {
    batcher.target = target;
    batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kWhite);
  }
  EXPECT_EQ(batcher.SegmentCount(0), 3u) << "every target but 1 is the game set";
  EXPECT_EQ(batcher.SegmentCount(1), 3u);
}

TEST_F(LineBatcherStaging, PointsAreTransformedByTheRowsOfTheMatrixWithoutDividingByW) {
  Mat4x4 m = Mat4x4::Identity();
  // m(row, column) with the point as a column vector: x = 1 + 5 = 6, y = 2 * 1 = 2, z = 1. The
  // origin picks up just the shift and becomes (5, 0, 0). Dividing by the w of 4 would give 1.5
  // for the first x.
  m(0, 3) = 5.0f;  // shift x by 5
  m(1, 1) = 2.0f;  // stretch y
  m(3, 3) = 4.0f;  // a w that must not divide
  batcher.AddLine(m, {1, 1, 1}, {0, 0, 0}, kWhite);
  const LineBuffer& buffer = batcher.gameLines.at(0);
  EXPECT_EQ(buffer.vertices[0].position, Vec3(6, 2, 1));
  EXPECT_EQ(buffer.vertices[1].position, Vec3(5, 0, 0));
}

TEST_F(LineBatcherStaging, TheSegmentPastTheCapOfABufferIsDropped) {
  // The end point carries the loop index, so the last stored vertex tells which segment was the
  // last to fit. 10000 vertices are 5000 segments, numbers 0 to 4999; number 5000 is dropped and
  // nothing earlier is overwritten.
  for (int i = 0; i < 5001; ++i) batcher.AddLine(kIdentity, {0, 0, 0}, {static_cast<f32>(i), 0, 0}, kWhite);
  const LineBuffer& buffer = batcher.gameLines.at(0);
  EXPECT_EQ(buffer.count, 10000u);
  EXPECT_EQ(buffer.vertices[9999].position.x, 4999.0f) << "the 5001st segment is not there";
  batcher.lineWidth = 1;
  batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kWhite);
  EXPECT_EQ(batcher.gameLines.at(1).count, 2u) << "another width has room of its own";
}

TEST_F(LineBatcherStaging, ASetWithMoreThanTenEmptyBuffersIsDestroyedAtTheEndOfTheFrame) {
  // The two sets are filled to either side of the limit: the editor set gets eleven widths and the
  // game set ten, each with one segment.
  for (u32 width = 1; width <= 11; ++width) {
    batcher.target = 1;
    batcher.lineWidth = width;
    batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kWhite);
    batcher.target = 0;
    if (width <= 10) batcher.AddLine(kIdentity, {0, 0, 0}, {1, 0, 0}, kWhite);
  }
  batcher.ResetFrame();  // this frame's segments go; no buffer was empty yet
  // The first reset sets the counts to 0 but keeps the buffers, because emptiness is judged by
  // what the frame had staged. A buffer must go through a whole frame unused before it counts
  // towards the limit, so widths that are drawn each frame are not rebuilt each time.
  ASSERT_EQ(batcher.editorLines.size(), 11u);
  ASSERT_EQ(batcher.gameLines.size(), 10u);
  EXPECT_EQ(batcher.editorLines.at(1).count, 0u);
  batcher.ResetFrame();  // a frame without segments: 11 editor buffers and 10 game buffers stayed empty
  EXPECT_TRUE(batcher.editorLines.empty()) << "more than 10 empty: destroyed";
  EXPECT_EQ(batcher.gameLines.size(), 10u) << "10 empty buffers are kept";
}

TEST_F(LineBatcherStaging, ABoxHasItsTwelveEdgesInOrder) {
  batcher.AddBox(kIdentity, {0, 0, 0}, {1, 2, 3}, kWhite);
  const LineBuffer& buffer = batcher.gameLines.at(0);
  ASSERT_EQ(buffer.count, 24u);
  // Edge k takes vertices 2k and 2k + 1. The first corner is the second argument, b, not a, and
  // the order of the edges matters because the colour cycle advances along it.
  EXPECT_EQ(buffer.vertices[0].position, Vec3(1, 2, 3));  // P0 = b
  EXPECT_EQ(buffer.vertices[1].position, Vec3(0, 2, 3));  // P1
  EXPECT_EQ(buffer.vertices[12].position, Vec3(0, 0, 0)) << "P6 - P7 is the seventh edge";
  EXPECT_EQ(buffer.vertices[23].position, Vec3(1, 0, 0)) << "P3 - P7 ends it";
}

struct SphereCase {
  const char* what;
  i32 target;
  bool camera;      // the target view has a camera
  Vec3 eye;         // where it is
  u32 segments;     // 3 great circles of 21, and 21 more for the silhouette
};

TEST_F(LineBatcherStaging, ASphereHasThreeGreatCirclesAndTheSilhouetteSeenFromItsView) {
  // The silhouette needs an eye strictly outside the sphere. With radius 2, the eye at (3, 4, 0)
  // is 5 away and adds 21 segments to the 63; at (0.5, 0, 0) and exactly on the surface at (0, 2,
  // 0) there is no tangent circle to draw.
  const SphereCase cases[] = {
      {"editor view camera outside", 1, true, {0, 0, 10}, 84},
      {"game view camera outside", 0, true, {3, 4, 0}, 84},
      {"no camera on the view", 1, false, {}, 63},
      {"eye inside the sphere", 1, true, {0.5f, 0, 0}, 63},
      {"eye on the sphere", 0, true, {0, 2, 0}, 63},
      {"another target: the origin, outside", 7, false, {}, 84},
  };
  for (const SphereCase& c : cases) {
    // The reset removes the camera of the previous case. Otherwise the case without a camera would
    // still find one.
    VantorTest::RenderWorld::ResetRenderer(true);
    if (c.camera) VantorTest::AddViewCamera(9, c.target, c.eye, {0, 0, 0}, 160, 90);
    LineBatcher b;
    b.target = c.target;
    // Target 7 has no view to take an eye from, so the origin stands in. The sphere is moved to z
    // = 5 to have the origin outside it: the distance 5 is more than the radius 2.
    b.AddSphere(kIdentity, c.target == 7 ? Vec3(0, 0, 5) : Vec3(0, 0, 0), 2.0f, kWhite);
    ASSERT_EQ(b.SegmentCount(c.target == 1 ? 1 : 0), c.segments) << c.what;
    // The tangent circle involves the root of distance squared minus radius squared, which is
    // negative for an eye inside. A missed case would show as NaN in the vertices.
    EXPECT_TRUE(AllFinite((c.target == 1 ? b.editorLines : b.gameLines).at(0))) << c.what;
  }
}

TEST_F(LineBatcherStaging, TheSilhouetteIsTheCircleWhereTheViewTouchesTheSphere) {
  VantorTest::AddViewCamera(9, 1, {4, 0, 10}, {0, 0, 0}, 160, 90);
  batcher.target = 1;
  // Through a matrix: the eye is taken into the sphere's own space, where it is (0, 0, 10).
  Mat4x4 m = Mat4x4::Identity();
  m(0, 3) = 4.0f;
  batcher.AddSphere(m, {0, 0, 0}, 2.0f, kWhite);
  const LineBuffer& buffer = batcher.editorLines.at(0);
  // The tangent circle of a sphere of radius 2 seen from distance 10: at z = 2 x 2 / 10 = 0.4,
  // radius 2 x sqrt(96) / 10.
  const f32 expectedRadius = 2.0f * std::sqrt(96.0f) / 10.0f;
  // The three great circles fill vertices 0 to 125 (63 segments), and the silhouette's 21 segments
  // follow in 126 to 167. The expected circle lies on the sphere: 0.4 squared plus 1.96 squared is
  // 4, the radius squared.
  for (u32 v = 126; v < 168; ++v) {
    // The stored vertices have already been through the matrix, so the shift of 4 is taken off to
    // compare them in the sphere's own space.
    const Vec3 p = buffer.vertices[v].position - Vec3(4, 0, 0);
    EXPECT_NEAR(p.z, 0.4f, 1e-4f) << v;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), expectedRadius, 1e-4f) << v;
  }
}

TEST_F(LineBatcherStaging, PlaneCircleConeAndWireBoxHaveTheirSegments) {
  batcher.AddPlane(kIdentity, {0, 0, 1, 0}, 0.5f, 0.5f, kWhite);
  EXPECT_EQ(batcher.SegmentCount(0), 30u) << "4 sides, the shaft, 21 around the head, 4 to the tip";
  const LineBuffer& plane = batcher.gameLines.at(0);
  // The four sides take vertices 0 to 7, so the shaft is the pair 8 and 9. It is one unit long
  // along the normal (0, 0, 1), and with d = 0 it starts at the origin.
  EXPECT_EQ(plane.vertices[8].position, Vec3(0, 0, 0)) << "the shaft starts at n x d";
  EXPECT_EQ(plane.vertices[9].position, Vec3(0, 0, 1));
  // The two 0.5 arguments are half sizes: the corners lie at -0.5 and 0.5 on both axes, so the
  // rectangle is 1 x 1.
  for (u32 v = 0; v < 8; ++v) {
    EXPECT_EQ(plane.vertices[v].position.z, 0.0f);
    EXPECT_NEAR(std::abs(plane.vertices[v].position.x), 0.5f, 1e-6f);
    EXPECT_NEAR(std::abs(plane.vertices[v].position.y), 0.5f, 1e-6f);
  }

  LineBatcher circle;
  circle.AddCircle(kIdentity, {1, 2, 3}, 2.0f, kWhite);
  ASSERT_EQ(circle.SegmentCount(0), 21u);
  const LineBuffer& ring = circle.gameLines.at(0);
  EXPECT_EQ(ring.vertices[0].position, Vec3(1, 2, 5)) << "sin 0, cos 0";
  // Vertex 41 ends the 21st segment and vertex 2 starts the second. Their meeting means that a
  // full turn takes 20 steps and the last segment runs over the first again. Code that counts
  // segments has to use 21.
  EXPECT_NEAR(ring.vertices[41].position.x, ring.vertices[2].position.x, 1e-3f) << "the last segment repeats the first";

  // The helpers below draw into the global batcher, so its target is set to make sure the segments
  // arrive in the game set, which is the one counted.
  Vantor::lineBatcher.target = 0;
  Vantor::DrawWireCone(kIdentity, {0, 0, 0}, 0.5f, 1.0f);
  EXPECT_EQ(Vantor::lineBatcher.SegmentCount(0), 25u);
  EXPECT_EQ(Vantor::lineBatcher.gameLines.at(2).vertices[0].colour.r, LineBatcher::CycleColour(0).r)
      << "no colour: the cycle, 2 pixels";
  const Vec3 corners[8] = {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}};
  Vantor::DrawWireBox(kIdentity, corners);
  // The count goes on from the cone because nothing was reset in between: 25 + 12 box edges = 37.
  EXPECT_EQ(Vantor::lineBatcher.SegmentCount(0), 37u);
}

struct ColliderCase {
  const char* what;
  i32 type;
  Vec3 scale;
  u32 segments;  // no camera: spheres have 63
};

TEST_F(LineBatcherStaging, CollidersHaveTheSegmentsOfTheirShape) {
  // A capsule is two spheres of 63 segments joined by 4 straight lines, 130 in total. An unknown
  // type draws nothing, and neither does a sphere when one axis of the scale is 0.
  const ColliderCase cases[] = {
      {"none", Quor::DebugShapes::kColliderNone, {1, 1, 1}, 0},
      {"an unknown type", 9, {1, 1, 1}, 0},
      {"box", Quor::DebugShapes::kColliderBox, {1, 1, 1}, 12},
      {"sphere", Quor::DebugShapes::kColliderSphere, {1, 1, 1}, 63},
      {"capsule", Quor::DebugShapes::kColliderCapsule, {2, 3, 1}, 2 * 63 + 4},
      {"sphere of a collapsed scale", Quor::DebugShapes::kColliderSphere, {1, 0, 1}, 0},
  };
  for (const ColliderCase& c : cases) {
    // The helper draws into the global batcher, so it must be emptied before each case or the
    // exact counts would add up.
    VantorTest::RenderWorld::ResetRenderer(false);
    Mat4x4 world = Mat4x4::Identity();
    // DrawCollider takes the scale both inside the matrix and as an argument of its own, so the
    // test keeps the two in agreement.
    world(0, 0) = c.scale.x;
    world(1, 1) = c.scale.y;
    world(2, 2) = c.scale.z;
    Quor::DebugShapes::DrawCollider(world, c.scale, c.type, {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 0.5f, 2.0f);
    EXPECT_EQ(Vantor::lineBatcher.SegmentCount(0), c.segments) << c.what;
  }
  // The capsule's end spheres sit h/2 x sy above and below the scaled centre, radius r x sx.
  VantorTest::RenderWorld::ResetRenderer(false);
  Mat4x4 world = Mat4x4::Identity();
  world(0, 0) = 2.0f;
  world(1, 1) = 3.0f;
  Quor::DebugShapes::DrawCollider(world, {2, 3, 1}, Quor::DebugShapes::kColliderCapsule, {0, 1, 0}, {}, 0.5f, 2.0f);
  const LineBuffer& capsule = Vantor::lineBatcher.gameLines.at(2);
  const Vec3 top = capsule.vertices[0].position;  // y-z circle, angle 0: centre + (0, r, 0)
  // The radius follows the x scale and not the y scale: 0.5 x 2 = 1, where the y scale would give
  // 1.5. The top is therefore at y = 7.
  EXPECT_NEAR(top.y, 3.0f + 3.0f + 1.0f, 1e-4f) << "centre 1 x 3, half 2 x 0.5 x 3, radius 0.5 x 2";
}

// The red line drawn in the forward pass on the EGL context.
class LineBatcherFrame : public VantorTest::FrameTest {};

TEST_F(LineBatcherFrame, ARedLineOfTheGameSetShowsInTheGameViewAndTheEditorSetDoesNot) {
  // The assertion ends the test here if start-up fails, because the calls below need a current
  // OpenGL context and the batcher's program.
  ASSERT_TRUE(Start());
  ASSERT_NE(Vantor::lineBatcher.shaders, nullptr) << "start-up hands the batcher its program";
  ASSERT_NE(Vantor::lineBatcher.program, 0u);
  VantorTest::AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0, 0, 10}, {0, 0, 0}, 160, 90);
  Vantor::LineBatcher& lines = Vantor::lineBatcher;
  lines.target = 0;
  lines.lineWidth = 3;
  lines.AddLine(kIdentity, {-3, 0, 0}, {3, 0, 0}, {1, 0, 0, 1});
  lines.target = 1;
  lines.AddLine(kIdentity, {0, -3, 0}, {0, 3, 0}, {0, 1, 0, 1});
  Vantor::RenderFrame(false);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // In the 160 x 90 view this pixel lies on the middle row, left of the centre. The red line along
  // x crosses it, while the green line at x = 0 is 20 columns away.
  const VantorTest::Rgba onLine = ViewPixel(0, 60, 45);
  EXPECT_TRUE(VantorTest::Near(onLine, {1, 0, 0, 1})) << onLine.r << ", " << onLine.g << ", " << onLine.b;
  const VantorTest::Rgba offLine = ViewPixel(0, 80, 20);
  EXPECT_TRUE(VantorTest::Near(offLine, {0.2f, 0.2f, 0.2f, 1})) << "the editor set is not drawn in the game view";
  EXPECT_EQ(lines.SegmentCount(0) + lines.SegmentCount(1), 0u) << "the frame's end empties the buffers";

  // A frame without segments shows none.
  Vantor::RenderFrame(false);
  // The same pixel is back to the background grey. Lines last for one frame, so code that wants a
  // lasting line has to add it again each frame.
  EXPECT_TRUE(VantorTest::Near(ViewPixel(0, 60, 45), {0.2f, 0.2f, 0.2f, 1}));
}

TEST_F(LineBatcherFrame, ShutdownDeletesTheBuffersWhileTheContextIsCurrent) {
  ASSERT_TRUE(Start());
  VantorTest::AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0, 0, 10}, {0, 0, 0}, 160, 90);
  Vantor::lineBatcher.target = 0;
  Vantor::lineBatcher.lineWidth = 2;
  Vantor::lineBatcher.AddLine(kIdentity, {-3, 0, 0}, {3, 0, 0}, kWhite);
  // The line has to go through a frame before the OpenGL names are read, since AddLine by itself
  // stages vertices on the CPU. Afterwards the buffer is empty but still in the map, as a single
  // empty buffer is below the limit for destruction.
  Vantor::RenderFrame(false);
  const LineBuffer& buffer = Vantor::lineBatcher.gameLines.at(2);
  // The names are copied out because Shutdown empties the map and leaves the reference to the
  // buffer dangling.
  const GLuint vbo = buffer.vbo;
  const GLuint vao = buffer.vao;
  ASSERT_NE(vbo, 0u);
  ASSERT_TRUE(glIsBuffer(vbo));
  ASSERT_TRUE(glIsVertexArray(vao));
  Vantor::lineBatcher.Shutdown(true);  // as the renderer's shutdown calls it, context current
  // These queries need a live context, which is why the batcher is shut down directly here while
  // the renderer is still up.
  EXPECT_FALSE(glIsBuffer(vbo));
  EXPECT_FALSE(glIsVertexArray(vao));
  EXPECT_TRUE(Vantor::lineBatcher.gameLines.empty());
  EXPECT_EQ(Vantor::lineBatcher.shaders, nullptr);

  // The renderer's shutdown empties the batcher too.
  ASSERT_TRUE(Start());
  // Shutdown cleared the batcher's shaders, and the second Start supplied them again, so the
  // batcher can be used after a restart.
  Vantor::lineBatcher.AddLine(kIdentity, {-3, 0, 0}, {3, 0, 0}, kWhite);
  Vantor::RenderFrame(false);
  // This time the batcher is not called directly: its state must be cleared as part of the
  // renderer's own shutdown.
  Vantor::RendererShutdown();
  EXPECT_TRUE(Vantor::lineBatcher.gameLines.empty());
  EXPECT_EQ(Vantor::lineBatcher.shaders, nullptr);
}

}  // namespace
