// The Catmull-Rom spline: the basis, the length measurement, the fraction lookup and the
// reflection.
#include "scene/CatmullRomSpline3D.h"

#include <cmath>
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Reflection.h"

namespace Quor {

using Core::Math::Vec3;

namespace {

// Smallest measurement step taken: a smaller (or unusable) one would sample without end.
constexpr f32 kMinStep = 1e-4f;
// Tolerance of the fraction walk, so that rounding does not step past the end.
constexpr f32 kWalkTolerance = 0.001f;

// Weights the four controls so the curve runs from p[1] at u = 0 to p[2] at u = 1; p[0] and p[3]
// only bend it. At u = 0 the weights are 0, 2, 0, 0, which the final 0.5 halves.
Vec3 BasisPoint(const Vec3 (&p)[4], f32 u) {
  const f32 u2 = u * u;
  const f32 u3 = u2 * u;
  return (p[0] * (-u3 + 2.0f * u2 - u) + p[1] * (3.0f * u3 - 5.0f * u2 + 2.0f) + p[2] * (-3.0f * u3 + 4.0f * u2 + u) +
          p[3] * (u3 - u2)) *
         0.5f;
}

// Derivative of BasisPoint by u, not normalised: (p[2] - p[0]) / 2 at u = 0 and (p[3] - p[1]) / 2
// at u = 1.
Vec3 BasisTangent(const Vec3 (&p)[4], f32 u) {
  const f32 u2 = u * u;
  return (p[0] * (-3.0f * u2 + 4.0f * u - 1.0f) + p[1] * (9.0f * u2 - 10.0f * u) + p[2] * (-9.0f * u2 + 8.0f * u + 1.0f) +
          p[3] * (3.0f * u2 - 2.0f * u)) *
         0.5f;
}

const Vec3 kDefaultPoints[4] = {{0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {15.0f, 0.0f, 0.0f}};

}  // namespace

CatmullRomSpline3D::CatmullRomSpline3D()
    : points(std::begin(kDefaultPoints), std::end(kDefaultPoints)), lengths(4, 0.0f) {
  Recompute();
}

// An open curve has no segment at its two outer points, which only shape it: six points give three
// segments, or six when looped.
i32 CatmullRomSpline3D::SegmentCount() const {
  const i32 n = static_cast<i32>(points.size());
  if (n < 4) return 0;
  return isLoop ? n : n - 3;
}

void CatmullRomSpline3D::Controls(i32 i, Vec3 (&p)[4]) const {
  const i32 n = static_cast<i32>(points.size());
  if (isLoop) {
    // The second modulo is needed because -1 % n is negative in C++. With four points, segment 0
    // takes points 3, 0, 1, 2.
    for (i32 k = 0; k < 4; ++k) p[k] = points[static_cast<std::size_t>(((i - 1 + k) % n + n) % n)];
  } else {
    for (i32 k = 0; k < 4; ++k) p[k] = points[static_cast<std::size_t>(i + k)];
  }
}

// The whole part of x picks the segment and the rest is u: 2.25 is a quarter into segment 2.
Vec3 CatmullRomSpline3D::PointOnSegment(f32 x) const {
  const i32 count = SegmentCount();
  if (count == 0 || !std::isfinite(x)) return {};
  i32 i = static_cast<i32>(x);
  f32 u = x - static_cast<f32>(i);
  // A sample that rounds onto the next whole number past the last segment is that segment's end.
  if (i >= count) {
    i = count - 1;
    u = 1.0f;
  } else if (i < 0) {
    i = 0;
    u = 0.0f;
  }
  Vec3 p[4];
  Controls(i, p);
  return BasisPoint(p, u);
}

// Sums the chords between samples, so a smaller step measures more closely and costs more.
void CatmullRomSpline3D::SegmentLength(i32 i) {
  if (i < 0 || i >= SegmentCount() || static_cast<std::size_t>(i) >= lengths.size()) return;
  const f32 stride = std::isfinite(step) && step >= kMinStep ? step : 0.005f;
  f32& length = lengths[static_cast<std::size_t>(i)];
  length = 0.0f;
  Vec3 prev = PointOnSegment(static_cast<f32>(i));
  for (f32 s = 0.0f; s < 1.0f; s += stride) {
    const Vec3 cur = PointOnSegment(static_cast<f32>(i) + s);
    length += Core::Math::Length(cur - prev);
    prev = cur;
  }
}

// Must run after points, step or isLoop change: Locate indexes lengths by segment and scales by
// totalLength. A looped curve needs one entry per point; an open one leaves the last three unused.
void CatmullRomSpline3D::Recompute() {
  lengths.resize(points.size(), 0.0f);
  totalLength = 0.0f;
  const i32 count = SegmentCount();
  for (i32 i = 0; i < count; ++i) {
    SegmentLength(i);
    totalLength += lengths[static_cast<std::size_t>(i)];
  }
}

// Keeps isLoop and step.
void CatmullRomSpline3D::Reset() {
  points.assign(std::begin(kDefaultPoints), std::end(kDefaultPoints));
  lengths.assign(4, 0.0f);
  totalLength = 0.0f;
  Recompute();
}

void CatmullRomSpline3D::SetIsLoop(bool value) {
  isLoop = value;
  Recompute();
}

bool CatmullRomSpline3D::Locate(f32 t, bool forTangent, i32& segment, f32& u, Vec3& endPoint, bool& atEnd) const {
  const i32 n = static_cast<i32>(points.size());
  if (n <= 3) return false;
  atEnd = false;
  if (!std::isfinite(t)) t = 0.0f;
  if (isLoop) {
    // Wraps 2.25 to 0.25, while exactly 1 stays at the end of the last segment.
    if (t > 1.0f) t -= std::trunc(t);
    // -0.25 becomes 0.75.
    if (t < 0.0f) t = t - std::trunc(t) + 1.0f;
  } else if (t > 1.0f) {
    if (!forTangent) {
      // An open curve ends at the last point but one.
      endPoint = points[static_cast<std::size_t>(n - 2)];
      atEnd = true;
      return true;
    }
    // A tangent needs a segment and u, so the fraction is clamped just inside the end.
    t = 0.9999f;
  } else if (t < 0.0f) {
    if (!forTangent) {
      endPoint = points[1];
      atEnd = true;
      return true;
    }
    t = 0.0f;
  }
  const i32 last = SegmentCount() - 1;
  f32 d = t * totalLength;
  i32 i = 0;
  while (d > lengths[static_cast<std::size_t>(i)] + kWalkTolerance && i != last) {
    d -= lengths[static_cast<std::size_t>(i)];
    ++i;
  }
  const f32 length = lengths[static_cast<std::size_t>(i)];
  segment = i;
  // A segment of zero length (equal control points) is entered at its start.
  u = length > 0.0f ? d / length : 0.0f;
  return true;
}

Vec3 CatmullRomSpline3D::GetPoint(f32 t) const {
  i32 segment = 0;
  f32 u = 0.0f;
  Vec3 end;
  bool atEnd = false;
  if (!Locate(t, false, segment, u, end, atEnd)) return {};
  if (atEnd) return end;
  Vec3 p[4];
  Controls(segment, p);
  return BasisPoint(p, u);
}

Vec3 CatmullRomSpline3D::GetTangent(f32 t) const {
  i32 segment = 0;
  f32 u = 0.0f;
  Vec3 end;
  bool atEnd = false;
  // With forTangent true, atEnd stays false and end is never filled.
  if (!Locate(t, true, segment, u, end, atEnd)) return {};
  Vec3 p[4];
  Controls(segment, p);
  return BasisTangent(p, u);
}

void RegisterSplineReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    // The reflected name lacks the class's "3D", so lookups by name must use this one. isLoop goes
    // through its setter so that a change remeasures the lengths.
    registration::class_<CatmullRomSpline3D>("CatmullRomSpline")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x95\x9B CatmullRomSpline3D")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("isLoop", &CatmullRomSpline3D::GetIsLoop, &CatmullRomSpline3D::SetIsLoop)
        .property("isUpdate", &CatmullRomSpline3D::isUpdate)(metadata(METADATA_TYPE::NO_SERIALIZE, true));
  });
}

}  // namespace Quor
