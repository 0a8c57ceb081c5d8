// Key sampling and the pose walk.
#include "animation/SkinningPose.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/MathFunctions.h"

namespace Quor {
namespace {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;

// The segment of `keys` (at least two) for `ticks`: its first key's index and the factor.
template <typename Key>
std::size_t Segment(const std::vector<Key>& keys, f32 ticks, f32& factor) {
  // Needs two keys or more: an empty list would wrap this subtraction, and a single key has no
  // segment. The samplers deal with both cases before calling.
  const std::size_t last = keys.size() - 1;
  std::size_t k = 0;
  // Written as a negation so that a NaN tick also lands in the last segment, together with ticks
  // at or past the last key.
  if (!(static_cast<f64>(ticks) < keys[last].time)) {
    k = last - 1;
  } else {
    // The first k with ticks < time k+1.
    const auto after = std::upper_bound(keys.begin() + 1, keys.end(), static_cast<f64>(ticks),
                                        [](f64 t, const Key& key) { return t < key.time; });
    // The search starts at the second key, so the subtraction cannot go below 0. With key times 0,
    // 10, 20 and ticks 10 it stops at index 2, giving k = 1; ticks before the first key give k =
    // 0.
    k = std::min(static_cast<std::size_t>(after - keys.begin()) - 1, last - 1);  // in range even out of order
  }
  const f32 start = static_cast<f32>(keys[k].time);
  const f32 span = static_cast<f32>(keys[k + 1].time) - start;
  // Keys at 10 and 20 give 1.5 for ticks 25 and -0.5 for ticks 5. A span that is zero or negative
  // gives 1, which selects the later key and avoids dividing by zero.
  factor = span > 0.0f ? (ticks - start) / span : 1.0f;
  return k;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, f32 f) {
  return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

// normalise((1 - f) a + f b); a when that has no length.
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, f32 f) {
  const f32 g = 1.0f - f;
  Quaternion r;
  r.w = g * a.w + f * b.w;
  r.x = g * a.x + f * b.x;
  r.y = g * a.y + f * b.y;
  r.z = g * a.z + f * b.z;
  const f32 n = r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z;
  // The negated test catches a NaN sum as well as zero, and isfinite catches one that overflowed.
  // In these cases a is returned as it stands, without being normalised.
  if (!(n > 0.0f) || !std::isfinite(n)) return a;
  const f32 s = 1.0f / std::sqrt(n);
  r.w *= s;
  r.x *= s;
  r.y *= s;
  r.z *= s;
  return r;
}

// Shared by positions and scales, which differ only in the neutral value: an empty scale list must
// give 1, as 0 would collapse the geometry.
Vec3 SampleVector(const std::vector<VectorKey>& keys, f32 ticks, const Vec3& neutral) {
  if (keys.empty()) return neutral;
  if (keys.size() == 1) return keys[0].value;
  f32 f = 0.0f;
  const std::size_t k = Segment(keys, ticks, f);
  return Lerp(keys[k].value, keys[k + 1].value, f);
}

bool Animates(const AnimationChannel& channel) {
  // All three lists are required. A channel with only rotation keys counts as absent; otherwise
  // its missing position would be sampled as 0 and replace the node's own offset.
  return !channel.positionKeys.empty() && !channel.rotationKeys.empty() && !channel.scaleKeys.empty();
}

// The channel of `name` in `clip` that has keys of every kind, or null.
const AnimationChannel* ChannelOf(const AnimationClip& clip, const std::string& name) {
  const auto found = clip.channels.find(name);
  return found != clip.channels.end() && Animates(found->second) ? &found->second : nullptr;
}

// Writes bone `name`'s final matrix from its global matrix, when the skeleton has that bone.
void WriteBone(ModelSkeleton& skeleton, const std::string& name, const Mat4x4& global) {
  const auto bone = skeleton.boneIndices.find(name);
  if (bone == skeleton.boneIndices.end()) return;
  const i32 index = bone->second;
  // The sign is tested before the cast, because a negative index would turn into a huge unsigned
  // one.
  if (index < 0 || static_cast<std::size_t>(index) >= skeleton.bones.size()) return;
  BoneInfo& info = skeleton.bones[static_cast<std::size_t>(index)];
  // With column vectors the product applies offsetMatrix first, then the node's global matrix,
  // then globalInverse.
  info.finalMatrix = Core::Math::Transposed(skeleton.globalInverse * global * info.offsetMatrix);
}

}  // namespace

Vec3 InterpolatePosition(const AnimationChannel& channel, f32 ticks) {
  return SampleVector(channel.positionKeys, ticks, Vec3(0.0f, 0.0f, 0.0f));
}

Vec3 InterpolateScale(const AnimationChannel& channel, f32 ticks) {
  return SampleVector(channel.scaleKeys, ticks, Vec3(1.0f, 1.0f, 1.0f));
}

Quaternion InterpolateRotation(const AnimationChannel& channel, f32 ticks) {
  const std::vector<QuaternionKey>& keys = channel.rotationKeys;
  if (keys.empty()) return Quaternion();
  if (keys.size() == 1) return keys[0].value;
  f32 f = 0.0f;
  const std::size_t k = Segment(keys, ticks, f);
  // The factor may lie outside 0 to 1, but Nlerp brings the result back to unit length unless it
  // falls back to the first key. A single key is returned above exactly as stored.
  return Nlerp(keys[k].value, keys[k + 1].value, f);
}

Mat4x4 LocalTransform(const Vec3& position, const Quaternion& rotation, const Vec3& scale) {
  // Tr(p) x Rot(q) x Sc(s): the rotation's columns scaled, the translation in the last column.
  Mat4x4 m = Core::Math::QuatToMatrix(rotation);
  // Element (row, c) is m[row * 4 + c], so multiplying column c by one scale component equals a
  // full product with Sc(s) on the right. Scale therefore acts before rotation: with scale (2, 1,
  // 1) and a quarter turn about Z, the point (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0).
  for (std::size_t row = 0; row < 3; ++row) {
    m.m[row * 4 + 0] *= scale.x;
    m.m[row * 4 + 1] *= scale.y;
    m.m[row * 4 + 2] *= scale.z;
  }
  m.m[3] = position.x;
  m.m[7] = position.y;
  m.m[11] = position.z;
  return m;
}

void ComputeBoneTransforms(ModelSkeleton& skeleton, const SkeletonNode& node, const AnimationClip& clip, f32 ticks,
                           const Mat4x4& parent) {
  const AnimationChannel* channel = ChannelOf(clip, node.name);
  const Mat4x4 global =
      channel != nullptr ? parent * LocalTransform(InterpolatePosition(*channel, ticks),
                                                   InterpolateRotation(*channel, ticks),
                                                   InterpolateScale(*channel, ticks))
                         : parent * node.transform;
  WriteBone(skeleton, node.name, global);
  // Children receive the plain global matrix, not the bone's final one, which already contains the
  // offset, the global inverse and the transpose.
  for (const SkeletonNode& child : node.children) ComputeBoneTransforms(skeleton, child, clip, ticks, global);
}

void BlendBoneTransforms(ModelSkeleton& skeleton, const SkeletonNode& node, const AnimationClip& first,
                         const AnimationClip& second, f32 firstTicks, f32 secondTicks, f32 blend,
                         const Mat4x4& parent) {
  const AnimationChannel* a = ChannelOf(first, node.name);
  // Both clips must animate the node. One keyed in a single clip takes node.transform at every
  // blend value, even 0 or 1.
  const AnimationChannel* b = a != nullptr ? ChannelOf(second, node.name) : nullptr;
  Mat4x4 global;
  if (a != nullptr && b != nullptr) {
    // Each clip is sampled at its own ticks, and the parts are mixed before the matrix is built:
    // positions 2 and 6 at blend 0.25 give 3. Mixing finished matrices instead could shrink or
    // shear the rotation.
    global = parent * LocalTransform(Lerp(InterpolatePosition(*a, firstTicks), InterpolatePosition(*b, secondTicks), blend),
                                     Nlerp(InterpolateRotation(*a, firstTicks), InterpolateRotation(*b, secondTicks), blend),
                                     Lerp(InterpolateScale(*a, firstTicks), InterpolateScale(*b, secondTicks), blend));
  } else {
    global = parent * node.transform;
  }
  WriteBone(skeleton, node.name, global);
  for (const SkeletonNode& child : node.children) {
    BlendBoneTransforms(skeleton, child, first, second, firstTicks, secondTicks, blend, global);
  }
}

}  // namespace Quor
