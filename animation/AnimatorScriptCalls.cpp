// The Animator class's C# calls and the parameter conversions they read with.
#include "animation/AnimatorScriptCalls.h"

#include <cmath>
#include <limits>
#include <string>

#include <mono/metadata/object.h>

#include "animation/Animator.h"
#include "scripting/MonoWrapper.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

// Lets C# scripts read and write an animator's state names and parameters.
// RegisterAnimatorScriptCalls binds each call name to a function, which resolves the script's
// handle to an Animator and finds the parameter by name. Getters convert from the parameter's
// stored Type to the type asked for; setters write the raw value and leave Type alone. When the
// animator or parameter is not found, getters return false, zero or an empty string, and setters
// do nothing.
bool ParameterAsBool(const AnimationParameter& p) {
  switch (p.Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger: return p.Value.GetBoolValue();
    case ParameterType::Int: return p.Value.GetIntValue() != 0;
    case ParameterType::Float: return p.Value.GetFloatValue() != 0.0f;  // NaN compares unequal: true
  }
  return false;
}

// Floats are cut towards zero, so 2.9 reads as 2 and -2.9 as -2.
i32 ParameterAsInt(const AnimationParameter& p) {
  switch (p.Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger: return p.Value.GetBoolValue() ? 1 : 0;
    case ParameterType::Int: return p.Value.GetIntValue();
    case ParameterType::Float: {
      // The cast is only defined inside the int range: saturate outside it, NaN reads as 0.
      const f32 value = p.Value.GetFloatValue();
      if (std::isnan(value)) return 0;
      // The bound is 2^31 because the largest i32, 2147483647, has no exact 32-bit float; every
      // float below 2^31 fits the cast.
      if (value >= 2147483648.0f) return std::numeric_limits<i32>::max();
      if (value <= -2147483648.0f) return std::numeric_limits<i32>::min();
      return static_cast<i32>(value);
    }
  }
  return 0;
}

f32 ParameterAsFloat(const AnimationParameter& p) {
  switch (p.Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger: return p.Value.GetBoolValue() ? 1.0f : 0.0f;
    // Integers beyond 2^24 may be rounded: 16777217 reads as 16777216.
    case ParameterType::Int: return static_cast<f32>(p.Value.GetIntValue());
    case ParameterType::Float: return p.Value.GetFloatValue();
  }
  return 0.0f;
}

namespace {

// The parameter `name` of the wrapper's animator, or null.
AnimationParameter* Parameter(void* handle, MonoString* name, const char* call) {
  Animator* animator = ResolveHandle<Animator>(handle, call);
  // FindParameter tries to start the animator, so a script's first access can take the parameter
  // copy. While the controller is not loaded the copy is empty, the result is null, and a value
  // set then is dropped.
  return animator != nullptr ? animator->FindParameter(MonoWrapper::ToStdString(name)) : nullptr;
}

// Reading a state name does not start the animator, so before the start a script gets the default
// empty name.
MonoString* GetCurrentState(void* handle) {
  const Animator* animator = ResolveHandle<Animator>(handle, "GetCurrentState_Internal");
  return MonoWrapper::NewString(animator != nullptr ? animator->currentState : std::string());
}

MonoString* GetNextState(void* handle) {
  const Animator* animator = ResolveHandle<Animator>(handle, "GetNextState_Internal");
  return MonoWrapper::NewString(animator != nullptr ? animator->nextState : std::string());
}

bool GetBool(void* handle, MonoString* name) {
  const AnimationParameter* p = Parameter(handle, name, "GetBool_Internal");
  return p != nullptr && ParameterAsBool(*p);
}

// Writes only the first byte, which is what ConditionHolds compares for Bool and Trigger
// parameters.
void SetBool(void* handle, MonoString* name, bool value) {
  if (AnimationParameter* p = Parameter(handle, name, "SetBool_Internal")) p->Value.SetBoolValue(value);
}

i32 GetInt(void* handle, MonoString* name) {
  const AnimationParameter* p = Parameter(handle, name, "GetInt_Internal");
  return p != nullptr ? ParameterAsInt(*p) : 0;
}

// The integer is stored without regard to Type. Setting 1 on a Float parameter stores the bits of
// a tiny float, which GetInt then converts to 0.
void SetInt(void* handle, MonoString* name, i32 value) {
  if (AnimationParameter* p = Parameter(handle, name, "SetInt_Internal")) p->Value.SetIntValue(value);
}

f32 GetFloat(void* handle, MonoString* name) {
  const AnimationParameter* p = Parameter(handle, name, "GetFloat_Internal");
  return p != nullptr ? ParameterAsFloat(*p) : 0.0f;
}

void SetFloat(void* handle, MonoString* name, f32 value) {
  if (AnimationParameter* p = Parameter(handle, name, "SetFloat_Internal")) p->Value.SetFloatValue(value);
}

// Raises the flag with the same write as SetBool, so a Trigger condition that expects a first byte
// of 1 holds afterwards.
void SetTrigger(void* handle, MonoString* name) {
  if (AnimationParameter* p = Parameter(handle, name, "SetTrigger_Internal")) p->Value.SetBoolValue(true);
}

}  // namespace

// Mono finds internal calls by name, so these strings must match the extern methods declared in
// the C# class.
void RegisterAnimatorScriptCalls() {
  constexpr const char* kClass = "Animator";
  AddInternalCall<&GetCurrentState>("GetCurrentState_Internal", kClass);
  AddInternalCall<&GetNextState>("GetNextState_Internal", kClass);
  AddInternalCall<&GetBool>("GetBool_Internal", kClass);
  AddInternalCall<&SetBool>("SetBool_Internal", kClass);
  AddInternalCall<&GetInt>("GetInt_Internal", kClass);
  AddInternalCall<&SetInt>("SetInt_Internal", kClass);
  AddInternalCall<&GetFloat>("GetFloat_Internal", kClass);
  AddInternalCall<&SetFloat>("SetFloat_Internal", kClass);
  AddInternalCall<&GetBool>("GetTrigger_Internal", kClass);  // a trigger reads as its flag
  AddInternalCall<&SetTrigger>("SetTrigger_Internal", kClass);
}

// Passes on the address of the registration function; the calls are added when that function runs.
void InstallAnimatorScriptCalls() {
  InstallClassRegistration(ScriptClassRegistration::Animator, &RegisterAnimatorScriptCalls);
}

}  // namespace Quor
