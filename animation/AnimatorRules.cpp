// The state machine's and the pose's shared rules.
#include "animation/AnimatorRules.h"

#include <cmath>

namespace Quor::AnimatorRules {

// Answers the state machine's and the pose's questions without keeping any state of its own. A
// caller finds a state, gets its clip from PlayableClip, and feeds the result of Rate into the
// time functions. PlayableClip has to come first, since those functions divide by the clip's
// duration or take a remainder by it. State and transition pointers lead into the maps of the
// argument, so its owner must outlive them.
const AnimationState* FindState(const AnimationController& controller, const std::string& name) {
  const auto found = controller.AnimationStates.find(name);
  return found != controller.AnimationStates.end() ? &found->second : nullptr;
}

std::shared_ptr<Animation> PlayableClip(const AnimationState& state) {
  std::shared_ptr<Animation> clip = state.Clip.Get<Animation>();
  if (!clip || !clip->loaded.load(std::memory_order_acquire)) return nullptr;
  const f64 duration = clip->clip.duration;
  // The duration is tested again as a 32-bit float because the time functions use it that way:
  // 1e-60 is positive as a double but becomes 0.0f, and fmod by zero gives NaN.
  if (!(std::isfinite(duration) && duration > 0.0 && static_cast<f32>(duration) > 0.0f)) return nullptr;
  return clip;
}

f32 Rate(const AnimationState& state, const AnimationClip& clip) {
  const f32 ticksPerSecond = clip.ticksPerSecond == 0.0 ? 25.0f : static_cast<f32>(clip.ticksPerSecond);
  const f32 rate = ticksPerSecond * state.Speed;
  // A clip of 24 ticks per second at Speed 0.5 gives 12, while Speed -1 gives 0.
  return std::isfinite(rate) && rate > 0.0f ? rate : 0.0f;
}

f32 NormalisedTime(f32 seconds, f32 rate, const AnimationClip& clip) {
  return (seconds * rate) / static_cast<f32>(clip.duration);
}

f32 AdvanceStateTime(f32 seconds, f32 rate, const AnimationClip& clip, bool loop, f32 dt) {
  // A rate of 0 makes the product 0, which is not past the end, so the division by rate below is
  // not reached.
  if (static_cast<f64>(seconds * rate) > clip.duration) {
    // At 25 ticks per second in a 50-tick clip, 2.01 s is 50.25 ticks: looping wraps to about 0.01
    // s and holding keeps 2.01 s. Neither adds dt in that step.
    return loop ? std::fmod(seconds, static_cast<f32>(clip.duration) / rate) : seconds;
  }
  return seconds + dt;
}

f32 SampleTime(f32 seconds, f32 rate, const AnimationClip& clip, bool loop) {
  const f32 ticks = rate * seconds;
  const f32 duration = static_cast<f32>(clip.duration);
  if (!loop && ticks >= duration) return duration;
  // A looping state exactly at its end samples tick 0, the clip's start.
  return std::fmod(ticks, duration);
}

const AnimationTransition* FindTransition(const AnimationState& state, const std::string& target) {
  const auto keyed = state.Transitions.find(target);
  if (keyed != state.Transitions.end()) return &keyed->second;
  for (const auto& [key, transition] : state.Transitions) {
    if (transition.To == target) return &transition;
  }
  return nullptr;
}

namespace {

template <typename T>
bool Compare(ConditionPredicate predicate, T p, T o) {
  switch (predicate) {
    case ConditionPredicate::EqualsTo: return p == o;
    case ConditionPredicate::NotEqualsTo: return p != o;
    case ConditionPredicate::LesserThan: return p < o;
    case ConditionPredicate::GreaterThan: return p > o;
  }
  return false;
}

bool KnownType(ParameterType type) {
  const i32 t = static_cast<i32>(type);
  return t >= 0 && t <= 3;
}

}  // namespace

bool ConditionHolds(const Condition& condition, const std::map<std::string, AnimationParameter>& parameters) {
  const i32 predicate = static_cast<i32>(condition.Predicate);
  if (predicate < 0 || predicate > 3) return false;
  const auto found = parameters.find(condition.ParameterName);
  if (found == parameters.end()) return false;
  const AnimationParameter& p = found->second;
  const AnimationParameter& o = condition.Value;
  // An Int parameter tested against a Bool operand satisfies only NotEqualsTo. Past this line both
  // sides share one known type, so the switch can read them with the same getter.
  if (p.Type != o.Type || !KnownType(p.Type)) return condition.Predicate == ConditionPredicate::NotEqualsTo;
  switch (p.Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger:
      // Only the first byte counts, because a bool write leaves the other three bytes untouched.
      if (condition.Predicate == ConditionPredicate::EqualsTo) return p.Value.GetFirstByte() == o.Value.GetFirstByte();
      if (condition.Predicate == ConditionPredicate::NotEqualsTo) return p.Value.GetFirstByte() != o.Value.GetFirstByte();
      return false;
    case ParameterType::Int: return Compare(condition.Predicate, p.Value.GetIntValue(), o.Value.GetIntValue());
    case ParameterType::Float: return Compare(condition.Predicate, p.Value.GetFloatValue(), o.Value.GetFloatValue());
  }
  return false;
}

}  // namespace Quor::AnimatorRules
