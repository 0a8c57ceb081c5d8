// The shared timer of the C# AudioSource's delayed play (AudioSourceCalls.cpp).
#pragma once
#include "core/Types.h"

namespace Quor {

// Seconds summed by PlayAudioDelayed_Internal since the last delayed start: one timer for the
// whole process, advanced by every call (from any script, source and clip) by the frame delta
// and reset by every delayed start. 0 at program start.
extern f32 DelayedPlayTimer;

}  // namespace Quor
