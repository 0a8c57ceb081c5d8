// The skinning pose: the key sampler (one key, before the first, extrapolation past the last,
// equal times, the nlerp of opposite quaternions), a three-node hierarchy against a reference
// computed here in double precision with column vectors (which catches a transposition or a
// product in the wrong order), and the blend of two clips.
#include "animation/SkinningPose.h"

#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/MathFunctions.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;
using Quor::InterpolatePosition;
using Quor::InterpolateRotation;

// Takes w first, so Q(1, 0, 0, 0) is the identity rotation. Assigning by member name keeps this
// independent of the order in which Quaternion stores its components.
Quaternion Q(f32 w, f32 x, f32 y, f32 z) {
  Quaternion q;  // as stored, not normalised
  q.w = w;
  q.x = x;
  q.y = y;
  q.z = z;
  return q;
}

// Puts each value in x and leaves y and z at zero, so a case has one number to check. The keys are
// kept in the order given, without sorting, so list them by rising time.
AnimationChannel Positions(std::initializer_list<std::pair<f64, f32>> keys) {
  AnimationChannel c;
  for (const auto& [t, x] : keys) c.positionKeys.push_back({t, {x, 0.0f, 0.0f}});
  return c;
}

struct SampleCase {
  const char* name;
  AnimationChannel channel;
  f32 ticks;
  f32 expected;
};

TEST(SkinningPoseTest, KeysAreSampledByTheirSegmentAndExtrapolated) {
  // The expected values follow v0 + (t - t0) / (t1 - t0) * (v1 - v0), with the factor not clamped
  // to 0..1. Past the last key it is 12 / 10 = 1.2; before the first it is (1 - 2) / (4 - 2) =
  // -0.5. At time 2 between the keys at 1 and 3 it is 0.5, which gives 10 + 0.5 * 20 = 20.
  const SampleCase cases[] = {
      {"one key", Positions({{5.0, 3.0f}}), 100.0f, 3.0f},
      {"between keys", Positions({{0.0, 0.0f}, {10.0, 1.0f}}), 2.5f, 0.25f},
      {"past the last key", Positions({{0.0, 0.0f}, {10.0, 1.0f}}), 12.0f, 1.2f},
      {"before the first key", Positions({{2.0, 0.0f}, {4.0, 1.0f}}), 1.0f, -0.5f},
      {"the segment holding the time", Positions({{0.0, 0.0f}, {1.0, 10.0f}, {3.0, 30.0f}, {4.0, 0.0f}}), 2.0f, 20.0f},
      {"on a key", Positions({{0.0, 0.0f}, {1.0, 10.0f}, {3.0, 30.0f}}), 1.0f, 10.0f},
      {"two keys at one time give the later", Positions({{0.0, 0.0f}, {2.0, 4.0f}, {2.0, 8.0f}}), 2.0f, 8.0f},
      {"only equal times", Positions({{1.0, 4.0f}, {1.0, 8.0f}}), 0.5f, 8.0f},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 p = InterpolatePosition(c.channel, c.ticks);
    EXPECT_NEAR(p.x, c.expected, 1e-5f);
    // A segment between two equal times has length zero, and dividing by it would give infinity or
    // NaN; this makes such a result plain in the failure output.
    EXPECT_TRUE(std::isfinite(p.x));
  }
  // Scales lerp alike; an empty list gives the neutral value.
  AnimationChannel empty;
  EXPECT_EQ(InterpolatePosition(empty, 1.0f), Vec3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(Quor::InterpolateScale(empty, 1.0f), Vec3(1.0f, 1.0f, 1.0f));
  EXPECT_EQ(InterpolateRotation(empty, 1.0f), Quaternion());
}

TEST(SkinningPoseTest, RotationsAreNormalisedLerpsWithoutSignCorrection) {
  AnimationChannel c;
  // The cosine and sine of 45 degrees, so Q(h, 0, 0, h) is a quarter turn about z.
  const f32 h = std::sqrt(0.5f);
  c.rotationKeys = {{0.0, Q(1.0f, 0.0f, 0.0f, 0.0f)}, {10.0, Q(h, 0.0f, 0.0f, h)}};
  // By hand at f = 0.25: (0.75 + 0.25 h, 0, 0, 0.25 h), normalised.
  const f64 w = 0.75 + 0.25 * h, z = 0.25 * h, n = std::sqrt(w * w + z * z);
  const Quaternion q = InterpolateRotation(c, 2.5f);
  // The numbers are about 0.9823 for w and 0.1874 for z. A spherical interpolation would give
  // 0.9808 and 0.1951, far outside the tolerance, so this tells the two methods apart.
  EXPECT_NEAR(q.w, w / n, 1e-6);
  EXPECT_NEAR(q.z, z / n, 1e-6);
  EXPECT_EQ(q.x, 0.0f);

  // The far way round: no sign flip towards the first key's hemisphere.
  c.rotationKeys[1].value = Q(-h, 0.0f, 0.0f, -h);
  // The negated key stands for the same rotation, yet the result differs: w is about 0.9556 and z
  // about -0.2947. A sampler that flipped the sign to take the short way would return the positive
  // z of the case above.
  const Quaternion far = InterpolateRotation(c, 2.5f);
  const f64 fw = 0.75 - 0.25 * h, fz = -0.25 * h, fn = std::sqrt(fw * fw + fz * fz);
  EXPECT_NEAR(far.w, fw / fn, 1e-6);
  EXPECT_NEAR(far.z, fz / fn, 1e-6);

  // Opposite quaternions halfway sum to nothing: the first key is kept, never NaN.
  c.rotationKeys[1].value = Q(-1.0f, 0.0f, 0.0f, 0.0f);
  // At f = 0.5 the sum of w is 0.5 - 0.5 = 0 and the other components are zero too, so there is no
  // length to divide by.
  const Quaternion opposite = InterpolateRotation(c, 5.0f);
  EXPECT_EQ(opposite, Q(1.0f, 0.0f, 0.0f, 0.0f));
}

// ---- The hierarchy against a double-precision reference ----

using M = std::array<double, 16>;  // row by row, column vectors

// The product a * b applies b to a column vector first and a second, so a parent goes on the left
// of its child. The result must start at zero because the inner loop adds to it.
M Mul(const M& a, const M& b) {
  M r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return r;
}
// Widens the elements in place without transposing. That suits the bind, offset and global inverse
// matrices here, which Translation builds with the offset in elements 3, 7 and 11; final matrices
// are compared through ExpectStoredTransposed instead.
M FromFloat(const Mat4x4& m) {
  M r{};
  for (int i = 0; i < 16; ++i) r[i] = m.m[i];
  return r;
}
// The column-vector transform: translate (p), rotate (unit q), scale (s).
M TRS(const Vec3& p, const Quaternion& q, const Vec3& s) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  // The usual rotation matrix of a unit quaternion, row by row. For a quarter turn about z (w = z
  // = 0.7071) the first column comes out as (0, 1, 0), so x turns into y.
  const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                       2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                       2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
  const double sc[3] = {s.x, s.y, s.z};
  M m{};
  for (int i = 0; i < 3; ++i) {
    // Scaling column j by sc[j] applies the scale before the rotation. With the quarter turn about
    // z and a scale of (2, 1, 1), the first column becomes (0, 2, 0); scaling the rows would
    // stretch the wrong axis.
    for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[i * 3 + j] * sc[j];
  }
  m[3] = p.x;
  m[7] = p.y;
  m[11] = p.z;
  // Without this 1 the translation of a parent would drop out of every product with this matrix.
  m[15] = 1.0;
  return m;
}
Mat4x4 Translation(f32 x, f32 y, f32 z) {
  Mat4x4 m = Mat4x4::Identity();
  m.m[3] = x;
  m.m[7] = y;
  m.m[11] = z;
  return m;
}

// Swaps the indices on the stored side only, so a translation expected in elements 3, 7 and 11 is
// looked for in 12, 13 and 14.
void ExpectStoredTransposed(const Mat4x4& stored, const M& expected, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(stored.m[j * 4 + i], expected[i * 4 + j], 1e-5) << what << " element (" << i << ", " << j << ")";
}

// With a single key of each kind the sampled pose is the same at any time, so the hierarchy tests
// depend on how matrices are combined and not on the tick they pass.
AnimationChannel Constant(const Vec3& p, const Quaternion& q, const Vec3& s) {
  AnimationChannel c;
  c.positionKeys = {{0.0, p}};
  c.rotationKeys = {{0.0, q}};
  c.scaleKeys = {{0.0, s}};
  return c;
}

// Root (no channel, no bone) -> Middle (a channel, no bone) -> Leaf (a channel and a bone), and a
// second bone "Root2" under Root with no channel.
struct Hierarchy {
  ModelSkeleton skeleton;
  Mat4x4 rootBind = Translation(0.0f, 0.0f, -3.0f);
  Mat4x4 middleBind = Translation(1.0f, 0.0f, 0.0f);
  Mat4x4 leafBind = Translation(0.0f, 2.0f, 0.0f);
  Mat4x4 sideBind = Translation(0.5f, 0.5f, 0.0f);

  Hierarchy() {
    skeleton.rootNode.name = "Root";
    skeleton.rootNode.transform = rootBind;
    // Leaf is added before Middle is pushed into the root, because push_back stores a copy and a
    // child added to the local afterwards would not reach the skeleton.
    SkeletonNode middle{"Middle", middleBind, {}};
    middle.children.push_back({"Leaf", leafBind, {}});
    skeleton.rootNode.children.push_back(middle);
    skeleton.rootNode.children.push_back({"Side", sideBind, {}});
    // Cancels the root's bind translation: -3 + 3 = 0 along z.
    skeleton.globalInverse = Translation(0.0f, 0.0f, 3.0f);
    BoneInfo leaf;
    leaf.offsetMatrix = Translation(-0.25f, -0.5f, 0.0f);
    leaf.finalMatrix = Mat4x4::Identity();
    BoneInfo side;
    side.offsetMatrix = Translation(0.0f, -1.0f, 0.0f);
    side.finalMatrix = Mat4x4::Identity();
    // The order must match the indices in the map below: Leaf is 0 and Side is 1.
    skeleton.bones = {leaf, side};
    skeleton.boneIndices = {{"Leaf", 0}, {"Side", 1}, {"Ghost", 7}};  // 7: past the bones, skipped
    skeleton.boneCount = 2;
  }
};

TEST(SkinningPoseTest, AHierarchyMatchesTheDoublePrecisionReference) {
  Hierarchy h;
  const f32 r = std::sqrt(0.5f);
  // The uneven scales and the quarter turns about different axes (z for Middle, x for Leaf) keep
  // the matrices from commuting, so a product in the wrong order changes the result.
  const Vec3 pMiddle(1.0f, 2.0f, 0.5f), sMiddle(2.0f, 1.0f, 1.0f), pLeaf(0.0f, 1.5f, 0.0f), sLeaf(1.0f, 1.0f, 3.0f);
  const Quaternion qMiddle = Q(r, 0.0f, 0.0f, r), qLeaf = Q(r, r, 0.0f, 0.0f);
  AnimationClip clip;
  clip.duration = 10.0;
  clip.channels["Middle"] = Constant(pMiddle, qMiddle, sMiddle);
  clip.channels["Leaf"] = Constant(pLeaf, qLeaf, sLeaf);
  // Writes the results into the finalMatrix of the skeleton's own bones, which the checks below
  // read.
  Quor::ComputeBoneTransforms(h.skeleton, h.skeleton.rootNode, clip, 3.0f, Mat4x4::Identity());

  const M root = FromFloat(h.rootBind);
  const M middle = Mul(root, TRS(pMiddle, qMiddle, sMiddle));
  const M leaf = Mul(middle, TRS(pLeaf, qLeaf, sLeaf));
  const M side = Mul(root, FromFloat(h.sideBind));
  const M gi = FromFloat(h.skeleton.globalInverse);
  // The full chain is global inverse * root * Middle * Leaf * offset, so a vertex meets the bone's
  // offset first. The channels of Middle and Leaf replace their bind matrices instead of adding to
  // them.
  ExpectStoredTransposed(h.skeleton.bones[0].finalMatrix, Mul(Mul(gi, leaf), FromFloat(h.skeleton.bones[0].offsetMatrix)),
                         "Leaf");
  ExpectStoredTransposed(h.skeleton.bones[1].finalMatrix, Mul(Mul(gi, side), FromFloat(h.skeleton.bones[1].offsetMatrix)),
                         "Side keeps its bind matrix under the unanimated root");
}

TEST(SkinningPoseTest, ABlendMixesNodesBothClipsAnimateAndLeavesTheOthersAtTheirBindMatrix) {
  Hierarchy h;
  AnimationClip first, second;
  first.duration = second.duration = 10.0;
  first.channels["Middle"] = Constant({0.0f, 0.0f, 0.0f}, Quaternion(), {1.0f, 1.0f, 1.0f});
  second.channels["Middle"] = Constant({4.0f, 0.0f, 0.0f}, Quaternion(), {1.0f, 1.0f, 1.0f});
  first.channels["Leaf"] = Constant({0.0f, 9.0f, 0.0f}, Quaternion(), {1.0f, 1.0f, 1.0f});  // the first clip only
  // The weight 0.25 counts towards the second clip: Middle's x is 0 + 0.25 * (4 - 0) = 1, where
  // the opposite reading would give 3. Leaf's 9 must not show up, since the second clip has no
  // channel for it.
  Quor::BlendBoneTransforms(h.skeleton, h.skeleton.rootNode, first, second, 1.0f, 2.0f, 0.25f, Mat4x4::Identity());

  const M middle = Mul(FromFloat(h.rootBind), TRS({1.0f, 0.0f, 0.0f}, Quaternion(), {1.0f, 1.0f, 1.0f}));
  const M leaf = Mul(middle, FromFloat(h.leafBind));
  // Leaf's final translation adds up to (1 - 0.25, 2 - 0.5, 0) = (0.75, 1.5, 0), with the root and
  // the global inverse cancelling along z.
  ExpectStoredTransposed(h.skeleton.bones[0].finalMatrix,
                         Mul(Mul(FromFloat(h.skeleton.globalInverse), leaf), FromFloat(h.skeleton.bones[0].offsetMatrix)),
                         "Leaf at its bind matrix under the blended Middle");
}

TEST(SkinningPoseTest, ANodeWithoutAChannelCarriesItsBindMatrixDown) {
  Hierarchy h;
  AnimationClip clip;
  clip.duration = 10.0;
  clip.channels["Leaf"] = Constant({0.0f, 0.0f, 0.0f}, Quaternion(), {1.0f, 1.0f, 1.0f});
  // No node has this name, so the channel must have no effect on the pose.
  clip.channels["Unused"] = Constant({5.0f, 5.0f, 5.0f}, Quaternion(), {1.0f, 1.0f, 1.0f});
  Quor::ComputeBoneTransforms(h.skeleton, h.skeleton.rootNode, clip, 0.0f, Mat4x4::Identity());
  // Leaf's channel is an identity pose that replaces its bind offset of 2 along y, which leaves
  // only the root and Middle's bind matrix in the product.
  const M leaf = Mul(FromFloat(h.rootBind), FromFloat(h.middleBind));
  ExpectStoredTransposed(h.skeleton.bones[0].finalMatrix,
                         Mul(Mul(FromFloat(h.skeleton.globalInverse), leaf), FromFloat(h.skeleton.bones[0].offsetMatrix)),
                         "Leaf at the origin of Middle");
}

}  // namespace
