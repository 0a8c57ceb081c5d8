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
// Registration functions of classes whose engine parts belong to subsystems above scripting
// (Animator, AIBTree and the UI classes) run what those subsystems install with
// InstallClassRegistration; the others are defined in scripting/api/.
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
