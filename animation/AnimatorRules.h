// The rules the state machine (FixedTimeAnimationSystem) and the skinning pose (AnimationSystem)
// share: which clip of a state may be played, a state's rate, sample times, the transition
// towards a target state and the condition test. Nothing here changes a controller: every
// look-up is a find, so a missing state, transition or parameter is only reported as missing.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "animation/Animation.h"
#include "animation/AnimationController.h"
#include "core/Types.h"

namespace Quor::AnimatorRules {

// The state of `name` in `controller`, or null.
const AnimationState* FindState(const AnimationController& controller, const std::string& name);
// The clip `state` plays when it is a live, loaded Animation of positive finite duration (every
// clip the reader accepts); null otherwise.
std::shared_ptr<Animation> PlayableClip(const AnimationState& state);
// Seconds to ticks in `state`: the clip's ticks per second (25 when it gives 0) as a 32-bit
// float, times the state's Speed. A negative or non-finite result is 0 (the state stands still),
// so no time runs backwards past the first key or becomes NaN.
f32 Rate(const AnimationState& state, const AnimationClip& clip);
// The normalised time of `seconds` in a state of rate `rate` (1 is the clip's end), in 32-bit
// arithmetic.
f32 NormalisedTime(f32 seconds, f32 rate, const AnimationClip& clip);
// Advances a state time by one step: a time whose ticks are past the clip's end (compared in
// double precision) wraps (fmodf by the clip's length in seconds) when `loop`, else holds;
// otherwise `dt` is added. The comparison uses the time before the step, so a state runs up to
// one step past its end before it wraps or holds.
f32 AdvanceStateTime(f32 seconds, f32 rate, const AnimationClip& clip, bool loop, f32 dt);
// The clip time in ticks to sample at `seconds`: fmodf(rate x seconds, duration); a state that
// does not loop and is past its end samples the clip's end, so a one-shot clip holds its last
// frame.
f32 SampleTime(f32 seconds, f32 rate, const AnimationClip& clip, bool loop);
// The transition of `state` towards `target`: the one keyed by `target`, else the first (in key
// order) whose To names it; null when there is none.
const AnimationTransition* FindTransition(const AnimationState& state, const std::string& target);
// Whether `condition` holds for the animator's `parameters`: the named parameter's value (left)
// against the operand (right). A parameter the copy lacks, or a predicate outside the four,
// never holds.
//
//   predicate     types differ   Bool or Trigger      Int            Float
//   EqualsTo      false          first bytes equal    p == o         p == o (false with a NaN)
//   NotEqualsTo   true           first bytes differ   p != o         p != o (true with a NaN)
//   LesserThan    false          false                p < o, signed  p < o (false with a NaN)
//   GreaterThan   false          false                p > o, signed  p > o (false with a NaN)
//
// A type outside the four (on both sides) holds only for NotEqualsTo.
bool ConditionHolds(const Condition& condition, const std::map<std::string, AnimationParameter>& parameters);

}  // namespace Quor::AnimatorRules
