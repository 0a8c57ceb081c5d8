// The CPU-side record of a converted animation clip: what a ".modelanim" file holds (one
// keyframed animation of a model's node hierarchy), shared by the converter that writes it and
// the Animation resource that reads it (resources/ConvertedFiles.h has the format).
//
// Times are in ticks; a clip's ticks per second converts seconds into ticks (0: the file gives
// no rate, and the users play it at 25). A channel animates the node of its name; a loaded clip
// has at least one key of each kind in every channel, with times that never descend.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"

// One position or scale key.
struct VectorKey {
  f64 time = 0.0;          // ticks
  Core::Math::Vec3 value;  // x, y, z
};

// One rotation key.
struct QuaternionKey {
  f64 time = 0.0;                // ticks
  Core::Math::Quaternion value;  // w, x, y, z, as stored (not normalised on reading)
};

// The keys of one node.
struct AnimationChannel {
  std::vector<VectorKey> positionKeys;      // in file order
  std::vector<QuaternionKey> rotationKeys;  // in file order
  std::vector<VectorKey> scaleKeys;         // in file order
};

// One clip.
struct AnimationClip {
  std::string name;          // the clip's own name (states added from it take it)
  f64 duration = 0.0;        // length in ticks
  f64 ticksPerSecond = 0.0;  // playback rate; 0 means 25
  std::unordered_map<std::string, AnimationChannel> channels;  // node name -> its keys
};
