// The wire shapes of the debug display, drawn with Vantor::lineBatcher into the set its target
// names, each 2 pixels wide: the editor grid with its axis markers, rigid-body colliders, camera
// frustums, light gizmos, waypoint graphs and splines. The debug-draw system calls them; the
// physics and AI subsystems call DrawCollider and DrawWaypointGraph from the hooks they give it
// (graphics/DebugDrawSystem.h), since their components live above the renderer.
#pragma once
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/RenderEnums.h"

namespace Quor {

struct CatmullRomSpline3D;

namespace DebugShapes {

using Core::Math::Mat4x4;
using Core::Math::Vec3;

// The colours of the shapes.
inline const Color4 kGridColour{0.5f, 0.5f, 0.5f, 0.25f};
inline const Color4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
inline const Color4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
inline const Color4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};
inline const Color4 kTeal{0.0f, 0.5f, 0.5f, 1.0f};
inline const Color4 kCycle{0.0f, 0.0f, 0.0f, -1.0f};  // the renderer's default: the colour cycle

// A Rigidbody's "Collider Type" values.
inline constexpr i32 kColliderNone = 0;
inline constexpr i32 kColliderSphere = 1;
inline constexpr i32 kColliderBox = 2;
inline constexpr i32 kColliderCapsule = 3;

// One edge of a waypoint graph: indices into its points, and a weight.
struct WaypointEdge {
  i32 a = 0;       // first point
  i32 b = 0;       // second point
  i32 weight = 0;  // cost of the edge (not drawn)
};

// The ground grid (101 lines each way, 0.5 apart, over -25 .. 25 in x and z) and the red, green
// and blue axis markers 0.2 long from (0, 0.01, 0): 205 segments, identity matrix.
void DrawGrid();
// A collider in green, with W the entity's world matrix and `scale` its world scale: a box of
// half extents `size` around `centre` (scaled with the entity); a sphere of radius r x sx; a
// capsule of radius r x sx whose end spheres are h x 0.5 x sy above and below the centre, joined
// by four segments. Spheres and capsules are drawn without the entity's scale, from the scaled
// centre. Nothing for None, any other type, or a scale with a zero or non-finite axis.
void DrawCollider(const Mat4x4& world, const Vec3& scale, i32 colliderType, const Vec3& centre, const Vec3& size,
                  f32 radius, f32 height);
// A camera's frustum in green with W: the near rectangle at z = -near and the far one at
// z = -far, each of half height distance x tan(fov) and half width that x width / height (the
// camera's own projection), and the four edges joining them. Nothing for values that give no
// finite frustum.
void DrawCameraFrustum(const Mat4x4& world, u32 width, u32 height, f32 fovDegrees, f32 nearPlane, f32 farPlane);
// A light's gizmo with W: directional a unit square with an arrow along +z (green); point a
// sphere of `radius` (selected) or 0.2 (green); spot, selected, a teal cone of base radius 0.5 at
// (0, -radius, 0) with its apex at the origin, else a green cone of base radius 0.2 at the origin
// with its apex at (0, 0.5, 0); ambient nothing.
void DrawLightGizmo(const Mat4x4& world, Vantor::LightType type, f32 radius, bool selected);
// A waypoint graph in the colour cycle, identity matrix: for each edge a sphere of radius 0.1 at
// both of its points and the segment between them. Edge indices come from files: an edge naming
// a point that does not exist is skipped, with one warning per entity.
void DrawWaypointGraph(const std::vector<Vec3>& points, const std::vector<WaypointEdge>& edges, u64 entity);
// A spline in the colour cycle, identity matrix: the segments between GetPoint(k / 20), k = 0 ..
// 20 (the whole curve), or k = 0 .. 19 when `selected`.
void DrawSpline(const CatmullRomSpline3D& spline, bool selected);

}  // namespace DebugShapes
}  // namespace Quor
