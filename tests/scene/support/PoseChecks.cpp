// Pose comparisons shared by the scene tests.
#include "PoseChecks.h"

#include <cmath>

#include "core/MathFunctions.h"

namespace SceneTest {

// Builds rotations and compares poses, returning results that carry the mismatching values, so a
// plain EXPECT_TRUE still prints them. WorldFollowsLocal is put together from the simpler
// comparisons, while PlaceUnder and ClearFlags bring transforms into a known state. AxisAngle uses
// half the angle: 90 degrees about z gives w and z of about 0.707. An axis that is not of unit
// length gives a quaternion that is not either, which SameRotation would then misjudge.
Quaternion AxisAngle(const Vec3& axis, float degrees) {
  const float h = Core::Math::DegreesToRadians(degrees) * 0.5f;
  return Quaternion(std::cos(h), axis * std::sin(h));
}

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance) {
  for (std::size_t i = 0; i < 3; ++i) {
    // Written as a negated <= so that a NaN fails; a plain > is false for NaN and would let it
    // pass.
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
             << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const Mat4x4& actual, const Mat4x4& expected, float tolerance) {
  for (std::size_t i = 0; i < 16; ++i) {
    if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "element " << i << " is " << actual.m[i] << ", expected " << expected.m[i];
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolerance) {
  const float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  // The dot product is the cosine of half the angle between the two rotations, so it changes
  // slowly near 1: the default 1e-4 accepts a difference of about 1.6 degrees.
  if (std::fabs(std::fabs(dot) - 1.0f) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") is not the rotation ("
         << b.w << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

::testing::AssertionResult Finite(const Quaternion& q) {
  if (std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ") is not finite";
}

::testing::AssertionResult Finite(const Vec3& v) {
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << v.x << ", " << v.y << ", " << v.z << ") is not finite";
}

::testing::AssertionResult WorldFollowsLocal(const Quor::Transform& t, float tolerance) {
  // The first part that does not match is returned, with a note added saying which relation was
  // broken.
  if (auto r =
          Near(t.Position, Core::Math::TransformPoint(t.ParentMatrix, t.LocalPosition), tolerance);
      !r) {
    return r << " (Position against the parent matrix and LocalPosition)";
  }
  if (auto r = Near(t.Scale, t.ParentScale * t.LocalScale, tolerance); !r) {
    return r << " (Scale against ParentScale x LocalScale)";
  }
  Quaternion composed = Core::Math::QuatMultiply(t.ParentRotation, t.LocalRotation);
  // Rounding can move the product off unit length, and SameRotation would take that for a
  // difference in rotation.
  composed.Normalize();
  if (auto r = SameRotation(t.Rotation, composed, tolerance); !r) {
    return r << " (Rotation against ParentRotation x LocalRotation)";
  }
  return ::testing::AssertionSuccess();
}

void PlaceUnder(Quor::Transform& child, Quor::Transform& parent) {
  child.SetParentMatrix(parent.GetWorldMatrix());
  // These are copies, so a later change to the parent reaches the child only when PlaceUnder is
  // called again.
  child.ParentPosition = parent.Position;
  child.ParentRotation = parent.Rotation;
  child.ParentScale = parent.Scale;
  child.ParentEulerAngles = parent.EulerAngles;
}

void ClearFlags(Quor::Transform& t) {
  t.LocalMatrixDirty = t.WorldMatrixDirty = t.HierarchyDirty = t.ChangedThisFrame = 0;
}

}  // namespace SceneTest
