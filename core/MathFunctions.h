// The free math functions over the value types of Math.h: the engine's own sine and cosine,
// Euler angle / quaternion / matrix conversions, the 4x4 inverse, and two operations done by
// GLM: the decomposition of a transform and the look-at rotation.
//
// All are pure functions on values (or act in place on the value passed in): no state, no
// allocation, safe on every thread. Angles are radians; Euler angles (x, y, z) compose as
// q(Y) * q(X) * q(Z), so a vector is turned about Z first, then X, then Y.
#pragma once
#include "core/Math.h"

namespace Core::Math {

// Single-precision pi and the multiples the engine uses (3.1415927, 6.2831855, 1.5707964).
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kHalfPi = 1.5707964f;

// degrees * 3.1415927 / 180 and radians * 180 / 3.1415927, in single precision.
inline float DegreesToRadians(float degrees) { return degrees * kPi / 180.0f; }
inline float RadiansToDegrees(float radians) { return radians * 180.0f / kPi; }

// Largest |angle| that Cos and Sin wrap by repeated addition of 2 pi; beyond it (where that loop
// would take thousands of steps, or never end once 2 pi is below half a float step) the angle is
// reduced exactly, in double precision, instead.
inline constexpr float kTrigWrapLimit = 8192.0f;

// The engine's cosine: the angle is wrapped into [-pi, pi] (while below -pi add 2 pi, while
// above pi subtract 2 pi; exactly +-pi stays), then a Taylor series is summed in single
// precision, 1 - x^2/2! - x^6/6! - x^10/10! + x^4/4! + x^8/8!, in that order. Its error grows
// towards +-pi: Cos(pi) is about -1.0018. Non-finite angles give NaN.
// Used for the built-in meshes, debug shapes, the particles' spiral and spot-light cut-offs;
// everything else uses the standard library.
float Cos(float angle);
// The engine's sine: wrapped like Cos, then x - x^3/3! - x^7/7! + x^5/5! + x^9/9!.
float Sin(float angle);

// The rotation matrix of q (identity outside the upper-left 3x3); q is not normalised first:
// row 0: 1 - 2(y^2 + z^2), 2(xy - wz), 2(xz + wy)
// row 1: 2(xy + wz), 1 - 2(x^2 + z^2), 2(yz - wx)
// row 2: 2(xz - wy), 2(yz + wx), 1 - 2(x^2 + y^2)
Mat4x4 QuatToMatrix(const Quaternion& q);

// Euler angles (radians) of q. With test = wx - yz and n the squared norm: above 0.4995 n the
// pole branch gives (pi/2, 2 atan2(y, x), 0), below -0.4995 n it gives (-pi/2, -2 atan2(y, x), 0),
// otherwise (asin(2 test), atan2(2(xz + wy), 1 - 2(x^2 + y^2)), atan2(2(xy + wz), 1 - 2(x^2 + z^2))).
// The regular branch expects a unit quaternion. Inverts EulerToQuat for |x| <= 1.5 and y, z in
// (-pi, pi); from |x| above about 1.526 the pole branch answers.
Vec3 QuatToEuler(const Quaternion& q);

// The quaternion q(Y) * q(X) * q(Z) of Euler angles e (radians), with standard sine and cosine of
// the half angles; the result is assigned, not renormalised.
Quaternion EulerToQuat(const Vec3& euler);

// Inverse of the rotation q: its conjugate (w, -x, -y, -z) divided by its squared norm, not
// normalised. A zero quaternion is returned unchanged (debug log).
Quaternion QuatInverse(const Quaternion& q);

// Determinant of a 4x4 matrix (expansion along the first row).
float Determinant(const Mat4x4& m);

// Inverts m in place by cofactors: the adjugate times 1 / determinant. Returns m.
// A singular matrix (determinant 0, or an inverse that is not finite) is left unchanged and
// logged at debug level, so no NaN or infinity reaches a file or the renderer.
Mat4x4& Inverse(Mat4x4& m);

// Splits a 4x4 transform (GLM's decompose, handed m in GLM's column order). On success:
// translation = (m[3], m[7], m[11]) / m[15]; scale = the lengths of the three basis vectors
// (all negated when the basis is left-handed); skew = the shear factors (yz, xz, xy);
// perspective = the perspective partition, (0, 0, 0, 1) for an affine matrix; rotation = the
// rotation m applies, w first and normalised, at every angle (beyond 120 degrees included).
// Returns false and leaves every output untouched when m[15] is within 2^-23 of 0 or the upper
// 3x3 part's determinant is within that epsilon of 0 (a zero scale; also a uniform scale below
// about 0.005).
bool Decompose(const Mat4x4& m, Vec3& translation, Vec3& scale, Vec3& skew, Vec4& perspective,
               Quaternion& rotation);

// GLM's right-handed look-at rotation (quatLookAtRH) for a unit direction: the rotation turning
// the local -Z axis onto `direction` and the local +Y axis towards `up`. The result is laid out
// x, y, z, w in the vector's x, y, z, w: make the engine's quaternion with
// Quaternion(r.w, r.x, r.y, r.z), which also normalises it.
Vec4 QuatLookAt(const Vec3& direction, const Vec3& up);

}  // namespace Core::Math
