// Clip records and bytes for the animation tests.
#include "tests/animation/support/ClipSamples.h"

#include <sstream>

#include "resources/ConvertedFiles.h"

namespace TestSupport {

AnimationClip EmptyClip(const std::string& name, f64 duration, f64 ticksPerSecond) {
  AnimationClip clip;
  clip.name = name;
  clip.duration = duration;
  clip.ticksPerSecond = ticksPerSecond;
  return clip;
}

AnimationChannel ConstantChannel(const Core::Math::Vec3& position) {
  AnimationChannel channel;
  channel.positionKeys = {{0.0, position}};
  // Adds one default-constructed key, so the rotation is the default of its type.
  channel.rotationKeys.resize(1);
  channel.scaleKeys = {{0.0, {1.0f, 1.0f, 1.0f}}};
  return channel;
}

std::string ClipBytes(const AnimationClip& clip, u32 version) {
  std::ostringstream out;
  // A refused clip gives an empty string, so bytes already written to the stream before the
  // failure are dropped and callers never see part of a file.
  if (!ConvertedFiles::WriteAnimationFile(out, clip, version)) return std::string();
  return out.str();
}

}  // namespace TestSupport
