// Quor::Animator: the component that runs an animation controller on an entity (type id 7,
// reflected and serialized "Animator", shown as " Animator" with its icon). Its one reflected
// field, "Controller", names the controller; it is all a scene or prefab file stores of it.
//
// The other fields are the run-time state of the state machine (FixedTimeAnimationSystem writes
// them at the fixed step, AnimationSystem reads them every frame, C# scripts read the state
// names and read and write the parameter copy by name). A new or loaded animator starts with
// them at their defaults. It starts, once, when play begins (PlayInit), or at its first
// HasParameter or fixed step once its controller is loaded: it enters the starting state and
// takes its own copy of the controller's parameters, which is never taken again, so values set
// from Awake or Start are kept.
//
// Copies copy every field (the handle by the handle's rules, raising the controller's count).
#pragma once
#include <map>
#include <string>

#include <rttr/rttr_enable.h>

#include "animation/AnimationController.h"
#include "core/Types.h"
#include "ecs/Entity.h"
#include "resources/ResourceHandle.h"

namespace Quor {

struct Animator : Zolt::Component {
  ResourceHandle Controller{".animcon"};                 // the controller it runs
  std::map<std::string, AnimationParameter> parameters;  // its own copy of the controller's parameters
  f32 stateTime = 0.0f;                                  // seconds in the current state
  f32 nextStateTime = 0.0f;                              // seconds in the target state of a transition
  std::string currentState;                              // the state played
  std::string nextState;                                 // the target of the transition under way, or empty
  bool started = false;                                  // the starting state and the copy are taken

  // Starts the animator unless it has started: when its controller is loaded, enters the
  // starting state and copies the controller's parameters. True once started. Main thread.
  bool Start();
  // True when the parameter copy holds `name` (starting the animator first if it can).
  bool HasParameter(const std::string& name);
  // The parameter `name` of the copy (starting the animator first if it can), or null; never
  // adds one. The C# API reads and writes parameters through it: a bool write sets the first
  // byte, an int or float write the four bytes, a trigger write the byte 1; the type stays.
  AnimationParameter* FindParameter(const std::string& name);

  RTTR_ENABLE(Zolt::Component)
};

// Registers Animator ("Animator", with its display name) and the controller and clip types
// (RegisterAnimationResourceReflection); later calls do nothing.
void RegisterAnimationReflection();

}  // namespace Quor
