// Camera matrices, frustum planes and tests, and the shadow target lists.
#include "graphics/LightsCameras.h"

#include <algorithm>
#include <cmath>

#include "core/MathFunctions.h"
#include "graphics/FrameBuffer.h"
#include "graphics/GeometryInstance.h"
#include "graphics/OpenGLContext.h"

namespace Vantor {
namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Core::Math::Vec4;

// Builds camera matrices, derives six frustum planes from them and tests points, boxes and
// instances against those planes; it also keeps framebuffers by light id. The projections and
// screen picking first clamp the near, far and fov values, so their divisions have usable terms.
// The frustum tests depend on stored state: UpdateFrustumPlanes reads the saved projection, so
// GetProjectionMatrix has to bring it up to date first, and the point and box tests use whichever
// planes were filled last.
const Vec3 kWorldUp{0.0f, 1.0f, 0.0f};

// normalise(v) as the engine does it (a zero vector stays zero).
Vec3 Normalised(Vec3 v) { return v.Normalize(); }

// Row `row` of a column-major matrix as (a, b, c, d).
Vec4 Row(const Mat4x4& m, i32 row) { return {m.m[row], m.m[4 + row], m.m[8 + row], m.m[12 + row]}; }

// The plane divided by the length of its normal (a plane without a normal stays as it is).
Vec4 NormalisedPlane(const Vec4& p) {
  const f32 length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  // Written as a negation so that a NaN length is caught along with zero. For (0, 3, 4, 10) the
  // length is 5 and the result (0, 0.6, 0.8, 2).
  if (!(length > 0.0f)) return p;
  return {p.x / length, p.y / length, p.z / length, p.w / length};
}

f32 Distance(const Vec4& plane, const Vec3& p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }

}  // namespace

Mat4x4 MultiplyColumnMajor(const Mat4x4& a, const Mat4x4& b) {
  // As row-major structs the arrays hold the transposes: (A B)^T = B^T A^T.
  return b * a;
}

Vec4 TransformColumnMajor(const Mat4x4& m, const Vec4& v) {
  Vec4 r;
  for (i32 row = 0; row < 4; ++row) {
    r[static_cast<std::size_t>(row)] = m.m[row] * v.x + m.m[4 + row] * v.y + m.m[8 + row] * v.z + m.m[12 + row] * v.w;
  }
  return r;
}

// The axes become the rows of the rotation, which inverts the camera's frame only while they are
// orthonormal. With the world axes and eye (0, 0, 10), m[14] is -10, so the origin lands ten units
// in front, at z = -10.
Mat4x4 ViewFromAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& eye) {
  Mat4x4 view;
  view.m[0] = x.x;
  view.m[1] = y.x;
  view.m[2] = z.x;
  view.m[4] = x.y;
  view.m[5] = y.y;
  view.m[6] = z.y;
  view.m[8] = x.z;
  view.m[9] = y.z;
  view.m[10] = z.z;
  view.m[12] = -Core::Math::Dot(x, eye);
  view.m[13] = -Core::Math::Dot(y, eye);
  view.m[14] = -Core::Math::Dot(z, eye);
  view.m[15] = 1.0f;
  return view;
}

Mat4x4 LookAt(const Vec3& eye, const Vec3& target) {
  // Eye and target must differ: a zero z stays zero and makes y zero too.
  const Vec3 z = Normalised(eye - target);
  Vec3 x = Core::Math::Cross(kWorldUp, z);
  if (!(Core::Math::LengthSquared(x) > 0.0f)) {
    // Straight up or down: any horizontal x completes the frame; (1, 0, 0) keeps it a rotation.
    x = {1.0f, 0.0f, 0.0f};
  }
  x.Normalize();
  const Vec3 y = Normalised(Core::Math::Cross(z, x));
  return ViewFromAxes(x, y, z, eye);
}

// ---------------------------------------------------------------------------------------------
// RenderCamera

f32 RenderCamera::AspectRatio() const {
  if (width <= 0 || height <= 0) return 1.0f;
  return static_cast<f32>(width) / static_cast<f32>(height);
}

bool RenderCamera::ClampFrustum() {
  // std::clamp would hand a NaN back, hence the separate test.
  const f32 n = std::isnan(nearPlane) ? 0.1f : std::clamp(nearPlane, kMinNearPlane, kMaxNearPlane);
  // A NaN far plane fails the comparison and takes the fallback: near 10 with far 5 or NaN gives
  // 110.
  f32 f = farPlane > n ? std::min(farPlane, kMaxFarPlane) : n + kFallbackDepth;
  if (!(f > n)) f = n + kFallbackDepth;  // guards the float sums of huge values
  const f32 v = std::isnan(fov) ? 30.0f : std::clamp(fov, kMinFieldOfView, kMaxFieldOfView);
  // A NaN compares unequal to everything, so a replaced one counts as a change.
  const bool changed = !(n == nearPlane && f == farPlane && v == fov);
  // Clamped values pass unchanged the next time, so repeated calls do not set projectionChanged
  // again.
  if (changed) {
    nearPlane = n;
    farPlane = f;
    fov = v;
    projectionChanged = 1;
  }
  return changed;
}

const Mat4x4& RenderCamera::GetProjectionMatrix() {
  ClampFrustum();
  if (!projectionChanged) return projection;
  const f32 n = nearPlane;
  const f32 f = farPlane;
  // fov is the half angle, so it is not halved here: 30 degrees at 1600 x 900 gives m[5] = 1.732
  // and m[0] = 0.974.
  const f32 t = n * std::tan(fov * kDegreesToRadians);
  const f32 r = t * AspectRatio();
  Mat4x4 p;
  p.m[0] = 2.0f * n / (2.0f * r);
  p.m[5] = 2.0f * n / (2.0f * t);
  p.m[10] = (-f - n) / (f - n);
  p.m[11] = -1.0f;
  p.m[14] = -2.0f * n * f / (f - n);
  projection = p;
  return projection;
}

const Mat4x4& RenderCamera::GetUIProjectionMatrix() {
  ClampFrustum();
  const f32 w = static_cast<f32>(width > 0 ? width : 1);
  const f32 h = static_cast<f32>(height > 0 ? height : 1);
  const f32 left = -w / 200.0f;
  const f32 right = w / 200.0f;
  const f32 bottom = -h / 200.0f;
  const f32 top = h / 200.0f;
  Mat4x4 p;
  p.m[0] = 2.0f / (right - left);
  p.m[5] = 2.0f / (top - bottom);
  p.m[10] = -2.0f / (farPlane - nearPlane);
  p.m[12] = -(right + left) / (right - left);
  p.m[13] = -(top + bottom) / (top - bottom);
  p.m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  p.m[15] = 1.0f;
  uiProjection = p;
  return uiProjection;
}

const Mat4x4& RenderCamera::GetUIViewMatrix() {
  uiView = LookAt({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f});
  return uiView;
}

void RenderCamera::Orbit(f32 pitchValue, f32 yawValue, bool add) {
  if (add) {
    yaw += yawValue;
    const f32 sum = pitch + pitchValue;
    // A step that would reach a pole is dropped whole, not shortened: pitch 1.5 plus 0.1 stays
    // 1.5. At the pole forward has no horizontal part, and right would vanish.
    if (sum > -Core::Math::kHalfPi && sum < Core::Math::kHalfPi) pitch = sum;
  } else {
    pitch = pitchValue;
    yaw = yawValue;
  }
  const Vec3 offset{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  eye = target + orbitRadius * offset;
  forward = Normalised(target - eye);
  right = Normalised({-forward.z, 0.0f, forward.x});
  up = Normalised(Core::Math::Cross(right, forward));
  viewChanged = 1;
}

Vec3 RenderCamera::ScreenToWorldRay(f32 x, f32 y) {
  ClampFrustum();
  view = LookAt(eye, target);
  const f32 q = nearPlane * std::tan(fov * kDegreesToRadians);
  // A side without pixels maps every screen point to the centre.
  const f32 fx = width > 0 ? 2.0f * x / static_cast<f32>(width) - 1.0f : 0.0f;
  // Screen y grows downwards, so it is flipped: at 1600 x 900, point (0, 0) gives fx = -1 and fy =
  // 1, the top left corner.
  const f32 fy = height > 0 ? 1.0f - 2.0f * y / static_cast<f32>(height) : 0.0f;
  const Vec4 onNearPlane{fx * q * AspectRatio(), fy * q, -nearPlane, 1.0f};
  // The array of a column-major matrix is the row-major transpose, and the inverse of the
  // transpose is the transpose of the inverse.
  Mat4x4 inverseView = view;
  Core::Math::Inverse(inverseView);
  const Vec4 world = TransformColumnMajor(inverseView, onNearPlane);
  // The view has no perspective part, so w stays 1 and needs no division. The result is a point;
  // subtract eye for the ray's direction.
  return {world.x, world.y, world.z};
}

void RenderCamera::UpdateFrustumPlanes(const Mat4x4& modelView) {
  const Mat4x4 c = MultiplyColumnMajor(projection, modelView);
  const Vec4 r0 = Row(c, 0);
  const Vec4 r1 = Row(c, 1);
  const Vec4 r2 = Row(c, 2);
  const Vec4 r3 = Row(c, 3);
  // A clip-space point is inside when -w <= x <= w, and w - x >= 0 is row 3 minus row 0 applied to
  // the point; the other sides follow alike.
  frustumPlanes[kRightPlane] = NormalisedPlane(r3 - r0);
  frustumPlanes[kLeftPlane] = NormalisedPlane(r3 + r0);
  frustumPlanes[kBottomPlane] = NormalisedPlane(r3 + r1);
  frustumPlanes[kTopPlane] = NormalisedPlane(r3 - r1);
  frustumPlanes[kFarPlane] = NormalisedPlane(r3 - r2);
  frustumPlanes[kNearPlane] = NormalisedPlane(r3 + r2);
}

bool RenderCamera::IsPointInsideFrustum(const Vec3& p) const {
  for (const Vec4& plane : frustumPlanes) {
    if (Distance(plane, p) < 0.0f) return false;
  }
  return true;
}

bool RenderCamera::IsBoxOutsideFrustum(const Vec3& boxMin, const Vec3& boxMax) const {
  for (const Vec4& plane : frustumPlanes) {
    const Vec3 farthest{plane.x >= 0.0f ? boxMax.x : boxMin.x, plane.y >= 0.0f ? boxMax.y : boxMin.y,
                        plane.z >= 0.0f ? boxMax.z : boxMin.z};
    // One plane with the whole box behind it is enough. A box past a frustum corner may be behind
    // no single plane and then counts as visible, which costs a draw but hides nothing.
    if (Distance(plane, farthest) < 0.0f) return true;
  }
  return false;
}

bool RenderCamera::IsInstanceOutsideFrustum(const GeometryInstance& instance) {
  const RenderInfo& info = instance.renderInfo;
  if (!info.skeleton.bones.empty() || info.worldInstances) return false;
  if (instance.instanceData.size() != 1 || instance.instanceData[0].matrix != Mat4x4::Identity()) return false;
  Vec3 boxMin;
  Vec3 boxMax;
  bool any = false;
  for (const std::shared_ptr<GeometryPacket>& packet : instance.packets) {
    if (!packet) continue;
    if (!packet->hasBounds) return false;
    for (std::size_t i = 0; i < 3; ++i) {
      // The first packet's bounds are taken as they are; merging them with the starting values
      // could stretch the box.
      boxMin[i] = any ? std::fmin(boxMin[i], packet->boundsMin[i]) : packet->boundsMin[i];
      boxMax[i] = any ? std::fmax(boxMax[i], packet->boundsMax[i]) : packet->boundsMax[i];
    }
    any = true;
  }
  if (!any) return false;
  // The planes come out in the instance's own space, that of the packet bounds, so the box needs
  // no transform. This overwrites the planes of any earlier update.
  UpdateFrustumPlanes(info.modelViewMatrix);
  return IsBoxOutsideFrustum(boxMin, boxMax);
}

// ---------------------------------------------------------------------------------------------
// Shadow target lists

std::shared_ptr<FrameBuffer> LightFBOList::GetOrCreate(u64 light) {
  const auto found = targets.find(light);
  if (found != targets.end()) return found->second;
  // Nothing is stored without a context, so a later call can still make the target.
  if (OpenGLContext::Current() == nullptr) return nullptr;
  auto target = std::make_shared<FrameBuffer>();
  targets.emplace(light, target);
  return target;
}

u32 LightFBOList_Point::GetCubeMapTexture(u64 light) const {
  const auto found = targets.find(light);
  if (found == targets.end() || !found->second) return 0;
  return found->second->depthCubeTexture;
}

}  // namespace Vantor
