// Test helper: clip records and their ".modelanim" bytes, through the converter's own writer.
#pragma once
#include <string>
#include <vector>

#include "core/Types.h"
#include "resources/ClipData.h"

namespace TestSupport {

// A clip of `duration` ticks at `ticksPerSecond` with no channels.
AnimationClip EmptyClip(const std::string& name, f64 duration, f64 ticksPerSecond);
// A channel with one key of each kind: `position`, the identity rotation and scale 1.
AnimationChannel ConstantChannel(const Core::Math::Vec3& position);
// The bytes of `clip` as a ".modelanim" file of `version`; empty when the writer refuses it.
std::string ClipBytes(const AnimationClip& clip, u32 version = 11);

}  // namespace TestSupport
