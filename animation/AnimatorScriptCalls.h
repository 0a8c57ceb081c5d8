// The C# calls of Quor.Animator (scripting/cs/Animator.cs): the current and next state names and
// the parameter copy read and written by name. Animation lies above scripting, so it installs
// them itself (InstallAnimatorScriptCalls, called by the engine's InstallScriptCalls).
//
// A parameter is found with Animator::FindParameter (exact UTF-8 name, never added). Reads
// convert between the parameter's type and the call's (ParameterAsBool/Int/Float below); writes
// store the call's own kind into the four bytes and keep the parameter's type. The null
// wrapper, a gone entity or component, and an unknown name give the zero value and change
// nothing.
#pragma once
#include "animation/AnimationController.h"
#include "core/Types.h"

namespace Quor {

// Installs RegisterAnimatorScriptCalls as the Animator class's registration (before the
// scripting host registers its calls).
void InstallAnimatorScriptCalls();
// Registers the ten calls in their order; GetTrigger_Internal is the function of GetBool_Internal.
void RegisterAnimatorScriptCalls();

// A parameter read as a bool: the flag (Bool, Trigger), value not 0 (Int), value not 0.0 with
// NaN counting as true (Float); false for any other type.
bool ParameterAsBool(const AnimationParameter& p);
// As an int: 0 or 1, the value, or the float truncated toward zero, saturated at the int range
// and NaN as 0; 0 for any other type.
i32 ParameterAsInt(const AnimationParameter& p);
// As a float: 0.0 or 1.0, the int converted, or the value; 0.0 for any other type.
f32 ParameterAsFloat(const AnimationParameter& p);

}  // namespace Quor
