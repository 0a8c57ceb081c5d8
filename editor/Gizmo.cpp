// The transform gizmo: layout of the handles from the matrices, hover and drag from ImGui's IO,
// the drag's result from the press frame's matrix, and the drawing on an ImGui draw list.
#include "editor/Gizmo.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/MathFunctions.h"

namespace Quor::Editor::Gizmo {

namespace {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;
using Core::Math::Vec4;

// With a rectangle 1080 pixels high an axis is 108 pixels long; below a height of 400 the minimum
// of 40 pixels takes over.
constexpr float kSizeFraction = 0.1f;    // axis length on screen, as a part of the rectangle's height
constexpr float kMinAxisPixels = 40.0f;  // shortest axis on screen
constexpr float kPickPixels = 6.0f;      // how near a line or ring the mouse must be
constexpr float kCentrePixels = 7.0f;    // half size of the centre handles
constexpr float kBoundsPickPixels = 8.0f;
constexpr float kAxisStart = 0.15f;      // the part of an axis next to the centre that grabs nothing
constexpr float kPlaneNear = 0.3f;       // a plane square spans this much to kPlaneFar of an axis
constexpr float kPlaneFar = 0.6f;
constexpr float kScreenRing = 1.2f;      // the screen ring's radius, in axis lengths
// Compared with the projected length, so at 108 axis pixels an axis is dropped once its tip lies
// within 16.2 pixels of the centre.
constexpr float kHiddenAxis = 0.15f;     // an axis shorter than this many axis lengths on screen is hidden
// Compared with the absolute dot product of two unit vectors: 0.2 means the plane is within about
// 11.5 degrees of being seen edge on, where a ray cut would jump far for a small mouse move.
constexpr float kHiddenPlane = 0.2f;     // a plane whose normal is this close to across the view is hidden
constexpr int kRingSegments = 64;
// Keeps a scale factor away from zero. A zero factor would flatten the matrix, and Manipulate and
// the bounds drag both need to invert it.
constexpr float kMinScaleFactor = 0.001f;
constexpr float kUniformPixels = 100.0f;  // mouse pixels to the right that add 1 to a uniform scale
constexpr float kDegreesToRadians = 0.017453292f;

// Indexed by axis, x to z. Plane squares use the colour of their normal and bounds faces the
// colour of the axis they move.
constexpr ImU32 kAxisColours[3] = {IM_COL32(230, 60, 60, 255), IM_COL32(110, 210, 60, 255), IM_COL32(60, 120, 240, 255)};
constexpr ImU32 kScreenColour = IM_COL32(230, 230, 230, 255);
constexpr ImU32 kHighlight = IM_COL32(255, 200, 40, 255);
constexpr ImU32 kBoundsColour = IM_COL32(200, 200, 200, 255);

// Sizes the per-handle arrays that are indexed by Part, so Count has to stay behind every real
// handle in the enum.
constexpr std::size_t kPartCount = static_cast<std::size_t>(Part::Count);

// Steps from the first handle of a group to its k-th one. This holds only while the enumerators of
// a group stand next to each other in x, y, z order, or in corner and face order for the bounds.
Part Offset(Part base, int k) { return static_cast<Part>(static_cast<int>(base) + k); }
// The inverse of Offset: the axis, corner or face number of a handle within its group, such as 2
// for ScaleZ counted from ScaleX.
int IndexFrom(Part part, Part base) { return static_cast<int>(part) - static_cast<int>(base); }
// Both ends belong to the range, and the test relies on the order of the enumerators just as
// Offset does.
bool InRange(Part part, Part first, Part last) {
  return static_cast<int>(part) >= static_cast<int>(first) && static_cast<int>(part) <= static_cast<int>(last);
}

// Where the handles lie in one frame.
struct Layout {
  // When false, MakeHandles returns no handles, Hit finds nothing and Draw draws nothing.
  bool valid = false;          // the centre is in front of the camera
  Mat4x4 viewProjection;       // projection x view
  Mat4x4 inverseViewProjection;
  Vec3 eye;                    // the camera's position
  Vec3 origin;                 // the matrix's translation
  Vec3 axes[3];                // the axes translation and rotation use
  // A column of zero length is replaced by the world axis of the same index, so these are unit
  // vectors even for a flattened matrix.
  Vec3 localAxes[3];           // the matrix's own normalised axes
  Vec3 toOrigin;               // unit, from the eye to the centre
  // Recomputed for each layout from the camera distance, which keeps the gizmo about the same size
  // on screen.
  float length = 1.0f;         // world length of an axis
  float axisPixels = 40.0f;    // screen length of an axis seen across
  ImVec2 centre;               // the centre on screen
};

// A drag in progress.
struct Drag {
  Part part = Part::None;
  // Every result is computed afresh from this matrix, so rounding errors do not pile up over a
  // long drag.
  Mat4x4 start;                // the matrix at the press
  // Returned again when the mouse ray misses the drag plane, so the object stays where it was
  // instead of jumping.
  Mat4x4 result;               // the result so far
  Vec3 origin;                 // its translation
  Vec3 axes[3];                // the axes of the press frame
  Vec3 planePoint;             // the plane the mouse ray is cut with
  Vec3 planeNormal;
  Vec3 startHit;               // where the press ray cut it
  ImVec2 startMouse;
  Vec3 previousDirection;      // rotation: the last direction from the centre
  // The unsnapped total. Snapping rounds a copy of it, so movements smaller than a step still add
  // up.
  float angle = 0.0f;          // rotation: radians turned so far
  // The divisor of the scale factor, which is why StartDrag refuses a press where it is almost
  // zero.
  float startAlong = 0.0f;     // scale: the press point's distance along the axis
  Vec3 anchor;                 // bounds: the fixed point, in the matrix's own space
  Vec3 handle;                 // bounds: the grabbed handle, in the matrix's own space
  Vec3 handleWorld;
  bool axisMoves[3] = {false, false, false};  // bounds: the axes the handle changes
};

// Everything that outlives a call. There is one instance, so it serves a single gizmo and a single
// drag at a time.
struct State {
  bool enabled = true;
  bool calledSinceBegin = false;
  ImDrawList* drawList = nullptr;
  ImVec2 rectMin{0.0f, 0.0f};
  ImVec2 rectSize{0.0f, 0.0f};
  bool using_ = false;
  Drag drag;
  Part hovered = Part::None;
  Layout layout;               // of the last drawing
  std::array<ImVec2, kPartCount> points{};
  std::array<bool, kPartCount> hasPoint{};
};

// The state is made on the first call and shared by all public functions. Nothing locks it, so the
// calls belong on the thread that runs ImGui.
State& GetState() {
  static State state;
  return state;
}

// Matrices are stored row by row and multiply column vectors, so a column is every fourth element
// and holds the image of one local axis, scale included.
Vec3 Column(const Mat4x4& m, int c) { return {m.m[c], m.m[4 + c], m.m[8 + c]}; }
Vec3 Translation(const Mat4x4& m) { return {m.m[3], m.m[7], m.m[11]}; }
void SetTranslation(Mat4x4& m, const Vec3& t) {
  m.m[3] = t.x;
  m.m[7] = t.y;
  m.m[11] = t.z;
}

// Returns the zero vector for input too short to normalise. Callers test for that result to detect
// a missing direction, so it must not become some default axis.
Vec3 Unit(Vec3 v) {
  const float l = Core::Math::Length(v);
  return l > 1e-20f ? v / l : Vec3(0.0f, 0.0f, 0.0f);
}

Mat4x4 TranslationMatrix(const Vec3& t) {
  Mat4x4 m = Mat4x4::Identity();
  SetTranslation(m, t);
  return m;
}

// Used on the right of the start matrix, where it scales along the matrix's own axes and leaves
// the translation alone.
Mat4x4 ScaleMatrix(const Vec3& s) {
  Mat4x4 m = Mat4x4::Identity();
  m.m[0] = s.x;
  m.m[5] = s.y;
  m.m[10] = s.z;
  return m;
}

// The rotation of `angle` radians about the unit `axis` (right-handed).
Mat4x4 RotationMatrix(const Vec3& axis, float angle) {
  // A quaternion holds half the angle: a turn of 90 degrees gives h of 45 degrees, so w and the
  // length of the vector part are both about 0.707. The axis must have unit length or the
  // quaternion would not.
  const float h = angle * 0.5f;
  const float s = std::sin(h);
  Quaternion q;
  q.w = std::cos(h);
  q.x = axis.x * s;
  q.y = axis.y * s;
  q.z = axis.z * s;
  return Core::Math::QuatToMatrix(q);
}

// The screen position of `p` under the layout's matrices; false behind the camera.
bool Project(const State& s, const Mat4x4& viewProjection, const Vec3& p, ImVec2* out) {
  const Vec4 clip = viewProjection * Vec4(p.x, p.y, p.z, 1.0f);
  // Written as a negated comparison so that a NaN is rejected too. On failure the output is left
  // untouched.
  if (!(clip.w > 1e-6f)) return false;
  const float nx = clip.x / clip.w;
  const float ny = clip.y / clip.w;
  if (!std::isfinite(nx) || !std::isfinite(ny)) return false;
  // Maps -1..1 to the rectangle, with y flipped because screen y grows downwards. For a rectangle
  // at (100, 50) of 800 by 600, the clip centre (0, 0) lands on (500, 350) and ny = 1 on the top
  // edge at 50.
  out->x = s.rectMin.x + (nx * 0.5f + 0.5f) * s.rectSize.x;
  out->y = s.rectMin.y + (0.5f - ny * 0.5f) * s.rectSize.y;
  return true;
}

// The ray under a screen point.
bool MouseRay(const State& s, const Layout& l, ImVec2 mouse, Vec3* origin, Vec3* direction) {
  // An empty rectangle would divide by zero below, so it gives no ray and no drag can start or
  // advance.
  if (!(s.rectSize.x > 0.0f) || !(s.rectSize.y > 0.0f)) return false;
  const float nx = (mouse.x - s.rectMin.x) / s.rectSize.x * 2.0f - 1.0f;
  const float ny = 1.0f - (mouse.y - s.rectMin.y) / s.rectSize.y * 2.0f;
  // Two points at different depths under the same pixel are taken back to world space; the ray
  // runs from the first towards the second.
  const Vec4 n = l.inverseViewProjection * Vec4(nx, ny, -1.0f, 1.0f);
  const Vec4 f = l.inverseViewProjection * Vec4(nx, ny, 1.0f, 1.0f);
  if (std::fabs(n.w) < 1e-12f || std::fabs(f.w) < 1e-12f) return false;
  const Vec3 a(n.x / n.w, n.y / n.w, n.z / n.w);
  const Vec3 b(f.x / f.w, f.y / f.w, f.z / f.w);
  *origin = a;
  *direction = Unit(b - a);
  return Core::Math::LengthSquared(*direction) > 0.0f && std::isfinite(direction->x);
}

// Where the ray cuts the plane, in front of its origin.
bool RayPlane(const Vec3& origin, const Vec3& direction, const Vec3& point, const Vec3& normal, Vec3* hit) {
  const float denominator = Core::Math::Dot(direction, normal);
  // A ray almost parallel to the plane would cut it extremely far away or not at all.
  if (std::fabs(denominator) < 1e-6f) return false;
  const float t = Core::Math::Dot(point - origin, normal) / denominator;
  // A cut behind the ray's origin is refused, and the negated comparison refuses a NaN as well.
  if (!(t >= 0.0f) || !std::isfinite(t)) return false;
  *hit = origin + t * direction;
  return true;
}

float DistanceToSegment(ImVec2 p, ImVec2 a, ImVec2 b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float l2 = dx * dx + dy * dy;
  // The foot of the perpendicular as a fraction of the segment; a segment of zero length counts as
  // the point a. For a = (0, 0), b = (10, 0) and p = (3, 4), t is 0.3 and the distance 4; for p =
  // (-3, 4), t is clamped to 0 and the distance is 5.
  float t = l2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - p.x;
  const float ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

float Distance(ImVec2 a, ImVec2 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// The point is inside when it lies on the same side of all four edges. Either winding is accepted,
// because a plane square seen from behind runs the other way round. The corners must go round a
// convex shape in order.
bool InsideQuad(ImVec2 p, const ImVec2 (&q)[4]) {
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const ImVec2 a = q[i];
    const ImVec2 b = q[(i + 1) % 4];
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const int s = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
    // A point exactly on an edge's line has no side and decides nothing. If all four edges give
    // zero, the quad is collapsed and the result is false.
    if (s == 0) continue;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return sign != 0;
}

float RoundTo(float value, float step) { return step > 0.0f ? std::round(value / step) * step : value; }

// Two unit vectors across `axis`.
void Across(const Vec3& axis, Vec3* u, Vec3* v) {
  // The helper must not be nearly parallel to the axis or the cross product would vanish; an axis
  // close to x therefore takes y instead.
  const Vec3 other = std::fabs(axis.x) < 0.9f ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 1.0f, 0.0f);
  *u = Unit(Core::Math::Cross(axis, other));
  *v = Core::Math::Cross(axis, *u);
}

// Gathers what one camera and one matrix fix for the frame. Manipulate builds it up to three
// times: from the press matrix to advance a drag, from the incoming matrix to find the handle
// under the mouse, and from the changed matrix to draw.
Layout MakeLayout(const State& s, const Mat4x4& view, const Mat4x4& projection, Operation operation, Mode mode,
                  const Mat4x4& matrix) {
  Layout l;
  l.viewProjection = projection * view;
  // Inverse works in place, so the product is copied first and both directions are kept.
  l.inverseViewProjection = l.viewProjection;
  Core::Math::Inverse(l.inverseViewProjection);
  Mat4x4 inverseView = view;
  Core::Math::Inverse(inverseView);
  l.eye = Translation(inverseView);
  l.origin = Translation(matrix);
  const Vec3 world[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  for (int i = 0; i < 3; ++i) {
    const Vec3 c = Unit(Column(matrix, i));
    l.localAxes[i] = Core::Math::LengthSquared(c) > 0.0f ? c : world[i];
  }
  // The world mode counts for translation and rotation only. Scaling and bounds work on the
  // matrix's own axes in either mode, since their factors are applied in its own space.
  const bool worldAxes = mode == WORLD && (operation == TRANSLATE || operation == ROTATE);
  for (int i = 0; i < 3; ++i) l.axes[i] = worldAxes ? world[i] : l.localAxes[i];
  l.toOrigin = Unit(l.origin - l.eye);
  // With the eye exactly on the centre there is no direction between them, so the view's third
  // row, negated, stands in as the viewing direction of a camera that looks down its own -z.
  if (Core::Math::LengthSquared(l.toOrigin) == 0.0f) l.toOrigin = Unit(Vec3(-view.m[8], -view.m[9], -view.m[10]));
  l.axisPixels = std::max(kMinAxisPixels, kSizeFraction * s.rectSize.y);
  l.valid = Project(s, l.viewProjection, l.origin, &l.centre);
  // The layout goes back with length still 1; its users check valid before they draw or pick.
  if (!l.valid) return l;
  // The world length that spans axisPixels at the centre, measured along the camera's right.
  const Vec3 right = Unit(Vec3(view.m[0], view.m[1], view.m[2]));
  ImVec2 side;
  if (Project(s, l.viewProjection, l.origin + right, &side)) {
    const float pixels = Distance(side, l.centre);
    // If one world unit to the right covers 50 pixels and an axis should cover 108, the axis is
    // 2.16 units long. A step too small to measure leaves the length at 1.
    if (pixels > 1e-4f) l.length = l.axisPixels / pixels;
  }
  return l;
}

// The screen points of the handles of `operation` in layout `l`, with their visibility.
struct Handles {
  // Indexed by Part. Manipulate copies this and the flags below into the state, where HandlePoint
  // reads them.
  std::array<ImVec2, kPartCount> point{};
  std::array<bool, kPartCount> shown{};
  ImVec2 axisFrom[3];               // the grabbing part of each axis, on screen
  ImVec2 axisTo[3];
  bool axisShown[3] = {false, false, false};
  ImVec2 plane[3][4];               // the plane squares (index: the normal's axis)
  bool planeShown[3] = {false, false, false};
  std::array<ImVec2, kRingSegments + 1> ring[3];
  // Tells for each ring point whether it lies on the half towards the viewer. Hit and Draw both
  // skip a segment unless both its ends do, so what can be grabbed is what is drawn.
  std::array<bool, kRingSegments + 1> ringFront[3];
  bool ringShown[3] = {false, false, false};
  float screenRing = 0.0f;          // radius of the screen ring, pixels
  ImVec2 corner[8];                 // bounds
  bool cornerShown[8] = {};
  ImVec2 face[6];
  bool faceShown[6] = {};
};

// The box is three minima followed by three maxima. Bits 0, 1 and 2 of k choose the maximum for x,
// y and z: k = 5 is maximum x, minimum y, maximum z. The opposite corner is 7 - k.
Vec3 BoundsCorner(const float* b, int k) {
  return {(k & 1) != 0 ? b[3] : b[0], (k & 2) != 0 ? b[4] : b[1], (k & 4) != 0 ? b[5] : b[2]};
}

// k / 2 is the axis and an odd k the maximum side: k = 3 is the centre of the face at maximum y.
// Flipping the lowest bit gives the opposite face.
Vec3 BoundsFace(const float* b, int k) {
  Vec3 c((b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f);
  const int axis = k / 2;
  const float value = (k % 2) != 0 ? b[3 + axis] : b[axis];
  if (axis == 0) c.x = value;
  if (axis == 1) c.y = value;
  if (axis == 2) c.z = value;
  return c;
}

// Projects the handles of one operation and decides which are shown. Hit and Draw work from this
// result alone, so picking and drawing agree. The matrix and the box are read for bounds only, and
// the box must then not be null.
Handles MakeHandles(const State& s, const Layout& l, Operation operation, const Mat4x4& matrix, const float* bounds) {
  Handles h;
  if (!l.valid) return h;
  auto set = [&h](Part part, ImVec2 p) {
    h.point[static_cast<std::size_t>(part)] = p;
    h.shown[static_cast<std::size_t>(part)] = true;
  };
  const Vec3* axes = operation == SCALE ? l.localAxes : l.axes;
  if (operation == TRANSLATE || operation == SCALE) {
    const Part base = operation == TRANSLATE ? Part::TranslateX : Part::ScaleX;
    for (int i = 0; i < 3; ++i) {
      ImVec2 tip;
      ImVec2 from;
      ImVec2 at;
      // An axis needs all three points in front of the camera. The third, at 0.8 of the length, is
      // the point reported for the handle and lies on the part that can be grabbed.
      if (!Project(s, l.viewProjection, l.origin + axes[i] * l.length, &tip) ||
          !Project(s, l.viewProjection, l.origin + axes[i] * (l.length * kAxisStart), &from) ||
          !Project(s, l.viewProjection, l.origin + axes[i] * (l.length * 0.8f), &at)) {
        continue;
      }
      // Drops an axis that points almost at or away from the camera. As axisPixels is at least 40,
      // a shown tip is at least 6 pixels from the centre, which Draw relies on when it divides by
      // that distance.
      if (Distance(tip, l.centre) < kHiddenAxis * l.axisPixels) continue;
      h.axisFrom[i] = from;
      h.axisTo[i] = tip;
      h.axisShown[i] = true;
      set(Offset(base, i), at);
    }
    set(operation == TRANSLATE ? Part::TranslateScreen : Part::ScaleUniform, l.centre);
  }
  if (operation == TRANSLATE) {
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(Core::Math::Dot(axes[k], l.toOrigin)) < kHiddenPlane) continue;
      // The square with normal k is spanned by the next two axes in cyclic order: k = 0 gives y
      // and z, 1 gives z and x, 2 gives x and y. The order of the plane handles in Part has to
      // match.
      const Vec3& a = axes[(k + 1) % 3];
      const Vec3& b = axes[(k + 2) % 3];
      // The corners go round the square without crossing, as InsideQuad and the filled drawing
      // need.
      const float st[4][2] = {{kPlaneNear, kPlaneNear}, {kPlaneFar, kPlaneNear}, {kPlaneFar, kPlaneFar}, {kPlaneNear, kPlaneFar}};
      bool ok = true;
      for (int c = 0; c < 4 && ok; ++c) {
        ok = Project(s, l.viewProjection, l.origin + (a * st[c][0] + b * st[c][1]) * l.length, &h.plane[k][c]);
      }
      ImVec2 middle;
      const float m = (kPlaneNear + kPlaneFar) * 0.5f;
      if (!ok || !Project(s, l.viewProjection, l.origin + (a * m + b * m) * l.length, &middle)) continue;
      h.planeShown[k] = true;
      set(Offset(Part::TranslateYZ, k), middle);
    }
  }
  if (operation == ROTATE) {
    const Vec3 toEye = -l.toOrigin;
    for (int i = 0; i < 3; ++i) {
      // A ring seen edge on is a line that gives no angle to drag by.
      if (std::fabs(Core::Math::Dot(axes[i], l.toOrigin)) < kHiddenPlane) continue;
      Vec3 u;
      Vec3 v;
      Across(axes[i], &u, &v);
      bool ok = true;
      float best = -1.0f;
      ImVec2 bestPoint;
      // One point more than there are segments: the last repeats the first, so segment k can use k
      // and k + 1 without wrapping round.
      for (int k = 0; k <= kRingSegments && ok; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(kRingSegments) * 6.2831855f;
        const Vec3 offset = (u * std::cos(t) + v * std::sin(t)) * l.length;
        ok = Project(s, l.viewProjection, l.origin + offset, &h.ring[i][k]);
        // The small negative margin lets points slightly behind the centre count as front, so the
        // visible arc reaches its outline and a ring facing the camera is not broken up by
        // rounding.
        h.ringFront[i][k] = Core::Math::Dot(offset, toEye) >= -0.02f * l.length;
        if (ok && h.ringFront[i][k]) {
          const float d = Distance(h.ring[i][k], l.centre);
          // Looks for the front point farthest from the centre on screen as the handle's reported
          // point. The margin keeps the first of almost equal candidates, so rounding does not
          // make it hop around a ring seen face on.
          if (d > best + 0.01f) {
            best = d;
            bestPoint = h.ring[i][k];
          }
        }
      }
      if (!ok || best < kHiddenAxis * l.axisPixels) continue;
      h.ringShown[i] = true;
      set(Offset(Part::RotateX, i), bestPoint);
    }
    // This ring is a circle in pixels, not a projected one: with axes of 108 pixels its radius is
    // 129.6.
    h.screenRing = l.axisPixels * kScreenRing;
    set(Part::RotateScreen, ImVec2(l.centre.x + h.screenRing, l.centre.y));
  }
  if (operation == BOUNDS) {
    for (int k = 0; k < 8; ++k) {
      // Each corner is judged alone, so one behind the camera hides only itself and the edges that
      // end there.
      h.cornerShown[k] = Project(s, l.viewProjection, Core::Math::TransformPoint(matrix, BoundsCorner(bounds, k)), &h.corner[k]);
      if (h.cornerShown[k]) set(Offset(Part::BoundsCorner0, k), h.corner[k]);
    }
    for (int k = 0; k < 6; ++k) {
      h.faceShown[k] = Project(s, l.viewProjection, Core::Math::TransformPoint(matrix, BoundsFace(bounds, k)), &h.face[k]);
      if (h.faceShown[k]) set(Offset(Part::BoundsFace0, k), h.face[k]);
    }
  }
  return h;
}

// The handle under the mouse.
Part Hit(const Layout& l, const Handles& h, Operation operation, ImVec2 mouse) {
  if (!l.valid) return Part::None;
  if (operation == TRANSLATE || operation == SCALE) {
    // The centre is tested first and wins over any axis or plane square that reaches into it.
    if (std::fabs(mouse.x - l.centre.x) <= kCentrePixels && std::fabs(mouse.y - l.centre.y) <= kCentrePixels) {
      return operation == TRANSLATE ? Part::TranslateScreen : Part::ScaleUniform;
    }
    int best = -1;
    // Starting at the pick radius makes one comparison do both jobs: find the nearest axis and
    // refuse any at 6 pixels or more. On a tie the lower axis stays.
    float bestDistance = kPickPixels;
    for (int i = 0; i < 3; ++i) {
      if (!h.axisShown[i]) continue;
      const float d = DistanceToSegment(mouse, h.axisFrom[i], h.axisTo[i]);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    if (best >= 0) return Offset(operation == TRANSLATE ? Part::TranslateX : Part::ScaleX, best);
    // Plane squares come after the axes, so a mouse near an axis line takes the axis even inside a
    // square.
    if (operation == TRANSLATE) {
      for (int k = 0; k < 3; ++k) {
        if (h.planeShown[k] && InsideQuad(mouse, h.plane[k])) return Offset(Part::TranslateYZ, k);
      }
    }
    return Part::None;
  }
  if (operation == ROTATE) {
    int best = -1;
    float bestDistance = kPickPixels;
    for (int i = 0; i < 3; ++i) {
      if (!h.ringShown[i]) continue;
      for (int k = 0; k < kRingSegments; ++k) {
        if (!h.ringFront[i][k] || !h.ringFront[i][k + 1]) continue;
        const float d = DistanceToSegment(mouse, h.ring[i][k], h.ring[i][k + 1]);
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
    }
    if (best >= 0) return Offset(Part::RotateX, best);
    // The axis rings have been tried already and win where they pass close to the screen ring.
    if (std::fabs(Distance(mouse, l.centre) - h.screenRing) < kPickPixels) return Part::RotateScreen;
    return Part::None;
  }
  // Bounds: the nearest handle.
  Part best = Part::None;
  // Corners and faces compete for the same shortest distance; on a tie the corner, tested first,
  // stays.
  float bestDistance = kBoundsPickPixels;
  for (int k = 0; k < 8; ++k) {
    if (!h.cornerShown[k]) continue;
    const float d = Distance(mouse, h.corner[k]);
    if (d < bestDistance) {
      bestDistance = d;
      best = Offset(Part::BoundsCorner0, k);
    }
  }
  for (int k = 0; k < 6; ++k) {
    if (!h.faceShown[k]) continue;
    const float d = Distance(mouse, h.face[k]);
    if (d < bestDistance) {
      bestDistance = d;
      best = Offset(Part::BoundsFace0, k);
    }
  }
  return best;
}

// Grabs `part` at the press; false when the view gives no plane to drag on.
bool StartDrag(State& s, const Layout& l, Part part, const Mat4x4& matrix, const float* bounds, ImVec2 mouse) {
  // Filled in a local copy and stored only at the end, so a refused press leaves the state as it
  // was.
  Drag d;
  d.part = part;
  d.start = matrix;
  d.result = matrix;
  d.origin = l.origin;
  for (int i = 0; i < 3; ++i) d.axes[i] = l.axes[i];
  d.startMouse = mouse;
  d.planePoint = l.origin;
  const bool scaleAxis = InRange(part, Part::ScaleX, Part::ScaleZ);
  if (InRange(part, Part::TranslateX, Part::TranslateZ) || scaleAxis) {
    const int i = scaleAxis ? IndexFrom(part, Part::ScaleX) : IndexFrom(part, Part::TranslateX);
    const Vec3 a = scaleAxis ? l.localAxes[i] : l.axes[i];
    if (scaleAxis) d.axes[i] = a;
    // Removes the axis's part from the viewing direction, which leaves a plane that contains the
    // axis and faces the camera as far as possible. For the axis (1, 0, 0) and the view (0.6, 0,
    // -0.8) the normal is (0, 0, -1). Looking straight along the axis leaves zero, which is
    // refused below.
    d.planeNormal = Unit(l.toOrigin - Core::Math::Dot(l.toOrigin, a) * a);
  } else if (InRange(part, Part::TranslateYZ, Part::TranslateXY)) {
    d.planeNormal = l.axes[IndexFrom(part, Part::TranslateYZ)];
  } else if (part == Part::TranslateScreen || part == Part::RotateScreen) {
    d.planeNormal = l.toOrigin;
  } else if (InRange(part, Part::RotateX, Part::RotateZ)) {
    d.planeNormal = l.axes[IndexFrom(part, Part::RotateX)];
  } else if (InRange(part, Part::BoundsCorner0, Part::BoundsFace5)) {
    const Vec3 mid((bounds[0] + bounds[3]) * 0.5f, (bounds[1] + bounds[4]) * 0.5f, (bounds[2] + bounds[5]) * 0.5f);
    if (InRange(part, Part::BoundsCorner0, Part::BoundsCorner7)) {
      const int k = IndexFrom(part, Part::BoundsCorner0);
      d.handle = BoundsCorner(bounds, k);
      // 7 - k flips all three bits, giving the corner diagonally opposite: for k = 5 that is
      // corner 2.
      d.anchor = BoundsCorner(bounds, 7 - k);
      d.axisMoves[0] = d.axisMoves[1] = d.axisMoves[2] = true;
    } else {
      const int k = IndexFrom(part, Part::BoundsFace0);
      d.handle = BoundsFace(bounds, k);
      d.anchor = BoundsFace(bounds, k ^ 1);
      // A face changes only the axis it is perpendicular to; the other two keep a factor of 1.
      d.axisMoves[k / 2] = true;
    }
    (void)mid;
    d.handleWorld = Core::Math::TransformPoint(matrix, d.handle);
    // The plane passes through the handle and not the matrix's centre, so the cut points move at
    // the handle's depth and it stays under the mouse.
    d.planePoint = d.handleWorld;
    d.planeNormal = Unit(d.handleWorld - l.eye);
  }
  // The uniform scale is driven by mouse pixels alone and has no plane, so it skips the ray that
  // all other handles need.
  if (part != Part::ScaleUniform) {
    if (Core::Math::LengthSquared(d.planeNormal) == 0.0f) return false;
    Vec3 rayOrigin;
    Vec3 rayDirection;
    if (!MouseRay(s, l, mouse, &rayOrigin, &rayDirection) ||
        !RayPlane(rayOrigin, rayDirection, d.planePoint, d.planeNormal, &d.startHit)) {
      return false;
    }
  }
  if (InRange(part, Part::RotateX, Part::RotateScreen)) {
    // The turn is measured from here. A press that cuts the plane exactly at the centre has no
    // direction and starts no drag.
    d.previousDirection = Unit(d.startHit - d.origin);
    if (Core::Math::LengthSquared(d.previousDirection) == 0.0f) return false;
  }
  if (scaleAxis) {
    d.startAlong = Core::Math::Dot(d.startHit - d.origin, d.axes[IndexFrom(part, Part::ScaleX)]);
    if (std::fabs(d.startAlong) < 1e-6f) return false;
  }
  // Only the drag data is stored here; the caller sets using_ when this returns true.
  s.drag = d;
  return true;
}

// For the axis and uniform scales: a negative factor is raised to the minimum too, so dragging
// past the centre shrinks the object but does not mirror it. A factor that is not finite leaves
// the size unchanged.
float ClampFactor(float f) {
  if (!std::isfinite(f)) return 1.0f;
  return std::max(f, kMinScaleFactor);
}

// The drag's result for this frame's mouse.
Mat4x4 DragResult(State& s, const Layout& l, const float* snap, const float* boundsSnap, ImVec2 mouse) {
  Drag& d = s.drag;
  const Part part = d.part;
  if (part == Part::ScaleUniform) {
    // 50 pixels to the right give 1.5. 100 to the left give 0, which ClampFactor raises to 0.001.
    float f = 1.0f + (mouse.x - d.startMouse.x) / kUniformPixels;
    if (snap != nullptr) f = RoundTo(f, snap[0]);
    f = ClampFactor(f);
    return d.start * ScaleMatrix(Vec3(f, f, f));
  }
  Vec3 rayOrigin;
  Vec3 rayDirection;
  Vec3 hit;
  if (!MouseRay(s, l, mouse, &rayOrigin, &rayDirection) ||
      !RayPlane(rayOrigin, rayDirection, d.planePoint, d.planeNormal, &hit)) {
    return d.result;
  }
  if (InRange(part, Part::TranslateX, Part::TranslateScreen)) {
    // Measured from where the press ray cut the plane, so the object keeps its offset to the mouse
    // instead of jumping its centre under it.
    Vec3 delta = hit - d.startHit;
    if (InRange(part, Part::TranslateX, Part::TranslateZ)) {
      const Vec3& a = d.axes[IndexFrom(part, Part::TranslateX)];
      delta = Core::Math::Dot(delta, a) * a;
    }
    if (snap != nullptr) {
      Vec3 snapped(0.0f, 0.0f, 0.0f);
      // Rounds the movement since the press, not the final position, separately along each axis of
      // the press frame: 1.3 units with a step of 0.5 become 1.5. The snap must hold three values
      // here; an axis whose step is 0 moves freely.
      for (int i = 0; i < 3; ++i) snapped += RoundTo(Core::Math::Dot(delta, d.axes[i]), snap[i]) * d.axes[i];
      delta = snapped;
    }
    Mat4x4 r = d.start;
    SetTranslation(r, d.origin + delta);
    return r;
  }
  if (InRange(part, Part::RotateX, Part::RotateScreen)) {
    const Vec3 direction = Unit(hit - d.origin);
    if (Core::Math::LengthSquared(direction) > 0.0f) {
      const Vec3& n = d.planeNormal;
      // Adds the signed angle since the previous frame, which lets the total pass half a turn: 170
      // degrees plus 20 gives 190, where one angle measured from the press would give -170. A move
      // of more than half a turn within a frame counts as the shorter way round.
      d.angle += std::atan2(Core::Math::Dot(Core::Math::Cross(d.previousDirection, direction), n),
                            Core::Math::Dot(d.previousDirection, direction));
      d.previousDirection = direction;
    }
    // The snap is in degrees and applies to the total. With 15 degrees, a turn of 22 gives 15 and
    // one of 23 gives 30.
    const float angle = snap != nullptr ? RoundTo(d.angle, snap[0] * kDegreesToRadians) : d.angle;
    Mat4x4 linear = d.start;
    // With the translation cleared, the rotation multiplied on the left turns the object about its
    // own centre; the position is put back afterwards. Left in, it would swing the object around
    // the world origin.
    SetTranslation(linear, Vec3(0.0f, 0.0f, 0.0f));
    Mat4x4 r = RotationMatrix(d.planeNormal, angle) * linear;
    SetTranslation(r, d.origin);
    return r;
  }
  if (InRange(part, Part::ScaleX, Part::ScaleZ)) {
    const int i = IndexFrom(part, Part::ScaleX);
    // The ratio of the two distances along the axis: pressed at 0.8 and now at 1.2, the factor is
    // 1.5.
    float f = Core::Math::Dot(hit - d.origin, d.axes[i]) / d.startAlong;
    if (snap != nullptr) f = RoundTo(f, snap[0]);
    f = ClampFactor(f);
    Vec3 factors(1.0f, 1.0f, 1.0f);
    factors[i] = f;
    return d.start * ScaleMatrix(factors);
  }
  // Bounds: the handle follows the mouse in the plane facing the camera; the anchor stays.
  Mat4x4 inverseStart = d.start;
  Core::Math::Inverse(inverseStart);
  // The handle is shifted by the mouse's movement in the plane and then taken into the matrix's
  // own space, where the box lies along the axes and each one can be treated alone.
  const Vec3 moved = Core::Math::TransformPoint(inverseStart, d.handleWorld + (hit - d.startHit));
  Vec3 factors(1.0f, 1.0f, 1.0f);
  for (int i = 0; i < 3; ++i) {
    if (!d.axisMoves[i]) continue;
    const float extent = d.handle[i] - d.anchor[i];
    // A box that is flat along this axis has no size to scale, so its factor stays 1.
    if (std::fabs(extent) < 1e-12f) continue;
    float wanted = moved[i] - d.anchor[i];
    if (boundsSnap != nullptr && boundsSnap[i] > 0.0f) {
      // The box's size in world units along this axis, in steps of the snap.
      const float unit = Core::Math::Length(Column(d.start, i));
      // The snap counts world units while the box is measured in local ones. With a column length
      // of 2, a wanted size of 0.7 is 1.4 world units; a step of 0.5 makes that 1.5, so 0.75
      // locally.
      if (unit > 1e-12f) wanted = RoundTo(wanted * unit, boundsSnap[i]) / unit;
    }
    float f = wanted / extent;
    if (!std::isfinite(f)) f = 1.0f;
    // Only the size of the factor is limited, not its sign: pulling a handle past its anchor
    // mirrors the box, unlike the other scale handles. A factor near zero keeps its side.
    if (std::fabs(f) < kMinScaleFactor) f = f < 0.0f ? -kMinScaleFactor : kMinScaleFactor;
    factors[i] = f;
  }
  // Read from the right: the anchor moves to zero, the box is scaled, the anchor moves back, then
  // the start matrix applies. With the anchor at -0.5 and a factor of 2, a handle at 0.5 goes to
  // 1.5 while the anchor stays at -0.5.
  return d.start * TranslationMatrix(d.anchor) * ScaleMatrix(factors) * TranslationMatrix(-d.anchor);
}

ImU32 ColourOf(Part part, Part hovered, ImU32 colour) { return part == hovered ? kHighlight : colour; }

// The draw order puts plane squares under the axes and the centre handle on top, matching the
// order in which Hit prefers them.
void Draw(ImDrawList* list, const Layout& l, const Handles& h, Operation operation, Part hot) {
  if (list == nullptr || !l.valid) return;
  if (operation == TRANSLATE || operation == SCALE) {
    const Part base = operation == TRANSLATE ? Part::TranslateX : Part::ScaleX;
    if (operation == TRANSLATE) {
      for (int k = 0; k < 3; ++k) {
        if (!h.planeShown[k]) continue;
        const Part part = Offset(Part::TranslateYZ, k);
        // Replaces the alpha byte, the highest one in ImGui's default packing, with 0x80 so the
        // scene shows through the square.
        const ImU32 c = part == hot ? kHighlight : ((kAxisColours[k] & 0x00FFFFFFu) | 0x80000000u);
        list->AddQuadFilled(h.plane[k][0], h.plane[k][1], h.plane[k][2], h.plane[k][3], c);
      }
    }
    for (int i = 0; i < 3; ++i) {
      if (!h.axisShown[i]) continue;
      const ImU32 c = ColourOf(Offset(base, i), hot, kAxisColours[i]);
      list->AddLine(l.centre, h.axisTo[i], c, 3.0f);
      const float dx = h.axisTo[i].x - l.centre.x;
      const float dy = h.axisTo[i].y - l.centre.y;
      const float len = std::sqrt(dx * dx + dy * dy);
      // The division relies on MakeHandles hiding axes whose tip is too near the centre. The unit
      // direction and its perpendicular then give the arrow head a fixed size in pixels.
      const ImVec2 dir(dx / len, dy / len);
      const ImVec2 side(-dir.y, dir.x);
      const ImVec2 tip = h.axisTo[i];
      if (operation == TRANSLATE) {
        const ImVec2 head(tip.x + dir.x * 12.0f, tip.y + dir.y * 12.0f);
        list->AddTriangleFilled(head, ImVec2(tip.x + side.x * 6.0f, tip.y + side.y * 6.0f),
                                ImVec2(tip.x - side.x * 6.0f, tip.y - side.y * 6.0f), c);
      } else {
        list->AddRectFilled(ImVec2(tip.x - 5.0f, tip.y - 5.0f), ImVec2(tip.x + 5.0f, tip.y + 5.0f), c);
      }
    }
    const Part centre = operation == TRANSLATE ? Part::TranslateScreen : Part::ScaleUniform;
    const ImU32 c = ColourOf(centre, hot, kScreenColour);
    if (operation == TRANSLATE) {
      list->AddCircle(l.centre, kCentrePixels, c, 16, 2.0f);
    } else {
      list->AddRectFilled(ImVec2(l.centre.x - kCentrePixels, l.centre.y - kCentrePixels),
                          ImVec2(l.centre.x + kCentrePixels, l.centre.y + kCentrePixels), c);
    }
    return;
  }
  if (operation == ROTATE) {
    for (int i = 0; i < 3; ++i) {
      if (!h.ringShown[i]) continue;
      const ImU32 c = ColourOf(Offset(Part::RotateX, i), hot, kAxisColours[i]);
      for (int k = 0; k < kRingSegments; ++k) {
        if (h.ringFront[i][k] && h.ringFront[i][k + 1]) list->AddLine(h.ring[i][k], h.ring[i][k + 1], c, 2.5f);
      }
    }
    list->AddCircle(l.centre, h.screenRing, ColourOf(Part::RotateScreen, hot, kScreenColour), kRingSegments, 2.0f);
    return;
  }
  // Bounds: the box's twelve edges, then the handles.
  for (int k = 0; k < 8; ++k) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int other = k | bit;
      // Setting a bit that is already set gives the same corner and is skipped, so each edge is
      // drawn once, from its lower corner: corner 3 joins only corner 7. Eight corners with three
      // bits each, halved, make the twelve edges.
      if (other == k || !h.cornerShown[k] || !h.cornerShown[other]) continue;
      list->AddLine(h.corner[k], h.corner[other], kBoundsColour, 1.5f);
    }
  }
  for (int k = 0; k < 8; ++k) {
    if (!h.cornerShown[k]) continue;
    const ImU32 c = ColourOf(Offset(Part::BoundsCorner0, k), hot, kBoundsColour);
    list->AddRectFilled(ImVec2(h.corner[k].x - 4.0f, h.corner[k].y - 4.0f), ImVec2(h.corner[k].x + 4.0f, h.corner[k].y + 4.0f), c);
  }
  for (int k = 0; k < 6; ++k) {
    if (!h.faceShown[k]) continue;
    list->AddCircleFilled(h.face[k], 4.0f, ColourOf(Offset(Part::BoundsFace0, k), hot, kAxisColours[k / 2]));
  }
}

}  // namespace

// Call once per frame before Manipulate. A drag during which Manipulate was not called since the
// previous BeginFrame is dropped here, so a gizmo that was hidden for a frame does not resume an
// old drag when it returns.
void BeginFrame() {
  State& s = GetState();
  if (s.using_ && !s.calledSinceBegin) {
    s.using_ = false;
    s.drag = Drag();
  }
  s.calledSinceBegin = false;
  // The draw list is forgotten each frame, so SetDrawlist has to follow this call; otherwise
  // Manipulate draws on the current window's list.
  s.drawList = nullptr;
}

// Switching off ends a drag at once. The caller's matrix keeps the last value Manipulate wrote, as
// nothing restores the one from the press.
void Enable(bool enable) {
  State& s = GetState();
  s.enabled = enable;
  if (!enable) {
    s.using_ = false;
    s.drag = Drag();
    s.hovered = Part::None;
    s.hasPoint.fill(false);
  }
}

void SetDrawlist(ImDrawList* drawList) { GetState().drawList = drawList; }

// The rectangle uses the same screen coordinates as ImGui's mouse position, and projection, mouse
// ray and hover test all depend on it. Negative sizes become 0.
void SetRect(float x, float y, float width, float height) {
  State& s = GetState();
  s.rectMin = ImVec2(x, y);
  s.rectSize = ImVec2(std::max(0.0f, width), std::max(0.0f, height));
}

// Runs one frame in a fixed order: advance or end a drag, look for a press, write the matrix, then
// lay out and draw. Returns whether the matrix changed in this call, so the press itself returns
// false.
bool Manipulate(const Core::Math::Mat4x4& view, const Core::Math::Mat4x4& projection, Operation operation, Mode mode,
                Core::Math::Mat4x4& matrix, Core::Math::Mat4x4* deltaMatrix, const float* snap, const float* localBounds,
                const float* boundsSnap) {
  State& s = GetState();
  s.calledSinceBegin = true;
  // Cleared before the early return, so HandlePoint reports nothing while the gizmo is disabled.
  s.hasPoint.fill(false);
  if (deltaMatrix != nullptr) *deltaMatrix = Mat4x4::Identity();
  if (!s.enabled || ImGui::GetCurrentContext() == nullptr) {
    s.hovered = Part::None;
    return false;
  }
  const float unitBox[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  const float* bounds = localBounds != nullptr ? localBounds : unitBox;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 mouse = io.MousePos;

  Mat4x4 result = matrix;
  if (s.using_) {
    // On release the incoming matrix stays as it is, since the previous frame's result has already
    // been handed out. The hover test below then runs in the same frame.
    if (!io.MouseDown[0]) {
      s.using_ = false;
      s.drag = Drag();
    } else {
      // Uses this frame's camera with the press matrix, so the mouse ray stays right when the
      // camera moves during a drag.
      const Layout pressLayout = MakeLayout(s, view, projection, operation, mode, s.drag.start);
      // Bounds have their own snap in world units, so the general one is withheld from them.
      result = DragResult(s, pressLayout, operation == BOUNDS ? nullptr : snap, boundsSnap, mouse);
      s.drag.result = result;
    }
  }
  const Layout input = MakeLayout(s, view, projection, operation, mode, matrix);
  const Handles inputHandles = MakeHandles(s, input, operation, matrix, bounds);
  if (!s.using_) {
    const bool inRect = mouse.x >= s.rectMin.x && mouse.y >= s.rectMin.y && mouse.x <= s.rectMin.x + s.rectSize.x &&
                        mouse.y <= s.rectMin.y + s.rectSize.y;
    // A press counts only when the window is hovered and no ImGui item is active, so dragging a
    // slider across the gizmo does not grab it.
    const bool free = ImGui::IsWindowHovered() && inRect && !ImGui::IsAnyItemActive();
    s.hovered = free ? Hit(input, inputHandles, operation, mouse) : Part::None;
    if (s.hovered != Part::None && ImGui::IsMouseClicked(0) &&
        StartDrag(s, input, s.hovered, matrix, bounds, mouse)) {
      s.using_ = true;
    }
  } else {
    // The held handle stays highlighted, and IsOver stays true, even when the mouse has left it.
    s.hovered = s.drag.part;
  }

  const bool changed = result != matrix;
  if (changed && deltaMatrix != nullptr) {
    // Has to happen before the matrix is overwritten. The delta goes on the left, result = delta *
    // old, so it is a world-space change that can be applied to other objects as well.
    Mat4x4 inverse = matrix;
    Core::Math::Inverse(inverse);
    *deltaMatrix = result * inverse;
  }
  matrix = result;

  // A changed matrix gets a new layout and new handles, so the drawing follows the object in this
  // frame and not one behind; otherwise those used for picking are reused.
  const Layout drawn = changed ? MakeLayout(s, view, projection, operation, mode, result) : input;
  const Handles handles = changed ? MakeHandles(s, drawn, operation, result, bounds) : inputHandles;
  s.layout = drawn;
  s.points = handles.point;
  s.hasPoint = handles.shown;
  Draw(s.drawList != nullptr ? s.drawList : ImGui::GetWindowDrawList(), drawn, handles, operation, s.hovered);
  return changed;
}

bool IsUsing() { return GetState().using_; }

// Also true during a drag, because Manipulate then reports the held handle as hovered.
bool IsOver() { return GetState().hovered != Part::None; }

Part HoveredPart() { return GetState().hovered; }

bool IsEnabled() { return GetState().enabled; }

// Gives the screen position a handle had at the last drawing. False for hidden handles, those of
// another operation, and numbers outside the enum; the pointer may be null to ask only whether it
// is shown.
bool HandlePoint(Part part, ImVec2* point) {
  const State& s = GetState();
  const std::size_t i = static_cast<std::size_t>(part);
  if (i >= kPartCount || !s.hasPoint[i]) return false;
  if (point != nullptr) *point = s.points[i];
  return true;
}

// Uses the camera of the last Manipulate call that drew, together with the current rectangle, so
// call it after Manipulate. The output is written only on success.
bool ProjectPoint(const Core::Math::Vec3& world, ImVec2* point) {
  const State& s = GetState();
  ImVec2 p;
  if (!Project(s, s.layout.viewProjection, world, &p)) return false;
  if (point != nullptr) *point = p;
  return true;
}

}  // namespace Quor::Editor::Gizmo
