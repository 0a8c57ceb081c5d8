// The skinning pose: key sampling and the walk of a model's node tree that writes one skinning
// matrix per bone into a render instance's skeleton (resources/ModelData.h ModelSkeleton).
//
// Matrices are the engine's 4x4 floats, row by row, used with column vectors. A node's local
// matrix is its own (bind) matrix, or Tr(p) x Rot(q) x Sc(s) from the clip's channel of the
// node's name; global = parent global x local; bone i's final matrix is
// transpose(global inverse x global x offset i), stored transposed because that is the layout
// the renderer uploads. Nodes without a bone are walked too: their transforms carry down.
//
// Sampling (times in ticks): one key gives its value; otherwise the segment [k, k+1] is the first
// with t < time k+1, or the last one when t is at or past the last key, and
// f = (t - time k) / (time k+1 - time k) is not clamped, so times outside the keys extrapolate.
// Two keys at one time give the later key. Positions and scales are lerped, rotations
// normalised-lerped without a sign correction; a lerp of opposite quaternions (length 0) keeps
// the first. An empty key list gives the neutral value (0, identity, 1); a channel with an empty
// list leaves its node's own matrix.
//
// Nothing here allocates; the recursion is as deep as the node tree.
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "resources/ClipData.h"
#include "resources/ModelData.h"

namespace Quor {

// The channel's position at `ticks`.
Core::Math::Vec3 InterpolatePosition(const AnimationChannel& channel, f32 ticks);
// The channel's rotation at `ticks`.
Core::Math::Quaternion InterpolateRotation(const AnimationChannel& channel, f32 ticks);
// The channel's scale at `ticks`.
Core::Math::Vec3 InterpolateScale(const AnimationChannel& channel, f32 ticks);
// Tr(position) x Rot(rotation) x Sc(scale).
Core::Math::Mat4x4 LocalTransform(const Core::Math::Vec3& position, const Core::Math::Quaternion& rotation,
                                  const Core::Math::Vec3& scale);

// Poses `node` and its subtree from `clip` at `ticks` under the parent's global matrix.
void ComputeBoneTransforms(ModelSkeleton& skeleton, const SkeletonNode& node, const AnimationClip& clip, f32 ticks,
                           const Core::Math::Mat4x4& parent);
// Poses `node` and its subtree from two clips: where both have a channel of a node's name, its
// local matrix mixes them by `blend` (0 the first, 1 the second); elsewhere the node keeps its
// own matrix.
void BlendBoneTransforms(ModelSkeleton& skeleton, const SkeletonNode& node, const AnimationClip& first,
                         const AnimationClip& second, f32 firstTicks, f32 secondTicks, f32 blend,
                         const Core::Math::Mat4x4& parent);

}  // namespace Quor
