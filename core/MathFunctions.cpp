// The math functions: the engine's series sine and cosine, the rotation conversions, the
// cofactor inverse, and the GLM calls behind Decompose and QuatLookAt (GLM keeps matrices
// column by column and quaternions x, y, z, w; the engine keeps rows and w first).
#include "core/MathFunctions.h"

#include <cmath>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "core/Types.h"

namespace Core::Math {
namespace {

// Wraps an angle into [-pi, pi] the way Cos and Sin specify: by whole steps of 2 pi while the
// loop is short, in double precision beyond kTrigWrapLimit. NaN for a non-finite angle.
float WrapAngle(float x) {
  if (std::fabs(x) <= kTrigWrapLimit) {
    while (x < -kPi) x += kTwoPi;
    while (x > kPi) x -= kTwoPi;
    return x;
  }
  if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
  // The C library reduces by the exact 2 pi at any magnitude; atan2 gives the angle in [-pi, pi].
  const double d = static_cast<double>(x);
  const float r = static_cast<float>(std::atan2(std::sin(d), std::cos(d)));
  return std::fmax(-kPi, std::fmin(kPi, r));
}

// x^n formed by multiplying 1 by x n times.
float Power(float x, int n) {
  float p = 1.0f;
  for (int i = 0; i < n; ++i) p *= x;
  return p;
}

// n! as a 32-bit unsigned product 1 * 2 * ... * n (exact up to 12!), converted to float.
float Factorial(int n) {
  u32 f = 1;
  for (u32 i = 2; i <= static_cast<u32>(n); ++i) f *= i;
  return static_cast<float>(f);
}

// The series term x^n / n!.
float Term(float x, int n) { return Power(x, n) / Factorial(n); }

}  // namespace

float Cos(float angle) {
  const float x = WrapAngle(angle);
  return 1.0f - Term(x, 2) - Term(x, 6) - Term(x, 10) + Term(x, 4) + Term(x, 8);
}

float Sin(float angle) {
  const float x = WrapAngle(angle);
  return x - Term(x, 3) - Term(x, 7) + Term(x, 5) + Term(x, 9);
}

Mat4x4 QuatToMatrix(const Quaternion& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  Mat4x4 r = Mat4x4::Identity();
  r.m[0] = 1.0f - 2.0f * (y * y + z * z);
  r.m[1] = 2.0f * (x * y - w * z);
  r.m[2] = 2.0f * (x * z + w * y);
  r.m[4] = 2.0f * (x * y + w * z);
  r.m[5] = 1.0f - 2.0f * (x * x + z * z);
  r.m[6] = 2.0f * (y * z - w * x);
  r.m[8] = 2.0f * (x * z - w * y);
  r.m[9] = 2.0f * (y * z + w * x);
  r.m[10] = 1.0f - 2.0f * (x * x + y * y);
  return r;
}

Vec3 QuatToEuler(const Quaternion& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  const float test = w * x - y * z;
  const float n = w * w + x * x + y * y + z * z;
  const float pole = 0.4995f * n;
  if (test > pole) return {kHalfPi, 2.0f * std::atan2(y, x), 0.0f};
  if (test < -pole) return {-kHalfPi, -2.0f * std::atan2(y, x), 0.0f};
  return {std::asin(2.0f * test), std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)),
          std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z))};
}

Quaternion EulerToQuat(const Vec3& e) {
  const float cx = std::cos(e.x * 0.5f), sx = std::sin(e.x * 0.5f);
  const float cy = std::cos(e.y * 0.5f), sy = std::sin(e.y * 0.5f);
  const float cz = std::cos(e.z * 0.5f), sz = std::sin(e.z * 0.5f);
  Quaternion q;
  q.w = cx * cy * cz + sx * sy * sz;
  q.x = sx * cy * cz + cx * sy * sz;
  q.y = cx * sy * cz - sx * cy * sz;
  q.z = cx * cy * sz - sx * sy * cz;
  return q;
}

Quaternion QuatInverse(const Quaternion& q) {
  const float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
  if (!(n > 0.0f)) {
    Detail::ReportDegenerate("QuatInverse: zero quaternion left unchanged");
    return q;
  }
  Quaternion r;
  r.w = q.w / n;
  r.x = -q.x / n;
  r.y = -q.y / n;
  r.z = -q.z / n;
  return r;
}

namespace {

// The 2x2 sub-determinants of rows 2 and 3 (lower) and of rows 0 and 1 (upper), by column
// pair: 01, 02, 03, 12, 13, 23.
struct SubDeterminants {
  float lower[6] = {};
  float upper[6] = {};
};

SubDeterminants ComputeSubDeterminants(const float* a) {
  SubDeterminants d;
  d.lower[0] = a[8] * a[13] - a[9] * a[12];
  d.lower[1] = a[8] * a[14] - a[10] * a[12];
  d.lower[2] = a[8] * a[15] - a[11] * a[12];
  d.lower[3] = a[9] * a[14] - a[10] * a[13];
  d.lower[4] = a[9] * a[15] - a[11] * a[13];
  d.lower[5] = a[10] * a[15] - a[11] * a[14];
  d.upper[0] = a[0] * a[5] - a[1] * a[4];
  d.upper[1] = a[0] * a[6] - a[2] * a[4];
  d.upper[2] = a[0] * a[7] - a[3] * a[4];
  d.upper[3] = a[1] * a[6] - a[2] * a[5];
  d.upper[4] = a[1] * a[7] - a[3] * a[5];
  d.upper[5] = a[2] * a[7] - a[3] * a[6];
  return d;
}

// Cofactors of the first row, from the lower sub-determinants.
void FirstRowCofactors(const float* a, const SubDeterminants& d, float* c) {
  const float* l = d.lower;
  c[0] = a[5] * l[5] - a[6] * l[4] + a[7] * l[3];
  c[1] = -(a[4] * l[5] - a[6] * l[2] + a[7] * l[1]);
  c[2] = a[4] * l[4] - a[5] * l[2] + a[7] * l[0];
  c[3] = -(a[4] * l[3] - a[5] * l[1] + a[6] * l[0]);
}

}  // namespace

float Determinant(const Mat4x4& m) {
  const float* a = m.m;
  float c[4];
  FirstRowCofactors(a, ComputeSubDeterminants(a), c);
  return a[0] * c[0] + a[1] * c[1] + a[2] * c[2] + a[3] * c[3];
}

Mat4x4& Inverse(Mat4x4& m) {
  const float* a = m.m;
  const SubDeterminants d = ComputeSubDeterminants(a);
  const float* l = d.lower;
  const float* u = d.upper;

  // cof[r][c]: the cofactor of element (r, c).
  float cof[4][4];
  FirstRowCofactors(a, d, cof[0]);
  cof[1][0] = -(a[1] * l[5] - a[2] * l[4] + a[3] * l[3]);
  cof[1][1] = a[0] * l[5] - a[2] * l[2] + a[3] * l[1];
  cof[1][2] = -(a[0] * l[4] - a[1] * l[2] + a[3] * l[0]);
  cof[1][3] = a[0] * l[3] - a[1] * l[1] + a[2] * l[0];
  cof[2][0] = a[13] * u[5] - a[14] * u[4] + a[15] * u[3];
  cof[2][1] = -(a[12] * u[5] - a[14] * u[2] + a[15] * u[1]);
  cof[2][2] = a[12] * u[4] - a[13] * u[2] + a[15] * u[0];
  cof[2][3] = -(a[12] * u[3] - a[13] * u[1] + a[14] * u[0]);
  cof[3][0] = -(a[9] * u[5] - a[10] * u[4] + a[11] * u[3]);
  cof[3][1] = a[8] * u[5] - a[10] * u[2] + a[11] * u[1];
  cof[3][2] = -(a[8] * u[4] - a[9] * u[2] + a[11] * u[0]);
  cof[3][3] = a[8] * u[3] - a[9] * u[1] + a[10] * u[0];

  const float det = a[0] * cof[0][0] + a[1] * cof[0][1] + a[2] * cof[0][2] + a[3] * cof[0][3];
  const float invDet = 1.0f / det;  // infinite (or NaN) for a singular matrix: checked below

  // The inverse is the adjugate (transposed cofactors) times 1 / det.
  // v * 0 is 0 for a finite v and NaN otherwise, so one sum tests all sixteen results at once.
  Mat4x4 r;
  float probe = invDet * 0.0f;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      const float v = cof[col][row] * invDet;
      probe += v * 0.0f;
      r.m[row * 4 + col] = v;
    }
  if (!(probe == 0.0f)) {
    Detail::ReportDegenerate("Inverse: singular matrix left unchanged");
    return m;
  }
  m = r;
  return m;
}

bool Decompose(const Mat4x4& m, Vec3& translation, Vec3& scale, Vec3& skew, Vec4& perspective,
               Quaternion& rotation) {
  // GLM's matrix is indexed [column][row].
  glm::mat4 g(0.0f);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) g[col][row] = m.m[row * 4 + col];

  glm::vec3 s(0.0f), t(0.0f), k(0.0f);
  glm::vec4 p(0.0f);
  glm::quat o(1.0f, 0.0f, 0.0f, 0.0f);  // glm::quat(w, x, y, z), stored x, y, z, w
  if (!glm::decompose(g, s, o, t, k, p)) return false;

  translation = {t.x, t.y, t.z};
  scale = {s.x, s.y, s.z};
  skew = {k.x, k.y, k.z};
  perspective = {p.x, p.y, p.z, p.w};
  rotation = Quaternion(o.w, o.x, o.y, o.z);  // w first, normalised
  return true;
}

Vec4 QuatLookAt(const Vec3& direction, const Vec3& up) {
  const glm::quat q = glm::quatLookAtRH(glm::vec3(direction.x, direction.y, direction.z),
                                        glm::vec3(up.x, up.y, up.z));
  return {q.x, q.y, q.z, q.w};
}

}  // namespace Core::Math
