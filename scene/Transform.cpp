// Transform: the setters that keep the local and world parts consistent, the lazy matrices, the
// parent-matrix update and the physics write-back.
#include "scene/Transform.h"

#include <cmath>

#include "core/Log.h"
#include "core/MathFunctions.h"

namespace Quor {

using Core::Math::Mat3x3;
using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;
using Core::Math::Vec4;

namespace {

// The Euler angles of q in degrees.
Vec3 EulerDegrees(const Quaternion& q) {
  // QuatToEuler gives radians, while the stored angles are degrees, so each axis is converted
  // here.
  const Vec3 r = Core::Math::QuatToEuler(q);
  return {Core::Math::RadiansToDegrees(r.x), Core::Math::RadiansToDegrees(r.y),
          Core::Math::RadiansToDegrees(r.z)};
}

// Euler angles in degrees as radians.
Vec3 Radians(const Vec3& degrees) {
  return {Core::Math::DegreesToRadians(degrees.x), Core::Math::DegreesToRadians(degrees.y),
          Core::Math::DegreesToRadians(degrees.z)};
}

// q normalised; a zero or non-finite q (which has no direction to keep) becomes the identity.
Quaternion UsableRotation(const Quaternion& q, const char* setter) {
  const float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
  // Written as !(n > 0) so that a NaN sum, which fails every comparison, takes this branch too;
  // isfinite catches components that are infinite or whose squares overflow.
  if (!(n > 0.0f) || !std::isfinite(n)) {
    Core::Log::App()->warn(
        "Transform::{0}: rotation ({1}, {2}, {3}, {4}) has no direction; "
        "the identity is used",
        setter, q.w, q.x, q.y, q.z);
    return Quaternion();
  }
  Quaternion r = q;
  r.Normalize();
  return r;
}

// A scale axis of 0 stands for 0.001 in a matrix, so the matrix stays invertible.
float MatrixScale(float s) { return s == 0.0f ? 0.001f : s; }

}  // namespace

// The flags are not copied: their member initialisers have already set them to 1 when CopyPose
// runs.
Transform::Transform(const Transform& other) { CopyPose(other); }

Transform& Transform::operator=(const Transform& other) {
  // Self-assignment must leave the flags alone, or it would request matrix rebuilds and a pass
  // over the children for nothing.
  if (this == &other) return *this;
  MarkAllDirty();
  CopyPose(other);
  return *this;
}

// Leaves out the four flag bytes, which both callers set themselves. A field added to Transform
// must be added here as well, or copies and archetype moves lose it.
void Transform::CopyPose(const Transform& o) {
  Position = o.Position;
  Scale = o.Scale;
  Rotation = o.Rotation;
  EulerAngles = o.EulerAngles;
  LocalPosition = o.LocalPosition;
  LocalScale = o.LocalScale;
  LocalRotation = o.LocalRotation;
  LocalEulerAngles = o.LocalEulerAngles;
  Skew = o.Skew;
  ParentPosition = o.ParentPosition;
  ParentScale = o.ParentScale;
  ParentRotation = o.ParentRotation;
  ParentEulerAngles = o.ParentEulerAngles;
  ParentMatrix = o.ParentMatrix;
  LocalMatrix = o.LocalMatrix;
  WorldMatrix = o.WorldMatrix;
}

void Transform::SetPosition(const Vec3& v) {
  Position = v;
  // Goes through ParentMatrix, whereas the scale and rotation setters use ParentScale and
  // ParentRotation, so these copies must describe the same parent pose. With a parent only
  // translated by (10, 0, 0), a world (12, 0, 0) gives a local (2, 0, 0).
  LocalPosition = InverseTransformPoint(v);
  MarkAllDirty();
}

void Transform::SetScale(const Vec3& v) {
  Scale = v;
  for (std::size_t i = 0; i < 3; ++i) {
    if (ParentScale[i] == 0.0f) {
      Scale[i] = ParentScale[i] * LocalScale[i];  // no local scale reaches v: keep the local one
    } else {
      // For example, a world scale of 6 under a parent scale of 2 stores a local 3.
      LocalScale[i] = v[i] * (1.0f / ParentScale[i]);
    }
  }
  MarkAllDirty();
}

void Transform::SetRotation(const Quaternion& q) {
  Rotation = UsableRotation(q, "SetRotation");
  EulerAngles = EulerDegrees(Rotation);
  // Solves Rotation = ParentRotation x LocalRotation for the local part, so the inverse has to
  // stand on the left; quaternion products do not commute.
  LocalRotation = Core::Math::QuatMultiply(Core::Math::QuatInverse(ParentRotation), Rotation);
  LocalRotation.Normalize();
  LocalEulerAngles = EulerDegrees(LocalRotation);
  MarkAllDirty();
}

void Transform::SetEulerAngles(const Vec3& e) {
  // Stored as given instead of being read back from the quaternion, so 370 degrees stays 370 and
  // does not come back as an equivalent angle.
  EulerAngles = e;
  Rotation = Core::Math::EulerToQuat(Radians(e));
  LocalRotation = Core::Math::QuatMultiply(Core::Math::QuatInverse(ParentRotation), Rotation);
  LocalEulerAngles = EulerDegrees(LocalRotation);
  MarkAllDirty();
}

void Transform::SetLocalPosition(const Vec3& v) {
  LocalPosition = v;
  Position = TransformPoint(v);
  MarkAllDirty();
}

void Transform::SetLocalScale(const Vec3& v) {
  LocalScale = v;
  Scale = ParentScale * v;
  MarkAllDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
  LocalRotation = UsableRotation(q, "SetLocalRotation");
  LocalEulerAngles = EulerDegrees(LocalRotation);
  Rotation = Core::Math::QuatMultiply(ParentRotation, LocalRotation);
  Rotation.Normalize();
  EulerAngles = EulerDegrees(Rotation);
  MarkAllDirty();
}

void Transform::SetLocalEulerAngles(const Vec3& e) {
  // Only the local angles keep the caller's numbers; the world angles below are derived from the
  // quaternion product.
  LocalEulerAngles = e;
  LocalRotation = Core::Math::EulerToQuat(Radians(e));
  Rotation = Core::Math::QuatMultiply(ParentRotation, LocalRotation);
  EulerAngles = EulerDegrees(Rotation);
  MarkAllDirty();
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
  return Core::Math::TransformPoint(ParentMatrix, p);
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  // Inverse works in place, so it gets a copy and ParentMatrix stays intact.
  Mat4x4 inverse = ParentMatrix;
  Core::Math::Inverse(inverse);
  return Core::Math::TransformPoint(inverse, p);
}

void Transform::ComputeLocalMatrix() {
  // (T x R) x S written out: the rotation's columns scaled, the translation in the last column.
  const Mat4x4 r = Core::Math::QuatToMatrix(LocalRotation);
  const float s[3] = {MatrixScale(LocalScale.x), MatrixScale(LocalScale.y),
                      MatrixScale(LocalScale.z)};
  const float t[3] = {LocalPosition.x, LocalPosition.y, LocalPosition.z};
  Mat4x4& m = LocalMatrix;
  for (int row = 0; row < 3; ++row) {
    // Multiplying by S on the right scales whole columns: a scale of (2, 1, 1) doubles elements 0,
    // 4 and 8 only.
    for (int col = 0; col < 3; ++col) m.m[row * 4 + col] = r.m[row * 4 + col] * s[col];
    m.m[row * 4 + 3] = t[row];
  }
  m.m[12] = 0.0f;
  m.m[13] = 0.0f;
  m.m[14] = 0.0f;
  m.m[15] = 1.0f;
  LocalMatrixDirty = 0;
}

const Mat4x4& Transform::GetWorldMatrix() {
  // LocalMatrixDirty is not looked at on this path, so code that marks the local matrix stale must
  // mark the world matrix too, as MarkAllDirty does.
  if (WorldMatrixDirty == 0) return WorldMatrix;
  if (LocalMatrixDirty != 0) ComputeLocalMatrix();
  WorldMatrix = ParentMatrix * LocalMatrix;
  WorldMatrixDirty = 0;
  return WorldMatrix;
}

void Transform::SetParentMatrix(const Mat4x4& m) {
  ParentMatrix = m;
  // Must be set before the GetWorldMatrix call below, which would otherwise return the matrix
  // built with the old parent. LocalMatrixDirty is not touched, because a new parent does not
  // change the local part.
  WorldMatrixDirty = 1;
  HierarchyDirty = 1;
  ChangedThisFrame = 1;
  const Mat4x4& world = GetWorldMatrix();
  // The result is not checked: when no rotation can be found, Rotation keeps its previous value
  // and the angles below follow from that.
  DecomposeTransform(world, Position, Scale, Skew, Rotation);
  EulerAngles = EulerDegrees(Rotation);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float angle) {
  // A quaternion holds half the turn: for 180 degrees h is pi / 2, so w is about 0 and the vector
  // part is the axis itself.
  const float h = angle * Core::Math::kPi / 180.0f / 2.0f;
  const float s = std::sin(h);
  Quaternion q;  // built by members: the axis is used as given, not normalised
  q.w = std::cos(h);
  q.x = axis.x * s;
  q.y = axis.y * s;
  q.z = axis.z * s;
  // Turns the offset from the pivot: 90 degrees about z through the origin takes (1, 0, 0) to (0,
  // 1, 0).
  Position = point + q.Rotate(Position - point);
  LocalPosition = InverseTransformPoint(Position);
  MarkAllDirty();
  // q on the left applies the turn in world space, after the existing rotation. SetRotation also
  // normalises the product and updates the local rotation and both sets of angles.
  SetRotation(Core::Math::QuatMultiply(q, Rotation));
}

void Transform::SetFromPhysicsTransform(const Mat3x3& basis, const Vec3& origin) {
  Position = origin;
  LocalPosition = InverseTransformPoint(origin);
  MarkAllDirty();
  // Brings the local rotation and the Euler angles in line with the body; no scale field is
  // written.
  SetRotation(QuatFromRotationRows(basis));
}

Quaternion QuatFromRotationRows(const Mat3x3& m) {
  float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x, y, z, w
  const float trace = m(0, 0) + m(1, 1) + m(2, 2);
  // For a rotation, trace + 1 is four times w squared, so here w is large enough to divide by. The
  // identity has trace 3, giving s = 2 and w = 1.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    q[3] = s * 0.5f;
    s = 0.5f / s;
    q[0] = (m(2, 1) - m(1, 2)) * s;
    q[1] = (m(0, 2) - m(2, 0)) * s;
    q[2] = (m(1, 0) - m(0, 1)) * s;
  } else {
    // Starts from the largest diagonal element, which keeps the square root below away from 0. A
    // half turn about x has the diagonal (1, -1, -1): i is 0, s is 2, and the result is x = 1 with
    // w = 0.
    const int i = m(0, 0) < m(1, 1) ? (m(1, 1) < m(2, 2) ? 2 : 1) : (m(0, 0) < m(2, 2) ? 2 : 0);
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    q[i] = s * 0.5f;
    s = 0.5f / s;
    q[3] = (m(k, j) - m(j, k)) * s;
    q[j] = (m(j, i) + m(i, j)) * s;
    q[k] = (m(k, i) + m(i, k)) * s;
  }
  Quaternion r;
  r.w = q[3];
  r.x = q[0];
  r.y = q[1];
  r.z = q[2];
  return r;
}

bool DecomposeTransform(const Mat4x4& m, Vec3& translation, Vec3& scale, Vec3& skew,
                        Quaternion& rotation) {
  Vec4 perspective;
  if (Core::Math::Decompose(m, translation, scale, skew, perspective, rotation)) return true;

  // The exact split refuses a basis whose determinant is near 0. Small but non-zero axes
  // (a 0 scale is drawn as 0.001) still have a direction: normalise the columns.
  translation = {m.m[3], m.m[7], m.m[11]};
  Vec3 column[3];
  int zero = -1;
  int zeros = 0;
  for (int c = 0; c < 3; ++c) {
    column[c] = {m.m[c], m.m[4 + c], m.m[8 + c]};
    scale[c] = Core::Math::Length(column[c]);
    // A NaN length fails the first test and an infinite one the second, so such a column counts as
    // zero and is never divided.
    if (scale[c] > 0.0f && std::isfinite(scale[c])) {
      column[c] /= scale[c];
    } else {
      zero = c;
      ++zeros;
    }
  }
  if (zeros > 1) return false;
  if (zeros == 1) {
    // The cyclic order keeps the basis right-handed: a missing y column is rebuilt as z cross x.
    column[zero] = Core::Math::Cross(column[(zero + 1) % 3], column[(zero + 2) % 3]);
    // Parallel remaining columns have a zero cross product and leave the third direction
    // undetermined.
    if (!(Core::Math::Length(column[zero]) > 0.0f)) return false;
    column[zero].Normalize();
  }
  if (Core::Math::Dot(Core::Math::Cross(column[0], column[1]), column[2]) < 0.0f) {
    // A mirrored basis: the scale takes the sign, as in the exact split.
    scale = -scale;
    // Negating three columns flips the sign of the determinant, which makes the basis a pure
    // rotation, as QuatFromRotationRows requires. With the scale negated too, each scale times
    // column product is unchanged.
    for (Vec3& c : column) c = -c;
  }
  // The constructor takes rows, so the x components of the three columns come first.
  const Mat3x3 rows(column[0].x, column[1].x, column[2].x, column[0].y, column[1].y, column[2].y,
                    column[0].z, column[1].z, column[2].z);
  rotation = QuatFromRotationRows(rows);
  rotation.Normalize();
  return true;
}

}  // namespace Quor
