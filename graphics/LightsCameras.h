// The renderer's own records of camera and light entities: RenderCamera in Vantor::cameras and
// RenderLight in Vantor::lights. The camera and light systems copy the components into them;
// the passes read only the records. Also the camera's matrix operations (projection, UI
// projection and view, look-at, orbit, screen point to world, frustum planes and the frustum
// test of an instance) and the per-light shadow target lists.
//
// Matrices here are the renderer's: 4x4 floats in column-major order, the layout OpenGL takes
// untransposed, kept in a Core::Math::Mat4x4 whose element i is array element i (so the
// struct's own row-major operators see the transpose: use MultiplyColumnMajor and
// TransformColumnMajor below for products).
//
// A camera whose width or height is 0 or below (a Camera component may hold a Height of 0) is
// drawn with an aspect ratio of 1 and its screen points map to the view centre, so no matrix
// gets an infinity or NaN from a division by its size. Clipping planes and fields of view that
// make no frustum (a near plane of 0 or below, a far plane not beyond the near one, a field of
// view of 0 or of a quarter turn and more, values that are not finite numbers) are clamped to
// one before any matrix is made (RenderCamera::ClampFrustum); the camera system warns once per
// camera whose component holds them.
//
// The records belong to the main thread; the camera and light system jobs write the fields of
// their own entities' records, each record from one job, while the tables are not changed.
#pragma once
#include <array>
#include <map>
#include <memory>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/RenderEnums.h"

namespace Vantor {

class FrameBuffer;
struct GeometryInstance;

// Degrees to radians as the renderer's matrices convert them.
inline constexpr f32 kDegreesToRadians = 0.017453292f;

// The product a x b of two column-major matrices (b applied first), column-major.
Core::Math::Mat4x4 MultiplyColumnMajor(const Core::Math::Mat4x4& a, const Core::Math::Mat4x4& b);
// The column-major matrix m times the column vector v.
Core::Math::Vec4 TransformColumnMajor(const Core::Math::Mat4x4& m, const Core::Math::Vec4& v);

// The view matrix of a camera at `eye` looking at `target` with world up (0, 1, 0):
// z = normalise(eye - target), x = normalise((0, 1, 0) x z), y = normalise(z x x); columns
// (x.x, y.x, z.x, 0), (x.y, y.y, z.y, 0), (x.z, y.z, z.z, 0), (-x.eye, -y.eye, -z.eye, 1).
// Looking straight up or down (z parallel to the world up, where the cross product vanishes)
// takes x = (1, 0, 0), so the view stays a rotation.
Core::Math::Mat4x4 LookAt(const Core::Math::Vec3& eye, const Core::Math::Vec3& target);
// The view matrix of the orthonormal frame x, y, z (z pointing back from the view) placed at
// `eye`, laid out as LookAt describes; shared by every look-at.
Core::Math::Mat4x4 ViewFromAxes(const Core::Math::Vec3& x, const Core::Math::Vec3& y, const Core::Math::Vec3& z,
                                const Core::Math::Vec3& eye);

// The frustum every camera is kept in (RenderCamera::ClampFrustum).
inline constexpr f32 kMinNearPlane = 0.001f;      // closest near plane
inline constexpr f32 kMaxNearPlane = 100000.0f;   // farthest near plane
inline constexpr f32 kMaxFarPlane = 1000000.0f;   // farthest far plane
inline constexpr f32 kFallbackDepth = 100.0f;     // far - near when the far plane is not beyond the near one
inline constexpr f32 kMinFieldOfView = 0.1f;      // degrees above the view axis
inline constexpr f32 kMaxFieldOfView = 89.0f;     // degrees above the view axis (90 looks sideways)

// Indices of the six frustum planes in RenderCamera::frustumPlanes.
enum FrustumPlane : i32 {
  kRightPlane = 0,
  kLeftPlane = 1,
  kBottomPlane = 2,
  kTopPlane = 3,
  kFarPlane = 4,
  kNearPlane = 5,
};

// The renderer's record of one camera entity (or of the editor camera, which has none).
struct RenderCamera {
  using Vec3 = Core::Math::Vec3;
  using Vec4 = Core::Math::Vec4;
  using Mat4x4 = Core::Math::Mat4x4;

  i32 width = 1600;                   // picture size in pixels
  i32 height = 900;
  f32 nearPlane = 0.1f;               // clipping distances
  f32 farPlane = 100.0f;
  f32 fov = 30.0f;                    // degrees above the view axis: 30 gives a 60-degree field
  f32 pitch = 0.0f;                   // orbit angles, radians
  f32 yaw = 0.0f;
  f32 orbitRadius = 10.0f;            // distance of the eye from the target when orbiting
  Vec3 eye{0.0f, 0.0f, 10.0f};        // world position of the camera
  Vec3 target{0.0f, 0.0f, 0.0f};      // world point looked at
  Vec3 up{0.0f, 1.0f, 0.0f};          // basis, rebuilt by Orbit and the camera system
  Vec3 forward{0.0f, 0.0f, -1.0f};
  Vec3 right{1.0f, 0.0f, 0.0f};
  Mat4x4 projection = Mat4x4::Identity();  // the last GetProjectionMatrix result
  Mat4x4 view = Mat4x4::Identity();        // the last view built from eye and target
  Mat4x4 uiProjection;                     // the last GetUIProjectionMatrix result (zero until then)
  Mat4x4 uiView;                           // the last GetUIViewMatrix result (zero until then)
  u8 active = 1;                           // the passes draw this camera
  u8 viewChanged = 1;                      // the view must be rebuilt (cleared by the geometry pass)
  u8 projectionChanged = 1;                // the projection must be rebuilt (cleared by the geometry pass)
  u8 useTarget = 0;                        // the camera orbits its target (from the component)
  u8 frustumWarned = 0;                    // the camera system warned that its frustum was clamped
  std::array<Vec4, 6> frustumPlanes{};     // (a, b, c, d) of each FrustumPlane, from UpdateFrustumPlanes

  // width / height, or 1 when either is 0 or below.
  f32 AspectRatio() const;
  // Makes near, far and fov a frustum whose matrices are finite: a near plane that is not a
  // number becomes 0.1, else it is kept in [kMinNearPlane, kMaxNearPlane]; a far plane that is
  // not beyond the near one (or not a number) becomes near + kFallbackDepth, one beyond
  // kMaxFarPlane becomes that; a field of view that is not a number becomes 30, else it is kept
  // in [kMinFieldOfView, kMaxFieldOfView]. True when anything changed (projectionChanged is set
  // then). The matrix operations below call it first.
  bool ClampFrustum();
  // The perspective projection, recomputed and stored while projectionChanged is set (the flag
  // stays set), else the stored one. With t = near x tan(fov) and r = t x aspect: [0] = near / r,
  // [5] = near / t, [10] = -(far + near) / (far - near), [11] = -1,
  // [14] = -2 far near / (far - near), all others 0.
  const Mat4x4& GetProjectionMatrix();
  // The orthographic UI projection over x in +-width / 200, y in +-height / 200 (one unit is
  // 100 pixels, origin at the view centre) and the camera's near and far; computed and stored at
  // every call. A side of 0 or below counts as 1 pixel.
  const Mat4x4& GetUIProjectionMatrix();
  // The UI view, LookAt((0, 0, 10), (0, 0, 0)); computed and stored at every call.
  const Mat4x4& GetUIViewMatrix();
  // Moves the eye on the orbit sphere around the target. With `add`: yaw += yawValue, and pitch
  // += pitchValue only while the sum stays strictly inside +-1.5707964; without: both are set,
  // unlimited. Then eye = target + orbitRadius (sin yaw cos pitch, sin pitch, cos yaw cos pitch),
  // forward = normalise(target - eye), right = normalise(forward x (0, 1, 0)),
  // up = normalise(right x forward), and viewChanged is set.
  void Orbit(f32 pitchValue, f32 yawValue, bool add);
  // The world point on the near plane under screen point (x, y) (pixels over width x height,
  // x to the right, y downwards); the ray from the eye through it picks. Rebuilds and stores the
  // view from eye and target first.
  Vec3 ScreenToWorldRay(f32 x, f32 y);
  // Fills the six planes from C = projection x modelView (right = row 3 - row 0, left = row 3 +
  // row 0, bottom = row 3 + row 1, top = row 3 - row 1, far = row 3 - row 2, near = row 3 +
  // row 2), each divided by the length of (a, b, c). The planes are in the space modelView maps
  // from (an instance's own space for its model-view); a point p is inside the view when
  // a p.x + b p.y + c p.z + d >= 0 for all six.
  void UpdateFrustumPlanes(const Mat4x4& modelView);
  // Whether p lies inside (or on) all six planes.
  bool IsPointInsideFrustum(const Vec3& p) const;
  // Whether the box min .. max lies wholly outside one of the planes (its corner farthest along
  // that plane's normal is behind it): such a box cannot be seen.
  bool IsBoxOutsideFrustum(const Vec3& boxMin, const Vec3& boxMax) const;
  // The geometry pass's cull test of an instance: UpdateFrustumPlanes(its model-view matrix),
  // then whether the bounds of its packets' vertices lie wholly outside the view. Only an
  // instance drawn once (one instance record, its matrix the identity) and not skinned can be
  // culled; particles, skinned meshes and packets without bounds always draw.
  bool IsInstanceOutsideFrustum(const GeometryInstance& instance);
};

// The renderer's record of one light entity.
struct RenderLight {
  using Vec3 = Core::Math::Vec3;

  u8 enabled = 1;                         // lit at all; cleared by the light optimizer, set again by the light system
  LightType type = LightType::POINT;      // kind of light
  Vec3 position{0.0f, 0.0f, 0.0f};        // world position; start of a directional light's shadow volume
  Color4 color = {1.0f, 1.0f, 1.0f, 1.0f};  // light colour (r, g, b used)
  f32 intensity = 1.0f;                   // brightness factor
  Vec3 direction{-1.0f, -1.0f, -1.0f};    // light direction; the shadow view's
  f32 cutOff = 12.5f;                     // spot inner angle, degrees; half width of a directional shadow volume
  f32 outerCutOff = 15.0f;                // spot outer angle, degrees; half height of a directional shadow volume
  f32 constant = 1.0f;                    // attenuation terms; no pass reads them
  f32 linear = 0.09f;
  f32 quadratic = 0.032f;
  f32 radius = 10.0f;                     // reach; depth of a directional shadow volume (from the component)
  u8 createShadow = 0;                    // the light casts the shadow (directional lights only are drawn)
  u8 lockDirection = 0;                   // a directional light keeps its locked direction (light system)
};

// Per-light shadow targets: light entity id -> its framebuffer. Nothing in the engine makes a
// target (point and spot lights have no shadow maps; shadow-casting directional lights share the
// one directional shadow map), so both lists stay empty; the render system empties the point
// list when play starts. Not deleted through this base (its destructor is not virtual).
class LightFBOList {
public:
  // The light's target, made (an empty framebuffer, while a context is current) on first use;
  // null without a context.
  virtual std::shared_ptr<FrameBuffer> GetOrCreate(u64 light);

  std::map<u64, std::shared_ptr<FrameBuffer>> targets;  // light id -> its target, ascending ids

protected:
  ~LightFBOList() = default;
};

// The point lights' shadow targets (cube-map depth textures).
class LightFBOList_Point final : public LightFBOList {
public:
  // The cube-map depth texture of the light's target; 0 when the light has none (always).
  u32 GetCubeMapTexture(u64 light) const;
};

// The directional lights' shadow targets.
class LightFBOList_Dir final : public LightFBOList {};

}  // namespace Vantor
