// The internal calls: the native functions behind the `extern` methods of the engine-side C#
// classes, bound by the runtime under "Quor.<Class>::<Method>".
//
// RegisterInternalCalls registers the whole API once per process, after the first build, and the
// registrations stay in force across every reload. The eight axis accessors of the value classes
// come first, then one registration function per C# class in a fixed order (below).
//
// Every function registered with AddInternalCall<Fn> runs inside one catch-all guard: a C++
// exception never unwinds into the runtime's frames; the call logs an error and returns the zero
// value of its result instead.
//
// Adding the calls of a C# class (every class of the API follows this pattern):
// 1. C# (scripting/cs/, built into every project): on the wrapper class (namespace "Quor", a
//    Component for a component) declare each call as
//      [MethodImpl(MethodImplOptions.InternalCall)] static extern R Name_Internal(IntPtr handle, ...);
//    and wrap it in a public property or method that passes `native_handle` (the entity id).
// 2. Native: a free function with the matching C signature: IntPtr -> void*, ulong -> u64,
//    int -> i32, float -> f32, bool -> bool, string -> MonoString*, a class object -> MonoObject*,
//    `ref` -> MonoObject**, an array -> MonoArray*. Find the component with
//    ResolveHandle<T>(handle, "Name_Internal") (ComponentResolver.h): null means the null wrapper
//    or a gone entity, and the call returns its zero value (a fresh object for an object result).
//    Read value objects with MonoWrapper::ReadVector3 and its siblings, make results with
//    MonoWrapper::MakeVector3 and the others (Marshalling.h), strings with MonoWrapper::NewString
//    and ToStdString; warn through "{0}"; never throw.
// 3. Register it with AddInternalCall<&Function>("Name_Internal", "Class") in the class's
//    registration function, in the order of the class's table:
//    - classes whose components live at or below scripting (scene, graphics, physics, audio):
//      scripting/api/<Class>Calls.cpp defines Register<Class>Calls (and its empty body leaves
//      PendingCalls.cpp);
//    - classes of the subsystems above scripting (Animator: animation; AIBTree: ai; UIText,
//      UIElement, UIButton, UICheckbox, UISlider: ui), which scripting cannot include: the
//      subsystem writes the functions in its own folder (it may include this header,
//      ComponentResolver.h and Marshalling.h) and installs them with InstallClassRegistration in
//      an Install<Name>ScriptCalls() of its own, which the engine's InstallScriptCalls
//      (engine/Engine.h) calls; the engine runs that before the scripting system starts, and the
//      scripting tests' shared runtime does too.
// 4. The name-set test (tests/scripting/mono_wrapper_test.cpp) checks that every C# extern of
//    namespace "Quor" is registered and resolves to its function, and nothing else is.
#pragma once
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

namespace Quor {

namespace Detail {

// Logs a C++ exception stopped at the boundary into C#.
void ReportNativeFault(const char* what);

template <auto Fn>
struct GuardedCall;

// The guard around one native function: same signature, no exception escapes.
template <typename R, typename... A, R (*Fn)(A...)>
struct GuardedCall<Fn> {
  static R Call(A... args) noexcept {
    try {
      return Fn(args...);
    } catch (const std::exception& e) {
      ReportNativeFault(e.what());
    } catch (...) {
      ReportNativeFault("unknown exception");
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

}  // namespace Detail

// One registration as the test hook records it.
struct RegisteredCall {
  std::string name;             // "Quor.<Class>::<Method>"
  const void* function = nullptr;  // the address given to the runtime
};

// Registers `function` under "<ns>.<className>::<method>" with the runtime (nothing is tested
// or logged), and records it for RegisteredInternalCalls.
void AddInternalCall(const void* function, const char* method, const char* className,
                     const char* ns = "Quor");
// Registers native function Fn inside the catch-all guard.
template <auto Fn>
void AddInternalCall(const char* method, const char* className, const char* ns = "Quor") {
  AddInternalCall(reinterpret_cast<const void*>(&Detail::GuardedCall<Fn>::Call), method, className, ns);
}

// Every registration made so far, in order (test hook).
const std::vector<RegisteredCall>& RegisteredInternalCalls();

// Registers the whole C# API (once per process; later calls do nothing).
void RegisterInternalCalls();

// Classes whose calls a subsystem above scripting installs.
enum class ScriptClassRegistration {
  UIText,
  UIElement,
  Animator,
  AIBTree,
  UIButton,
  UICheckbox,
  UISlider,
};
// Installs the registration function of one such class (before RegisterInternalCalls runs).
void InstallClassRegistration(ScriptClassRegistration which, void (*registration)());

// The registration functions, in the order RegisterInternalCalls calls them.
void RegisterAxisAccessors();
void RegisterRigidbodyCalls();
void RegisterMeshRendererCalls();
void RegisterAudioSourceCalls();
void RegisterLightCalls();
void RegisterCameraCalls();
void RegisterTransformCalls();
void RegisterSpringJointCalls();
void RegisterLineCalls();
void RegisterUITextCalls();
void RegisterUIElementCalls();
void RegisterAnimatorCalls();
void RegisterAIBTreeCalls();
void RegisterParticleEmitterCalls();
void RegisterCatmullRomSpline3DCalls();
void RegisterUIButtonCalls();
void RegisterUICheckboxCalls();
void RegisterUISliderCalls();
void RegisterDebugCalls();
void RegisterInputCalls();
void RegisterTimeCalls();
void RegisterSceneManagerCalls();
void RegisterSettingsCalls();
void RegisterMonoBehaviourCalls();

}  // namespace Quor
