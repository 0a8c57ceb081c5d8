// Comparisons of poses for the scene tests: vectors and matrices within a tolerance, rotations
// up to the sign of the quaternion (q and -q are the same turn), and the invariants every
// Transform setter keeps.
#pragma once
#include <gtest/gtest.h>

#include "core/Math.h"
#include "scene/Transform.h"

namespace SceneTest {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;

// The rotation of `degrees` about the unit `axis`.
Quaternion AxisAngle(const Vec3& axis, float degrees);

// Every component of `actual` within `tolerance` of `expected`.
::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f);
// Every element within `tolerance`.
::testing::AssertionResult Near(const Mat4x4& actual, const Mat4x4& expected,
                                float tolerance = 1e-4f);
// The same rotation: |dot| within `tolerance` of 1 for unit quaternions.
::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected,
                                        float tolerance = 1e-4f);
// No component is NaN or infinite.
::testing::AssertionResult Finite(const Quaternion& q);
::testing::AssertionResult Finite(const Vec3& v);

// The world part of `t` follows from its local part and its parent copies: Position is the
// parent matrix applied to LocalPosition, Scale is ParentScale x LocalScale, Rotation is
// ParentRotation x LocalRotation.
::testing::AssertionResult WorldFollowsLocal(const Quor::Transform& t, float tolerance = 1e-4f);

// Places `child` under `parent` as the parenting system does: the parent's world matrix, then
// the copies of its world position, rotation, scale and Euler angles.
void PlaceUnder(Quor::Transform& child, Quor::Transform& parent);

// Clears the four flag bytes.
void ClearFlags(Quor::Transform& t);

}  // namespace SceneTest
