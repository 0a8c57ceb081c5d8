// The debug display's wire shapes on the line batcher.
#include "graphics/DebugShapes.h"

#include <cmath>
#include <unordered_set>

#include "core/Log.h"
#include "core/MathFunctions.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/CatmullRomSpline3D.h"

namespace Quor::DebugShapes {
namespace {

Vantor::LineBatcher& Lines() { return Vantor::lineBatcher; }

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void DrawGrid() {
  const Mat4x4 identity = Mat4x4::Identity();
  Vantor::LineBatcher& lines = Lines();
  lines.lineWidth = 2;
  // The loop covers -25 to 24.5 in steps of 0.5; the two lines after it close the grid at +25.
  // That makes 2 x 100 + 2 grid lines, plus 3 markers.
  for (int k = 0; k < 100; ++k) {
    const f32 at = -25.0f + 0.5f * static_cast<f32>(k);
    lines.AddLine(identity, {-25.0f, 0.0f, at}, {25.0f, 0.0f, at}, kGridColour);
    lines.AddLine(identity, {at, 0.0f, -25.0f}, {at, 0.0f, 25.0f}, kGridColour);
  }
  lines.AddLine(identity, {-25.0f, 0.0f, 25.0f}, {25.0f, 0.0f, 25.0f}, kGridColour);
  lines.AddLine(identity, {25.0f, 0.0f, -25.0f}, {25.0f, 0.0f, 25.0f}, kGridColour);
  // Lifted 0.01 above the ground so that the red and blue markers do not lie in the same plane as
  // the grid lines.
  const Vec3 origin{0.0f, 0.01f, 0.0f};
  lines.lineWidth = 2;
  lines.AddLine(identity, origin, {0.2f, 0.01f, 0.0f}, kRed);
  lines.lineWidth = 2;
  lines.AddLine(identity, origin, {0.0f, 0.2f, 0.0f}, kGreen);
  lines.lineWidth = 2;
  lines.AddLine(identity, origin, {0.0f, 0.01f, 0.2f}, kBlue);
}

void DrawCollider(const Mat4x4& world, const Vec3& s, i32 colliderType, const Vec3& c, const Vec3& size, f32 r,
                  f32 h) {
  Vantor::LineBatcher& lines = Lines();
  lines.lineWidth = 2;
  if (colliderType == kColliderBox) {
    // The box passes its maximum corner first, then its minimum, and keeps the full world matrix,
    // so the entity's scale stretches it.
    lines.AddBox(world, c + size, c - size, kGreen);
    return;
  }
  if (colliderType != kColliderSphere && colliderType != kColliderCapsule) return;
  // The shape without the entity's scale: W x inverse(scale), a scale that can be undone only.
  if (!Finite(s) || s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return;
  // Multiplying on the right undoes the scale before rotation and translation apply. The centre,
  // radius and height below must then be scaled by hand. With scale (2, 3, 1), centre (1, 0, 0), r
  // 0.5 and h 2, the centre becomes (2, 0, 0), the radius 1 and half 3.
  Mat4x4 unscale = Mat4x4::Identity();
  unscale(0, 0) = 1.0f / s.x;
  unscale(1, 1) = 1.0f / s.y;
  unscale(2, 2) = 1.0f / s.z;
  const Mat4x4 m = world * unscale;
  const Vec3 centre{c.x * s.x, c.y * s.y, c.z * s.z};
  // The x scale alone sets the radius, which keeps the sphere round under an uneven scale.
  const f32 radius = r * s.x;
  if (colliderType == kColliderSphere) {
    lines.AddSphere(m, centre, radius, kGreen);
    return;
  }
  // Half the distance between the end sphere centres, not half the total height: with half 3 and
  // radius 1 the capsule spans 8 units from tip to tip.
  const f32 half = h * 0.5f * s.y;
  lines.AddSphere(m, centre + Vec3{0.0f, half, 0.0f}, radius, kGreen);
  lines.lineWidth = 2;
  lines.AddSphere(m, centre - Vec3{0.0f, half, 0.0f}, radius, kGreen);
  lines.lineWidth = 2;
  // The four side segments run at +x, -x, +z and -z, one radius from the axis, and meet the end
  // spheres at their equators.
  lines.AddLine(m, centre + Vec3{radius, half, 0.0f}, centre + Vec3{radius, -half, 0.0f}, kGreen);
  lines.AddLine(m, centre + Vec3{-radius, half, 0.0f}, centre + Vec3{-radius, -half, 0.0f}, kGreen);
  lines.AddLine(m, centre + Vec3{0.0f, half, radius}, centre + Vec3{0.0f, -half, radius}, kGreen);
  lines.AddLine(m, centre + Vec3{0.0f, half, -radius}, centre + Vec3{0.0f, -half, -radius}, kGreen);
}

void DrawCameraFrustum(const Mat4x4& world, u32 width, u32 height, f32 fovDegrees, f32 nearPlane, f32 farPlane) {
  // A camera with a zero width or height is drawn with a square aspect instead of dividing by
  // zero.
  const f32 aspect = width > 0 && height > 0 ? static_cast<f32>(width) / static_cast<f32>(height) : 1.0f;
  // The tangent takes the whole angle, not half of it. At 45 degrees the slope is 1, so a far
  // plane of 100 with 1920 x 1080 gives fh 100 and fw about 177.8.
  const f32 slope = std::tan(fovDegrees * Core::Math::kPi / 180.0f);
  const f32 nh = nearPlane * slope;
  const f32 nw = nh * aspect;
  const f32 fh = farPlane * slope;
  const f32 fw = fh * aspect;
  // The far rectangle comes first and the near one second, both in the same winding, so corners i
  // and i + 4 lie on the same side edge. The camera looks along -z, hence the negated distances.
  const Vec3 corners[8] = {{fw, fh, -farPlane},   {-fw, fh, -farPlane},   {-fw, -fh, -farPlane},   {fw, -fh, -farPlane},
                           {nw, nh, -nearPlane}, {-nw, nh, -nearPlane}, {-nw, -nh, -nearPlane}, {nw, -nh, -nearPlane}};
  for (const Vec3& corner : corners) {
    if (!Finite(corner)) return;
  }
  Vantor::DrawWireBox(world, corners);
}

void DrawLightGizmo(const Mat4x4& world, Vantor::LightType type, f32 radius, bool selected) {
  Vantor::LineBatcher& lines = Lines();
  switch (type) {
    case Vantor::LightType::DIRECTIONAL:
      lines.lineWidth = 2;
      lines.AddPlane(world, {0.0f, 0.0f, 1.0f, 0.0f}, 0.5f, 0.5f, kGreen);
      break;
    case Vantor::LightType::POINT:
      lines.lineWidth = 2;
      lines.AddSphere(world, {0.0f, 0.0f, 0.0f}, selected ? radius : 0.2f, kGreen);
      break;
    case Vantor::LightType::SPOT:
      // The selected cone stands one radius below the light with height radius, which puts its
      // apex at the light itself. Its base stays 0.5 wide whatever the radius.
      if (selected) {
        Vantor::DrawWireCone(world, {0.0f, -radius, 0.0f}, 0.5f, radius, &kTeal);
      } else {
        Vantor::DrawWireCone(world, {0.0f, 0.0f, 0.0f}, 0.2f, 0.5f, &kGreen);
      }
      break;
    default:
      break;
  }
}

void DrawWaypointGraph(const std::vector<Vec3>& points, const std::vector<WaypointEdge>& edges, u64 entity) {
  Vantor::LineBatcher& lines = Lines();
  const Mat4x4 identity = Mat4x4::Identity();
  // Signed, so that the comparisons with the i32 indices are not made in unsigned arithmetic,
  // where a negative index would turn into a huge one.
  const i64 count = static_cast<i64>(points.size());
  bool bad = false;
  for (const WaypointEdge& edge : edges) {
    if (edge.a < 0 || edge.b < 0 || edge.a >= count || edge.b >= count) {
      bad = true;
      continue;
    }
    const Vec3& a = points[static_cast<std::size_t>(edge.a)];
    const Vec3& b = points[static_cast<std::size_t>(edge.b)];
    lines.lineWidth = 2;
    // Spheres are added per edge: edges 0-1 and 1-2 draw point 1 twice, and a point that no edge
    // names is not drawn.
    lines.AddSphere(identity, a, 0.1f, kCycle);
    lines.AddSphere(identity, b, 0.1f, kCycle);
    lines.AddLine(identity, a, b, kCycle);
  }
  if (bad) {
    // Once per entity: the graph is drawn every frame.
    static std::unordered_set<u64> warned;
    // The insert reports true just the first time an id is seen, which limits the warning to one
    // for each entity while the program runs.
    if (warned.insert(entity).second) {
      Core::Log::App()->warn("Waypoint graph of entity {0} has edges naming points it does not have ({1} points); "
                             "they are not drawn",
                             entity, count);
    }
  }
}

void DrawSpline(const CatmullRomSpline3D& spline, bool selected) {
  Vantor::LineBatcher& lines = Lines();
  const Mat4x4 identity = Mat4x4::Identity();
  // Twenty segments end at parameter 1.0; nineteen end at 19 / 20 = 0.95.
  const int last = selected ? 19 : 20;
  lines.lineWidth = 2;
  // Each end point is carried over as the next start, so neighbouring segments join exactly and
  // GetPoint runs once per sample.
  Vec3 prev = spline.GetPoint(0.0f);
  for (int k = 1; k <= last; ++k) {
    const Vec3 cur = spline.GetPoint(static_cast<f32>(k) / 20.0f);
    lines.AddLine(identity, prev, cur, kCycle);
    prev = cur;
  }
}

}  // namespace Quor::DebugShapes
