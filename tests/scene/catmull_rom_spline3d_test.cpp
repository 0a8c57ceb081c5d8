// The Catmull-Rom spline: the default curve, a hand-computed point, the open curve's clamps, the
// loop's wrap, the tangent clamp, re-measuring when isLoop changes, degenerate curves without NaN,
// and the file form (only "isLoop").
#include "scene/CatmullRomSpline3D.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/JsonArchive.h"
#include "ecs/ComponentFamily.h"
#include "scene/SceneReflection.h"

namespace {

using Core::Math::Vec3;
using Quor::CatmullRomSpline3D;

// Checks the spline through its public fields and queries, mostly against values that can be
// worked out on paper. Through sets the points and measures them, after which GetPoint and
// GetTangent take a fraction of the whole length while PointOnSegment takes a segment's own
// parameter. Results that pass through the length measurement are compared with a tolerance, and
// values the curve should hand back unchanged are compared exactly.
void ExpectNear(const Vec3& a, const Vec3& b, f32 tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A spline through `points`, measured.
CatmullRomSpline3D Through(std::vector<Vec3> points, bool loop = false) {
  CatmullRomSpline3D s;
  s.points = std::move(points);
  s.isLoop = loop;
  // Setting the fields directly measures nothing; without this call lengths and totalLength would
  // still describe the default curve.
  s.Recompute();
  return s;
}

TEST(CatmullRomSpline, TheDefaultCurveRunsFromItsSecondPointToItsThird) {
  const CatmullRomSpline3D s;
  ASSERT_EQ(s.points.size(), 4u);
  ASSERT_EQ(s.lengths.size(), 4u);
  // An open curve has three segments fewer than points, 4 - 3 = 1, because the first and last
  // points only shape the ends.
  EXPECT_EQ(s.SegmentCount(), 1);
  // The one segment runs from x = 5 to x = 10.
  EXPECT_NEAR(s.totalLength, 5.0f, 1e-4f);
  EXPECT_EQ(s.step, 0.005f);
  EXPECT_FALSE(s.isUpdate);
  ExpectNear(s.GetPoint(0.0f), {5, 0, 0}, 1e-5f, "t 0");
  ExpectNear(s.GetPoint(1.0f), {10, 0, 0}, 1e-4f, "t 1");
  ExpectNear(s.GetPoint(0.5f), {7.5f, 0, 0}, 1e-4f, "t 0.5: evenly spaced points give a straight, even curve");
}

TEST(CatmullRomSpline, PointsAndTangentsMatchTheBasisWorkedByHand) {
  // Three sides of a unit square. At u = 0.5, x is 9/16 + 9/16 = 1.125 and y is 9/16 - 1/16 = 0.5,
  // so the curve bulges out past x = 1.
  const CatmullRomSpline3D s = Through({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  // u = 0.5: weights -1/16, 9/16, 9/16, -1/16.
  ExpectNear(s.PointOnSegment(0.5f), {1.125f, 0.5f, 0}, 1e-6f, "point at u 0.5");
  // Tangent at u = 0: (p2 - p0) / 2.
  ExpectNear(s.GetTangent(0.0f), {0.5f, 0.5f, 0}, 1e-6f, "tangent at the start");
  // The curve is symmetric about y = 0.5, so its middle by length is its middle by parameter.
  ExpectNear(s.GetPoint(0.5f), {1.125f, 0.5f, 0}, 1e-3f, "middle by length");
}

TEST(CatmullRomSpline, AnOpenCurveClampsOutsideZeroToOne) {
  const CatmullRomSpline3D s = Through({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 2, 0}, {5, 0, 0}});
  // 6 - 3 = 3 segments, from point 1 at (1, 0, 0) to point 4 at (4, 2, 0).
  EXPECT_EQ(s.SegmentCount(), 3);
  // Outside the range the control point itself is returned, hence the exact comparison; t = 0 and
  // t = 1 below get a tolerance.
  EXPECT_EQ(s.GetPoint(1.5f), Vec3(4, 2, 0)) << "point n - 2 exactly";
  EXPECT_EQ(s.GetPoint(-0.2f), Vec3(1, 0, 0)) << "point 1 exactly";
  // Past the end the tangent is the one at t = 0.9999, just inside the last segment.
  EXPECT_EQ(s.GetTangent(2.0f), s.GetTangent(0.9999f));
  EXPECT_EQ(s.GetTangent(-3.0f), s.GetTangent(0.0f));
  ExpectNear(s.GetPoint(0.0f), {1, 0, 0}, 1e-5f, "start");
  ExpectNear(s.GetPoint(1.0f), {4, 2, 0}, 1e-3f, "end");
}

TEST(CatmullRomSpline, ALoopWrapsAroundAndHasASegmentPerPoint) {
  const CatmullRomSpline3D s = Through({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
  EXPECT_EQ(s.SegmentCount(), 4);
  // 1.25 and 0.25 are exact in binary, so wrapping loses nothing and the points can be compared
  // exactly.
  EXPECT_EQ(s.GetPoint(1.25f), s.GetPoint(0.25f));
  EXPECT_EQ(s.GetPoint(-0.25f), s.GetPoint(0.75f));
  ExpectNear(s.GetPoint(0.0f), {0, 0, 0}, 1e-5f, "loop start");
  // By symmetry the four sides are equally long, so each quarter of the length is one segment.
  // Unlike an open curve, the loop starts at the first point.
  ExpectNear(s.GetPoint(0.25f), {1, 0, 0}, 1e-3f, "a quarter: the second point");
  ExpectNear(s.GetPoint(0.5f), {1, 1, 0}, 1e-3f, "half: the third point");
}

TEST(CatmullRomSpline, SwitchingIsLoopMeasuresAgain) {
  CatmullRomSpline3D s;
  const f32 open = s.totalLength;
  s.SetIsLoop(true);
  EXPECT_TRUE(s.isLoop);
  EXPECT_EQ(s.SegmentCount(), 4);
  // The loop adds the two outer stretches of about 5 each and the way back of at least 15, about
  // 25 in all, so 20 leaves some room.
  EXPECT_GT(s.totalLength, open + 20.0f) << "the closing segments run back along the axis";
  s.SetIsLoop(false);
  EXPECT_NEAR(s.totalLength, open, 1e-5f);
}

TEST(CatmullRomSpline, DegenerateCurvesGiveNoNaN) {
  // Equal control points: a segment of length 0, entered at t 0.
  CatmullRomSpline3D repeated = Through({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {5, 0, 0}});
  // The first segment runs between points 1 and 2 and all four of its control points are the
  // origin. Dividing by this length would give NaN.
  EXPECT_EQ(repeated.lengths[0], 0.0f);
  EXPECT_EQ(repeated.GetPoint(0.0f), Vec3(0, 0, 0));
  // Goes past both ends, so the clamped ranges are covered as well.
  for (f32 t = -0.5f; t <= 1.5f; t += 0.05f) {
    EXPECT_TRUE(Finite(repeated.GetPoint(t))) << t;
    EXPECT_TRUE(Finite(repeated.GetTangent(t))) << t;
  }
  // Every point equal: no length (but rounding of the basis).
  CatmullRomSpline3D still = Through({{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}});
  EXPECT_NEAR(still.totalLength, 0.0f, 1e-3f);
  ExpectNear(still.GetPoint(0.5f), {2, 2, 2}, 1e-5f, "a curve that stays put");
  // Rounding may leave a tiny length, so the zero is forced here to reach the case where the total
  // itself cannot be divided by.
  still.lengths[0] = 0.0f;
  still.totalLength = 0.0f;
  EXPECT_EQ(still.GetPoint(0.5f), Vec3(2, 2, 2)) << "a zero total length";
  EXPECT_TRUE(Finite(still.GetTangent(0.5f)));
  // Fewer than four points: nothing measured, every query the origin.
  CatmullRomSpline3D few = Through({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  // One segment needs four control points, so three give no curve at all.
  EXPECT_EQ(few.totalLength, 0.0f);
  EXPECT_EQ(few.GetPoint(0.5f), Vec3(0, 0, 0));
  EXPECT_EQ(few.GetTangent(0.5f), Vec3(0, 0, 0));
  EXPECT_EQ(few.PointOnSegment(0.5f), Vec3(0, 0, 0));
  // A fraction that is not a number, and a measurement step that would never end.
  const CatmullRomSpline3D plain;
  EXPECT_TRUE(Finite(plain.GetPoint(std::numeric_limits<f32>::quiet_NaN())));
  CatmullRomSpline3D stuck;
  stuck.step = 0.0f;
  stuck.Recompute();
  // Even with a step of 0, Recompute has to finish and find the usual length of 5.
  EXPECT_NEAR(stuck.totalLength, 5.0f, 1e-3f);
}

TEST(CatmullRomSpline, ResetBringsTheDefaultsBack) {
  CatmullRomSpline3D s = Through({{0, 0, 0}, {0, 3, 0}, {0, 6, 0}, {0, 9, 0}, {0, 12, 0}});
  s.Reset();
  ASSERT_EQ(s.points.size(), 4u);
  EXPECT_EQ(s.points[1], Vec3(5, 0, 0));
  // The spline before had five points, so the table of lengths must have been rebuilt too.
  EXPECT_EQ(s.lengths.size(), 4u);
  EXPECT_NEAR(s.totalLength, 5.0f, 1e-4f);
}

TEST(CatmullRomSpline, OnlyIsLoopIsWrittenToFiles) {
  Quor::RegisterSceneReflection();
  CatmullRomSpline3D s;
  s.isLoop = true;
  // Set to true so that its absence from the text cannot be explained by a default value being
  // skipped.
  s.isUpdate = true;
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  Zolt::DescriptorOf<CatmullRomSpline3D>().Serialize(&s, out);
  out.GetWriter().EndObject();
  const std::string text = out.GetString();
  EXPECT_NE(text.find("\"CatmullRomSpline\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"isLoop\""), std::string::npos) << text;
  EXPECT_EQ(text.find("isUpdate"), std::string::npos) << text;

  Core::JsonArchive in;
  // A file that does carry "isUpdate" must still load, with that entry left unused.
  ASSERT_TRUE(in.LoadFromString(R"({"CatmullRomSpline": {"isLoop": true, "isUpdate": true}})"));
  CatmullRomSpline3D read;
  Zolt::DescriptorOf<CatmullRomSpline3D>().Deserialize(&read, in, in.GetDocument());
  EXPECT_TRUE(read.isLoop);
  EXPECT_FALSE(read.isUpdate);
  EXPECT_EQ(read.SegmentCount(), 4) << "the setter measured the loop";
}

}  // namespace
