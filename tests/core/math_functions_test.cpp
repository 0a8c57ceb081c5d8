// Math functions: the engine's series Cos/Sin (their values are behaviour: wrapping, the error
// near +-pi, prompt answers for huge and non-finite angles), Euler/quaternion/matrix conversions
// with their composition order and poles, the cofactor inverse and its singular case, and the
// GLM-backed Decompose (beyond 120 degrees too) and QuatLookAt.
#include "core/MathFunctions.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;
using Core::Math::Vec4;
namespace M = Core::Math;

const float kInf = std::numeric_limits<float>::infinity();

// The rotation of `angle` radians about the unit `axis`.
Quaternion AxisAngle(const Vec3& axis, float angle) {
  return Quaternion(std::cos(angle * 0.5f), axis * std::sin(angle * 0.5f));
}

Mat4x4 Translation(const Vec3& t) {
  Mat4x4 m = Mat4x4::Identity();
  m.m[3] = t.x;
  m.m[7] = t.y;
  m.m[11] = t.z;
  return m;
}

Mat4x4 Scaling(const Vec3& s) {
  Mat4x4 m = Mat4x4::Identity();
  m.m[0] = s.x;
  m.m[5] = s.y;
  m.m[10] = s.z;
  return m;
}

Mat4x4 Trs(const Vec3& t, const Quaternion& r, const Vec3& s) {
  return Translation(t) * M::QuatToMatrix(r) * Scaling(s);
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const Mat4x4& a, const Mat4x4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Two quaternions turn the three axes the same way (q and -q are the same rotation).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance) {
  for (const Vec3& v : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)})
    ExpectNear(a.Rotate(v), b.Rotate(v), tolerance);
}

// ---------------------------------------------------------------------------------------------
// Cos and Sin

TEST(EngineTrig, KnownValuesOfTheSeries) {
  struct Case {
    float angle;
    float cos;
    float sin;
    float tolerance;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 0.0f, 0.0f},                     // exact
      {M::kPi, -1.0018290f, 0.0069253f, 2e-6f},     // the series' error is largest at +-pi
      {-M::kPi, -1.0018290f, -0.0069253f, 2e-6f},   // exactly -pi stays, no wrap
      {M::kHalfPi, 0.0f, 1.0f, 1e-5f},
      {0.5f, std::cos(0.5f), std::sin(0.5f), 1e-6f},  // near zero the series is accurate
      {-1.0f, std::cos(1.0f), -std::sin(1.0f), 1e-6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_NEAR(M::Cos(c.angle), c.cos, c.tolerance);
    EXPECT_NEAR(M::Sin(c.angle), c.sin, c.tolerance);
  }
}

TEST(EngineTrig, WrappingByStepsOf2PiGivesIdenticalResults) {
  // 7 wraps to exactly the float 7 - 6.2831855, so the results match bit for bit.
  EXPECT_EQ(M::Cos(7.0f), M::Cos(7.0f - M::kTwoPi));
  EXPECT_EQ(M::Sin(7.0f), M::Sin(7.0f - M::kTwoPi));
  EXPECT_EQ(M::Cos(-7.0f), M::Cos(-7.0f + M::kTwoPi));
  for (float x : {0.3f, 1.7f, 2.9f, 4.0f, 25.0f, 1000.0f}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(M::Cos(-x), M::Cos(x));   // even series, symmetric wrap
    EXPECT_EQ(M::Sin(-x), -M::Sin(x));  // odd series
  }
}

TEST(EngineTrig, HugeAndNonFiniteAnglesReturnPromptly) {
  // Adding 2 pi no longer changes floats from about 1.3e8: a wrap loop would never end there.
  for (float x : {1e4f, -5e5f, 1.5e8f, -3e9f, 1e20f, -1e30f, 3e38f}) {
    SCOPED_TRACE(x);
    // Reduced exactly, so the values stay those of the series (within its +-pi error).
    EXPECT_NEAR(M::Cos(x), std::cos(static_cast<double>(x)), 0.0025);
    EXPECT_NEAR(M::Sin(x), std::sin(static_cast<double>(x)), 0.008);
  }
  for (float x : {kInf, -kInf, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(M::Cos(x)));
    EXPECT_TRUE(std::isnan(M::Sin(x)));
  }
}

// ---------------------------------------------------------------------------------------------
// Conversions

TEST(QuatToMatrix, MapsPointsLikeRotate) {
  ExpectNear(M::QuatToMatrix(Quaternion()), Mat4x4::Identity(), 0.0f);
  const Mat4x4 z90 = M::QuatToMatrix(AxisAngle({0, 0, 1}, M::kHalfPi));
  ExpectNear(M::TransformPoint(z90, {1, 0, 0}), {0, 1, 0}, 1e-6f);  // p' = M p
  EXPECT_EQ(z90.m[15], 1.0f);
  EXPECT_EQ(z90.m[3], 0.0f);
  for (const Vec3& e : {Vec3(0.3f, -1.2f, 2.5f), Vec3(-1.4f, 3.0f, -0.7f), Vec3(1.0f, 1.0f, 1.0f)}) {
    const Quaternion q = M::EulerToQuat(e);
    for (const Vec3& v : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0.5f, -2, 3)})
      ExpectNear(M::TransformPoint(M::QuatToMatrix(q), v), q.Rotate(v), 1e-5f);
  }
}

TEST(EulerToQuat, ComposesYawPitchRollAsYThenXThenZ) {
  const Vec3 e(0.4f, -1.1f, 2.2f);
  const Quaternion expected =
      AxisAngle({0, 1, 0}, e.y) * AxisAngle({1, 0, 0}, e.x) * AxisAngle({0, 0, 1}, e.z);
  const Quaternion q = M::EulerToQuat(e);
  EXPECT_NEAR(q.w, expected.w, 1e-6f);
  EXPECT_NEAR(q.x, expected.x, 1e-6f);
  EXPECT_NEAR(q.y, expected.y, 1e-6f);
  EXPECT_NEAR(q.z, expected.z, 1e-6f);
  // A vector is turned about Z first: (1, 0, 0) by 90 degrees about Z, then about X.
  ExpectNear(M::EulerToQuat({M::kHalfPi, 0, M::kHalfPi}).Rotate({1, 0, 0}), {0, 0, 1}, 1e-6f);
}

TEST(EulerRoundTrip, QuatToEulerInvertsEulerToQuatAwayFromThePoles) {
  for (float x = -1.5f; x <= 1.5f; x += 0.25f)
    for (float y = -3.0f; y <= 3.0f; y += 0.5f)
      for (float z = -3.0f; z <= 3.0f; z += 0.5f) {
        const Vec3 e(x, y, z);
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        ExpectNear(M::QuatToEuler(M::EulerToQuat(e)), e, 1e-4f);
      }
}

TEST(EulerRoundTrip, AtThePolesTheAnglesDifferButTheRotationIsKept) {
  for (float x : {M::kHalfPi, -M::kHalfPi, 1.55f, -1.55f})
    for (float y = -3.0f; y <= 3.0f; y += 0.75f)
      for (float z = -3.0f; z <= 3.0f; z += 0.75f) {
        const Vec3 e(x, y, z);
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        const Quaternion q = M::EulerToQuat(e);
        const Vec3 back = M::QuatToEuler(q);
        EXPECT_EQ(back.x, x > 0 ? M::kHalfPi : -M::kHalfPi);  // pole branch
        EXPECT_EQ(back.z, 0.0f);
        // Exactly at the pole the rotation is reproduced; at 1.55 within the pole snap (0.021).
        ExpectSameRotation(M::EulerToQuat(back), q, std::fabs(x) > 1.56f ? 1e-4f : 0.05f);
      }
}

TEST(EulerRoundTrip, PoleBranchStartsNearPitch1526) {
  struct Case {
    float pitch;
    bool pole;
  };
  for (const Case& c : {Case{1.52f, false}, Case{1.53f, true}, Case{-1.52f, false}, Case{-1.53f, true}}) {
    SCOPED_TRACE(c.pitch);
    const Vec3 back = M::QuatToEuler(M::EulerToQuat({c.pitch, 0.3f, 0.2f}));
    if (c.pole)
      EXPECT_EQ(back.x, c.pitch > 0 ? M::kHalfPi : -M::kHalfPi);
    else
      EXPECT_NEAR(back.x, c.pitch, 1e-4f);
  }
}

TEST(EulerRoundTrip, NinetyDegreesAboutXThenYawGivesHalfPiYawZero) {
  for (float yaw : {-2.5f, -1.0f, 0.0f, 0.7f, 3.0f}) {
    SCOPED_TRACE(yaw);
    const Quaternion q = AxisAngle({0, 1, 0}, yaw) * AxisAngle({1, 0, 0}, M::kHalfPi);
    const Vec3 e = M::QuatToEuler(q);
    EXPECT_EQ(e.x, M::kHalfPi);
    EXPECT_NEAR(e.y, yaw, 1e-5f);
    EXPECT_EQ(e.z, 0.0f);
  }
}

TEST(QuatInverse, UndoesTheRotationAndScalesByTheSquaredNorm) {
  Quaternion q = M::EulerToQuat({0.3f, 1.0f, -2.0f});
  q.w *= 2;  // not unit: the inverse divides by the squared norm
  q.x *= 2;
  q.y *= 2;
  q.z *= 2;
  const Quaternion p = q * M::QuatInverse(q);
  EXPECT_NEAR(p.w, 1.0f, 1e-6f);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 0.0f, 1e-6f);
  EXPECT_NEAR(p.z, 0.0f, 1e-6f);
  Quaternion zero;
  zero.w = 0;
  EXPECT_EQ(M::QuatInverse(zero), zero);  // unchanged, not NaN
}

// ---------------------------------------------------------------------------------------------
// Inverse

TEST(Inverse, TimesTheMatrixGivesTheIdentity) {
  const Mat4x4 cases[] = {
      Mat4x4::Identity(),
      Trs({1, -2, 3}, M::EulerToQuat({0.3f, 1.2f, -0.4f}), {2, 3, 0.5f}),
      Trs({-10, 4, 0.25f}, AxisAngle({0, 0, 1}, 3.0f), {1, 1, 1}),
      Trs({0, 0, 7}, M::EulerToQuat({-1.5f, -3.0f, 2.0f}), {-1, 0.2f, 4}),  // mirrored
      Scaling({1e-10f, 1, 1}),  // badly scaled but regular: inverted, not refused
  };
  for (const Mat4x4& m : cases) {
    Mat4x4 inv = m;
    Mat4x4& same = M::Inverse(inv);
    EXPECT_EQ(&same, &inv);
    ExpectNear(inv * m, Mat4x4::Identity(), 1e-5f);
    EXPECT_NEAR(M::Determinant(inv) * M::Determinant(m), 1.0f, 1e-4f);
  }
}

TEST(Inverse, OfASingularMatrixLeavesItUnchanged) {
  const Mat4x4 cases[] = {
      Mat4x4(),                                              // all zeros
      Trs({1, 2, 3}, AxisAngle({0, 1, 0}, 0.5f), {1, 0, 1}),  // a zero scale
      Mat4x4(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1),  // two dependent rows
      Scaling({1e-20f, 1e-20f, 1e-20f}),                     // determinant underflows to 0
  };
  for (const Mat4x4& m : cases) {
    EXPECT_EQ(M::Determinant(m), 0.0f);
    Mat4x4 inv = m;
    M::Inverse(inv);
    EXPECT_EQ(inv, m);  // bit for bit, no NaN or infinity
  }
}

TEST(Determinant, OfTrsIsTheProductOfTheScales) {
  EXPECT_NEAR(M::Determinant(Trs({5, 6, 7}, M::EulerToQuat({1, 2, 3}), {2, -3, 0.5f})), -3.0f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Decompose

TEST(Decompose, RecoversTranslationScaleAndRotationAtEveryAngle) {
  const float h = 1.0f / std::sqrt(3.0f);
  const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {h, h, h}, Vec3(1, -2, 0.5f).Normalize()};
  const float degrees[] = {30, 119, 121, 150, 179};  // beyond 120 GLM takes its other branch
  const Vec3 t(1, -2, 3), s(2, 3, 0.5f);
  for (const Vec3& axis : axes)
    for (float d : degrees) {
      SCOPED_TRACE(testing::Message() << d << " degrees about " << axis.x << ", " << axis.y << ", "
                                      << axis.z);
      const Quaternion r = AxisAngle(axis, M::DegreesToRadians(d));
      Vec3 translation, scale, skew(9, 9, 9);
      Vec4 perspective;
      Quaternion rotation;
      ASSERT_TRUE(M::Decompose(Trs(t, r, s), translation, scale, skew, perspective, rotation));
      ExpectNear(translation, t, 1e-5f);
      ExpectNear(scale, s, 1e-5f);
      ExpectNear(skew, {0, 0, 0}, 1e-5f);
      EXPECT_EQ(perspective, Vec4(0, 0, 0, 1));
      EXPECT_NEAR(M::Length(Vec4(rotation.w, rotation.x, rotation.y, rotation.z)), 1.0f, 1e-6f);
      ExpectSameRotation(rotation, r, 1e-5f);
    }
}

TEST(Decompose, MirroredBasisNegatesTheScalesAndStillRecomposes) {
  const Mat4x4 m = Trs({4, 5, 6}, AxisAngle({0, 1, 0}, 2.5f), {-1, 2, 3});
  Vec3 translation, scale, skew;
  Vec4 perspective;
  Quaternion rotation;
  ASSERT_TRUE(M::Decompose(m, translation, scale, skew, perspective, rotation));
  ExpectNear(scale, {-1, -2, -3}, 1e-5f);  // negated together
  ExpectNear(Trs(translation, rotation, scale), m, 1e-5f);
}

TEST(Decompose, DividesByElement15) {
  Mat4x4 m = Trs({2, 4, 6}, AxisAngle({1, 0, 0}, 0.5f), {2, 2, 2});
  for (float& e : m.m) e *= 2;  // the same transform, homogeneous factor 2
  Vec3 translation, scale, skew;
  Vec4 perspective;
  Quaternion rotation;
  ASSERT_TRUE(M::Decompose(m, translation, scale, skew, perspective, rotation));
  ExpectNear(translation, {2, 4, 6}, 1e-5f);
  ExpectNear(scale, {2, 2, 2}, 1e-5f);
  ExpectSameRotation(rotation, AxisAngle({1, 0, 0}, 0.5f), 1e-5f);
}

TEST(Decompose, SingularMatrixReturnsFalseAndLeavesOutputsUntouched) {
  Mat4x4 noW = Mat4x4::Identity();
  noW.m[15] = 1e-8f;  // within 2^-23 of 0
  struct Case {
    std::string name;
    Mat4x4 m;
    bool ok;
  };
  const Case cases[] = {
      {"zero matrix", Mat4x4(), false},
      {"zero scale", Trs({1, 2, 3}, AxisAngle({0, 0, 1}, 1.0f), {1, 0, 1}), false},
      {"element 15 near 0", noW, false},
      {"uniform scale 0.004", Scaling({0.004f, 0.004f, 0.004f}), false},  // det below 2^-23
      {"uniform scale 0.006", Scaling({0.006f, 0.006f, 0.006f}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 translation(7, 7, 7), scale(7, 7, 7), skew(7, 7, 7);
    Vec4 perspective(7, 7, 7, 7);
    Quaternion rotation(0, 0, 1, 0);
    EXPECT_EQ(M::Decompose(c.m, translation, scale, skew, perspective, rotation), c.ok);
    if (c.ok) continue;
    EXPECT_EQ(translation, Vec3(7, 7, 7));
    EXPECT_EQ(scale, Vec3(7, 7, 7));
    EXPECT_EQ(skew, Vec3(7, 7, 7));
    EXPECT_EQ(perspective, Vec4(7, 7, 7, 7));
    EXPECT_EQ(rotation, Quaternion(0, 0, 1, 0));
  }
}

// ---------------------------------------------------------------------------------------------
// QuatLookAt

TEST(QuatLookAt, TurnsMinusZOntoTheDirectionWithYTowardsUp) {
  // Looking down -Z is no rotation; the result is laid out x, y, z, w.
  EXPECT_EQ(M::QuatLookAt({0, 0, -1}, {0, 1, 0}), Vec4(0, 0, 0, 1));

  const Vec3 up(0, 1, 0);
  const Vec3 directions[] = {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(1, 1, -1), Vec3(-0.3f, 0.2f, 0.9f),
                             Vec3(0.2f, -0.9f, 0.1f)};
  for (Vec3 d : directions) {
    d.Normalize();
    SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << ", " << d.z);
    const Vec4 r = M::QuatLookAt(d, up);
    const Quaternion q(r.w, r.x, r.y, r.z);
    ExpectNear(q.Rotate({0, 0, -1}), d, 1e-5f);
    const Vec3 localUp = q.Rotate({0, 1, 0});
    EXPECT_NEAR(M::Dot(localUp, M::Cross(d, up)), 0.0f, 1e-5f);  // in the plane of d and up
    EXPECT_GT(M::Dot(localUp, up), 0.0f);
  }
}

}  // namespace
