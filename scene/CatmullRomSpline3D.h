// Quor::CatmullRomSpline3D: a uniform Catmull-Rom curve through control points (type id 22,
// serialized and reflected as "CatmullRomSpline"), with the arc length of each segment measured
// once so that a point or tangent can be asked for by a fraction of the whole length. Scripts ask
// it for points and tangents; the debug-draw system draws it; MathCurve (scene/MathCurve.h)
// takes its points from the world positions of the entity's children.
//
// With n points an open curve has n - 3 segments (segment i from point i + 1 to point i + 2, the
// points i and i + 3 the outer controls), so it runs from point 1 to point n - 2; a loop has n
// segments (segment i from point i to point i + 1, indices modulo n). A fraction maps linearly
// to arc length from segment to segment and to the segment's own parameter within one.
//
// Only "isLoop" is stored in files; the points are not, so a loaded spline has the default
// points until MathCurve rebuilds it.
//
// Degenerate curves give no NaN: with fewer than four points every query is (0, 0, 0); a segment
// of zero length (equal control points) or a zero total length is entered at its start; a
// fraction that is not finite counts as 0.
#pragma once
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "ecs/ComponentFamily.h"

namespace Quor {

struct CatmullRomSpline3D {
  using Vec3 = Core::Math::Vec3;

  // The defaults: four points on the x axis and four zero lengths, then measured.
  CatmullRomSpline3D();

  // The point at fraction t of the total length.
  Vec3 GetPoint(f32 t) const;
  // The derivative of the curve by the segment's own parameter at fraction t.
  Vec3 GetTangent(f32 t) const;
  // Measures the segments that count and totalLength (nothing, and 0, with fewer than 4 points).
  void Recompute();
  // Measures segment i into lengths[i] by summing the chords of samples `step` apart.
  void SegmentLength(i32 i);
  // The point at parameter x - floor(x) on segment floor(x) (x >= 0; clamped to the segments).
  Vec3 PointOnSegment(f32 x) const;
  // Points and lengths back to the four defaults and four zeros, totalLength 0, then measured.
  void Reset();
  // The number of segments that count (n - 3 open, n as a loop, 0 below 4 points).
  i32 SegmentCount() const;

  bool GetIsLoop() const { return isLoop; }
  // Stores the value and measures the lengths again.
  void SetIsLoop(bool value);

  std::vector<Vec3> points;  // control points
  std::vector<f32> lengths;  // arc length of segment i at index i; one entry per point
  bool isLoop = false;       // closed curve
  f32 totalLength = 0.0f;    // sum of the lengths of the segments that count
  f32 step = 0.005f;         // parameter step of the length measurement
  bool isUpdate = false;     // MathCurve rebuilds the points from the children every frame

private:
  // Where fraction t lies: the segment and its local parameter; false with fewer than 4 points.
  bool Locate(f32 t, bool forTangent, i32& segment, f32& u, Vec3& endPoint, bool& atEnd) const;
  // The four controls of segment i.
  void Controls(i32 i, Vec3 (&p)[4]) const;
};

// Registers CatmullRomSpline3D with the reflection ("CatmullRomSpline": "isLoop" with its
// re-measuring setter, "isUpdate" never written to or read from files); later calls do nothing.
void RegisterSplineReflection();

}  // namespace Quor

namespace Zolt {

// Copy and move of a spline are both its copy assignment (every field, isUpdate included).
template <>
struct ComponentOps<Quor::CatmullRomSpline3D> : DefaultComponentOps<Quor::CatmullRomSpline3D> {
  static constexpr bool kMoveIsCopy = true;
};

}  // namespace Zolt
