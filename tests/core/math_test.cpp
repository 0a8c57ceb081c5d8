// Math value types: memory layout (GPU uploads and C# marshalling read it), default values,
// the normalising quaternion constructors, and the arithmetic conventions (row-major storage,
// p' = M * p, Hamilton products) that transforms, the renderer and physics build on.
#include "core/Math.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "core/Log.h"
#include "core/MathFunctions.h"

namespace {

using Core::Math::Mat2x2;
using Core::Math::Mat3x3;
using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec2;
using Core::Math::Vec3;
using Core::Math::Vec4;

// One row of the layout table. The measured offsets and the expected ones sit side by side, while
// the expected size comes from a separate list in the test.
struct LayoutCase {
  std::string type;
  std::size_t size;
  std::vector<std::size_t> offsets;  // of the named members, in declaration order
  std::vector<std::size_t> expected;
};

TEST(MathLayout, SizesAndMemberOffsetsArePackedFloatsInDeclaredOrder) {
  const std::vector<LayoutCase> cases = {
      {"Vec2", sizeof(Vec2), {offsetof(Vec2, x), offsetof(Vec2, y)}, {0, 4}},
      {"Vec3", sizeof(Vec3), {offsetof(Vec3, x), offsetof(Vec3, y), offsetof(Vec3, z)}, {0, 4, 8}},
      {"Vec4", sizeof(Vec4),
       {offsetof(Vec4, x), offsetof(Vec4, y), offsetof(Vec4, z), offsetof(Vec4, w)}, {0, 4, 8, 12}},
      {"Quat", sizeof(Quaternion),
       {offsetof(Quaternion, w), offsetof(Quaternion, x), offsetof(Quaternion, y), offsetof(Quaternion, z)},
       {0, 4, 8, 12}},
      {"Color3", sizeof(Color3), {offsetof(Color3, r), offsetof(Color3, g), offsetof(Color3, b)}, {0, 4, 8}},
      {"Color4", sizeof(Color4),
       {offsetof(Color4, r), offsetof(Color4, g), offsetof(Color4, b), offsetof(Color4, a)}, {0, 4, 8, 12}},
      {"Mat2x2", sizeof(Mat2x2), {offsetof(Mat2x2, m)}, {0}},
      {"Mat3x3", sizeof(Mat3x3), {offsetof(Mat3x3, m)}, {0}},
      {"Mat4x4", sizeof(Mat4x4), {offsetof(Mat4x4, m)}, {0}},
  };
  // Matched to cases by index, so a type added to one list needs its size at the same place in the
  // other. Each size is the element count times 4 bytes: Vec3 is 12, not padded to 16, and Mat3x3
  // is 9 * 4 = 36.
  const std::vector<std::size_t> sizes = {8, 12, 16, 16, 12, 16, 16, 36, 64};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].type);
    EXPECT_EQ(cases[i].size, sizes[i]);
    EXPECT_EQ(cases[i].offsets, cases[i].expected);
  }
}

TEST(MathLayout, MatrixElementsAreStoredRowByRow) {
  // Two mirrored positions get different values, so column-major storage would show up as 5 and 7
  // swapped between indices 7 and 13.
  Mat4x4 a;
  a(1, 3) = 5.0f;  // row 1, column 3
  a(3, 1) = 7.0f;
  EXPECT_EQ(a.m[1 * 4 + 3], 5.0f);
  EXPECT_EQ(a.m[3 * 4 + 1], 7.0f);
  const Mat3x3 b(1, 2, 3, 4, 5, 6, 7, 8, 9);  // storage order
  EXPECT_EQ(b(0, 2), 3.0f);
  EXPECT_EQ(b(2, 0), 7.0f);
}

TEST(MathDefaults, VectorsAndMatricesAreZeroColoursWhiteQuaternionIdentity) {
  EXPECT_EQ(Vec2(), Vec2(0, 0));
  EXPECT_EQ(Vec3(), Vec3(0, 0, 0));
  EXPECT_EQ(Vec4(), Vec4(0, 0, 0, 0));
  // Binding the loop's range to a member of the temporary matrix keeps the whole temporary alive
  // until the loop ends.
  for (float e : Mat2x2().m) EXPECT_EQ(e, 0.0f);
  for (float e : Mat3x3().m) EXPECT_EQ(e, 0.0f);
  for (float e : Mat4x4().m) EXPECT_EQ(e, 0.0f);  // all zeros, not the identity
  EXPECT_NE(Mat4x4(), Mat4x4::Identity());
  EXPECT_EQ(Color3(), Color3(1, 1, 1));
  EXPECT_EQ(Color4(), Color4(1, 1, 1, 1));  // opaque white
  const Quaternion q;
  EXPECT_EQ(q.w, 1.0f);  // identity, not the NaN of a normalised zero
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
}

TEST(MathDefaults, IdentityHasOnesOnTheDiagonalOnly) {
  const Mat4x4 id = Mat4x4::Identity();
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(id(r, c), r == c ? 1.0f : 0.0f);
}

TEST(QuaternionConstruction, ValueConstructorsStoreWFirstAndNormalise) {
  struct Case {
    Quaternion built;
    float w, x, y, z;
  };
  // Expected values are the inputs divided by their length: (1, 1, 1, 1) has length 2 and gives
  // 0.5 each, (3, 4, 0, 0) has length 5 and gives 0.6 and 0.8. The -4 case shows that the sign
  // survives.
  const Case cases[] = {
      {Quaternion(2, 0, 0, 0), 1, 0, 0, 0},
      {Quaternion(0, Vec3(0, 0, 3)), 0, 0, 0, 1},
      {Quaternion(0, 0, -4, 0), 0, 0, -1, 0},
      {Quaternion(1, 1, 1, 1), 0.5f, 0.5f, 0.5f, 0.5f},
      {Quaternion(3, Vec3(4, 0, 0)), 0.6f, 0.8f, 0, 0},
  };
  for (const Case& c : cases) {
    // A tolerance is needed because quotients such as 3 / 5 have no exact float value.
    EXPECT_NEAR(c.built.w, c.w, 1e-6f);
    EXPECT_NEAR(c.built.x, c.x, 1e-6f);
    EXPECT_NEAR(c.built.y, c.y, 1e-6f);
    EXPECT_NEAR(c.built.z, c.z, 1e-6f);
  }
}

// Dividing by a zero length would give 0 / 0 = NaN, and NaN compares unequal to everything, so the
// exact checks below would catch it.
TEST(QuaternionConstruction, ZeroQuaternionStaysZeroInsteadOfNaN) {
  const Quaternion q(0, 0, 0, 0);
  EXPECT_EQ(q.w, 0.0f);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
}

// Routes "CORE" into a string at trace level for the test's lifetime, then restores it.
class CoreLogCapture {
public:
  // The sinks and the level are copied in the initialiser list, before the body replaces them.
  // text_ is declared first and so already exists when the new sink is given a reference to it.
  CoreLogCapture() : saved_(Core::Log::Core()->sinks()), level_(Core::Log::Core()->level()) {
    // The _st sink does no locking, so only one thread may log while the capture is alive. Being
    // new, the sink uses spdlog's default pattern, which puts the level in brackets; the "[debug]"
    // searches depend on that.
    Core::Log::Core()->sinks() = {std::make_shared<spdlog::sinks::ostream_sink_st>(text_)};
    Core::Log::Core()->set_level(spdlog::level::trace);
  }
  // The body runs before the members are destroyed, so the logger lets go of the sink while text_
  // still exists. Without this the logger would keep writing into a dead stream.
  ~CoreLogCapture() {
    Core::Log::Core()->sinks() = saved_;
    Core::Log::Core()->set_level(level_);
  }
  std::string Text() const { return text_.str(); }

private:
  std::ostringstream text_;                      // what was logged
  std::vector<spdlog::sink_ptr> saved_;          // the logger's own sinks
  spdlog::level::level_enum level_ = spdlog::level::off;  // the logger's own level
};

TEST(DegenerateValues, AreLeftUnchangedAndReportedAtDebugLevel) {
  CoreLogCapture log;
  Vec3 zero;
  zero.Normalize();
  // The constructor's own normalisation is what logs here; the test makes no separate Normalize
  // call on q.
  Quaternion q(0, 0, 0, 0);
  // A default matrix is all zeros, so its determinant is 0 and it has no inverse.
  Mat4x4 singular;
  Core::Math::Inverse(singular);
  const std::string text = log.Text();
  // A substring search, because the pattern puts a time stamp and the logger's name ahead of the
  // level.
  EXPECT_NE(text.find("[debug] Vector::Normalize: zero-length vector left unchanged"), std::string::npos);
  EXPECT_NE(text.find("[debug] Quaternion::Normalize: zero quaternion left unchanged"), std::string::npos);
  EXPECT_NE(text.find("[debug] Inverse: singular matrix left unchanged"), std::string::npos);
  EXPECT_EQ(zero, Vec3());
  EXPECT_EQ(singular, Mat4x4());
}

TEST(ColorConstruction, Color4StoresChannelsUnclamped) {
  const Color4 c(2.0f, -1.0f, 0.5f, 3.0f);
  EXPECT_EQ(c.r, 2.0f);
  EXPECT_EQ(c.g, -1.0f);
  EXPECT_EQ(c.b, 0.5f);
  EXPECT_EQ(c.a, 3.0f);
  // A round trip through the vector form must keep out-of-range channels as well.
  EXPECT_EQ(Color4(c.ToVector()), c);
  EXPECT_EQ(Color4(Color3(0.1f, 0.2f, 0.3f), 0.4f), Color4(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(VectorArithmetic, ComponentWiseScalarDotCrossLength) {
  const Vec3 a(1, 2, 3), b(4, -5, 6);
  EXPECT_EQ(a + b, Vec3(5, -3, 9));
  EXPECT_EQ(a - b, Vec3(-3, 7, -3));
  EXPECT_EQ(-a, Vec3(-1, -2, -3));
  EXPECT_EQ(a * 2, Vec3(2, 4, 6));
  EXPECT_EQ(2 * a, Vec3(2, 4, 6));
  EXPECT_EQ(b / 2, Vec3(2, -2.5f, 3));
  EXPECT_EQ(a * b, Vec3(4, -10, 18));  // per-axis product
  // 1 * 4 + 2 * (-5) + 3 * 6 = 12. The inputs are small whole numbers, so the results are exact in
  // float and can be compared with EXPECT_EQ.
  EXPECT_EQ(Core::Math::Dot(a, b), 12.0f);
  EXPECT_EQ(Core::Math::Cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1));  // right-handed
  // x = 2 * 6 - 3 * (-5) = 27, y = 3 * 4 - 1 * 6 = 6, z = 1 * (-5) - 2 * 4 = -13.
  EXPECT_EQ(Core::Math::Cross(a, b), Vec3(27, 6, -13));
  EXPECT_EQ(Core::Math::Length(Vec2(3, 4)), 5.0f);
  EXPECT_EQ(Core::Math::Length(Vec4(1, 1, 1, 1)), 2.0f);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(a[2], 3.0f);
  EXPECT_EQ(Vec4(1, 2, 3, 4)[3], 4.0f);
  EXPECT_EQ(Vec4(a, 1.0f), Vec4(1, 2, 3, 1));
}

TEST(VectorArithmetic, NormalizeDividesByLengthInPlaceAndLeavesZeroUnchanged) {
  Vec3 v(0, 3, 4);
  Vec3& same = v.Normalize();
  // Normalize returns the object itself, not a copy, so calls can be chained on it.
  EXPECT_EQ(&same, &v);
  // The tolerance leaves room for one float step at this size, about 6e-8, but not for two.
  EXPECT_NEAR(v.y, 0.6f, 1e-7f);
  EXPECT_NEAR(v.z, 0.8f, 1e-7f);

  Vec3 zero;
  zero.Normalize();
  EXPECT_EQ(zero, Vec3(0, 0, 0));  // not NaN
  Vec2 zero2;
  EXPECT_EQ(zero2.Normalize(), Vec2(0, 0));
}

TEST(MatrixArithmetic, ProductAppliesTheRightOperandFirst) {
  // T moves by (1, 2, 3); S scales by 2. (T * S) * p scales first, then moves.
  Mat4x4 t = Mat4x4::Identity();
  // With rows of four, indices 3, 7 and 11 are the last column of rows 0 to 2, where the
  // translation sits when points are columns.
  t.m[3] = 1;
  t.m[7] = 2;
  t.m[11] = 3;
  Mat4x4 s = Mat4x4::Identity();
  // m[15] keeps its 1 from the identity, so scaling leaves w, and with it the translation, alone.
  s.m[0] = s.m[5] = s.m[10] = 2;
  const Vec4 p(1, 1, 1, 1);
  // Scaling first gives (2, 2, 2), then moving gives (3, 4, 5). In the other order (1, 1, 1) moves
  // to (2, 3, 4) and doubles to (4, 6, 8).
  EXPECT_EQ((t * s) * p, Vec4(3, 4, 5, 1));
  EXPECT_EQ((s * t) * p, Vec4(4, 6, 8, 1));
  EXPECT_EQ(Core::Math::TransformPoint(t * s, Vec3(1, 1, 1)), Vec3(3, 4, 5));
  EXPECT_EQ(Core::Math::TransformDirection(t * s, Vec3(1, 1, 1)), Vec3(2, 2, 2));  // no translation
  Mat4x4 u = t;
  // The compound form multiplies on the right, u = u * s, so s is applied first here too.
  u *= s;
  EXPECT_EQ(u, t * s);
}

TEST(MatrixArithmetic, ProductAndTransposeOfKnownMatrices) {
  const Mat2x2 a(1, 2, 3, 4), b(5, 6, 7, 8);
  // Rows times columns: 1 * 5 + 2 * 7 = 19, 1 * 6 + 2 * 8 = 22, 3 * 5 + 4 * 7 = 43 and 3 * 6 + 4 *
  // 8 = 50.
  EXPECT_EQ(a * b, Mat2x2(19, 22, 43, 50));
  // The result holds the row sums 3 and 7; treating the vector as a row on the left would give the
  // column sums 4 and 6.
  EXPECT_EQ(a * Vec2(1, 1), Vec2(3, 7));
  EXPECT_EQ(Core::Math::Transposed(a), Mat2x2(1, 3, 2, 4));
  // Every element equals its own storage index, so no two are alike and any misplaced one is
  // noticed.
  const Mat4x4 c(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const Mat4x4 ct = Core::Math::Transposed(c);
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t col = 0; col < 4; ++col) EXPECT_EQ(ct(r, col), c(col, r));
  EXPECT_EQ(c * Mat4x4::Identity(), c);
  EXPECT_EQ(Mat4x4::Identity() * c, c);
}

TEST(QuaternionArithmetic, HamiltonProductOfUnitAxes) {
  Quaternion i, j, k;
  // A default quaternion is the identity, so w has to be cleared before one axis is set.
  i.w = j.w = k.w = 0;
  i.x = 1;
  j.y = 1;
  k.z = 1;
  EXPECT_EQ(i * j, k);  // ij = k
  EXPECT_EQ(j * k, i);  // jk = i
  EXPECT_EQ(k * i, j);  // ki = j
  const Quaternion ji = j * i;
  EXPECT_EQ(ji.z, -1.0f);  // ji = -k
  const Quaternion ii = i * i;
  EXPECT_EQ(ii.w, -1.0f);
}

TEST(QuaternionArithmetic, ProductIsNotNormalised) {
  Quaternion a;
  // Set through the member, because Quaternion(2, 0, 0, 0) would be normalised to w = 1 and the
  // product could not show 2 * 2 = 4.
  a.w = 2;
  const Quaternion p = a * a;
  EXPECT_EQ(p.w, 4.0f);
}

TEST(QuaternionArithmetic, RotateTurnsVectorsAndComposesLikeTheProduct) {
  // A rotation quaternion holds the cosine and sine of half the angle; for 90 degrees both are
  // those of 45 degrees, the square root of 0.5.
  const float h = std::sqrt(0.5f);
  const Quaternion aboutZ(h, 0, 0, h);  // 90 degrees about Z
  const Quaternion aboutX(h, h, 0, 0);  // 90 degrees about X
  const Vec3 r = aboutZ.Rotate(Vec3(1, 0, 0));
  EXPECT_NEAR(r.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.y, 1.0f, 1e-6f);
  EXPECT_NEAR(r.z, 0.0f, 1e-6f);
  // (aboutX * aboutZ) turns about Z first: x -> y -> z.
  const Vec3 both = (aboutX * aboutZ).Rotate(Vec3(1, 0, 0));
  EXPECT_NEAR(both.x, 0.0f, 1e-6f);
  EXPECT_NEAR(both.y, 0.0f, 1e-6f);
  EXPECT_NEAR(both.z, 1.0f, 1e-6f);
}

TEST(QuaternionArithmetic, RotateUsesTheQuaternionAsItIs) {
  Quaternion q;  // (0, 0, 0, 2): not unit
  // Written member by member, since the constructor would scale (0, 0, 0, 2) to unit length, and a
  // unit quaternion about Z would turn (1, 0, 0) into (-1, 0, 0) instead.
  q.w = 0;
  q.z = 2;
  // t = u x v = (0, 2, 0); v + 2 (u x t) = (1, 0, 0) + 2 (-4, 0, 0).
  EXPECT_EQ(q.Rotate(Vec3(1, 0, 0)), Vec3(-7, 0, 0));
}

TEST(ColorArithmetic, ChannelWiseOperations) {
  const Color4 start(1, 0, 0, 1), end(0, 0, 1, 0);
  // Alpha is blended like the other channels: 1 * 0.5 + 0 * 0.5 = 0.5.
  EXPECT_EQ(start * 0.5f + end * 0.5f, Color4(0.5f, 0, 0.5f, 0.5f));
  // Blue goes to 0 - 1 = -1 and stays there, as differences are not clamped.
  EXPECT_EQ(start - end, Color4(1, 0, -1, 1));
  EXPECT_EQ(Color3(1, 0.5f, 0.25f) * Color3(0.5f, 0.5f, 4), Color3(0.5f, 0.25f, 1));
  EXPECT_EQ(2.0f * Color3(0.25f, 0.5f, 0), Color3(0.5f, 1, 0));
}

}  // namespace
