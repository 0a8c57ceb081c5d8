// The rows of the animation resource classes and the reflection of the clip and controller
// classes with the controller's parts.
#include "animation/AnimationResourceTypes.h"

#include <mutex>

#include <rttr/registration>

#include "animation/Animation.h"
#include "animation/AnimationController.h"

// Describes the two animation resource kinds to the engine and makes their data reachable by name
// through RTTR. Each row ties a file extension and a type name to a MakeResource factory, and the
// function below registers the same two classes under the same strings. Animation is therefore
// reflected as "ModelAnim", not under its C++ name, so a rename has to change the row and the
// registration together.
const ResourceTypeEntry kAnimationResourceType{".modelanim", "ModelAnim", false, 1, &MakeResource<Animation>};
const ResourceTypeEntry kAnimationControllerResourceType{".animcon", "AnimationController", false, 1,
                                                         &MakeResource<AnimationController>};

// The function-local once_flag makes repeated calls cheap no-ops, and a concurrent caller waits
// until the first registration has finished. RegisterAnimationReflection relies on this, because
// it calls here on every invocation, outside its own flag.
void RegisterAnimationResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    registration::enumeration<ParameterType>("ParameterType")(
        value("Bool", ParameterType::Bool), value("Int", ParameterType::Int), value("Float", ParameterType::Float),
        value("Trigger", ParameterType::Trigger));
    registration::enumeration<ConditionPredicate>("ConditionPredicate")(
        value("EqualsTo", ConditionPredicate::EqualsTo), value("NotEqualsTo", ConditionPredicate::NotEqualsTo),
        value("LesserThan", ConditionPredicate::LesserThan), value("GreaterThan", ConditionPredicate::GreaterThan));
    // The value is exposed as a single integer property through its accessors, whatever the
    // parameter's type. An int and a float write fill the same four bytes, so a Float parameter of
    // 1.0 appears here as its bit pattern, 1065353216, and comes back unchanged when that integer
    // is set.
    registration::class_<ParameterValue>("ParameterValue")
        .constructor<>()(policy::ctor::as_object)
        .property("IntValue", &ParameterValue::GetIntValue, &ParameterValue::SetIntValue);
    // as_object makes RTTR construct this part as a plain value instead of a pointer, which fits
    // the containers that hold these parts by value.
    registration::class_<AnimationParameter>("AnimationParameter")
        .constructor<>()(policy::ctor::as_object)
        .property("Value", &AnimationParameter::Value)
        .property("Type", &AnimationParameter::Type);
    registration::class_<Condition>("Condition")
        .constructor<>()(policy::ctor::as_object)
        .property("ParameterName", &Condition::ParameterName)
        .property("Value", &Condition::Value)
        .property("Predicate", &Condition::Predicate);
    registration::class_<AnimationTransition>("AnimationTransition")
        .constructor<>()(policy::ctor::as_object)
        .property("From", &AnimationTransition::From)
        .property("To", &AnimationTransition::To)
        .property("Solo", &AnimationTransition::Solo)
        .property("Mute", &AnimationTransition::Mute)
        .property("HasExitTime", &AnimationTransition::HasExitTime)
        .property("FixedDuration", &AnimationTransition::FixedDuration)
        .property("ExitTime", &AnimationTransition::ExitTime)
        .property("TransitionDuration", &AnimationTransition::TransitionDuration)
        .property("TransitionOffset", &AnimationTransition::TransitionOffset)
        .property("Conditions", &AnimationTransition::Conditions);
    registration::class_<AnimationState>("AnimationState")
        .constructor<>()(policy::ctor::as_object)
        .property("Clip", &AnimationState::Clip)
        .property("Loop", &AnimationState::Loop)
        .property("Speed", &AnimationState::Speed)
        .property("Transitions", &AnimationState::Transitions);
    // Unlike the parts above, neither resource class lists a constructor here; the rows name
    // MakeResource for them instead.
    registration::class_<Animation>("ModelAnim");
    registration::class_<AnimationController>("AnimationController")
        .property("AnimationStates", &AnimationController::AnimationStates)
        .property("StartingState", &AnimationController::StartingState)
        .property("Parameters", &AnimationController::Parameters);
  });
}
