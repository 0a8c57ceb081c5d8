// The registration of the internal calls: the registered names, the fault guard's report, the
// installed registrations of the upper subsystems, and the order of the whole API.
#include "scripting/api/InternalCalls.h"

#include <array>

#include <mono/metadata/loader.h>

#include "core/Log.h"

namespace Quor {

namespace {

// Entries are appended with no check for duplicates, so registering a name twice leaves two.
// RegisteredInternalCalls hands out a reference to this vector, and a later registration may
// reallocate it and invalidate iterators held by a caller.
std::vector<RegisteredCall> g_Registered;  // every registration, in order
bool g_ApiRegistered = false;              // RegisterInternalCalls has run
// The size must cover the last enumerator: UISlider is 6, so 7 slots. A new enumerator needs a
// larger array, since operator[] does no bounds check. The braces start each slot at null, which
// RunInstalled skips.
std::array<void (*)(), 7> g_Installed{};   // indexed by ScriptClassRegistration

void RunInstalled(ScriptClassRegistration which) {
  void (*registration)() = g_Installed[static_cast<std::size_t>(which)];
  if (registration != nullptr) registration();
}

}  // namespace

namespace Detail {

// Runs inside the handlers of the noexcept GuardedCall::Call, so an exception leaving this
// function would end the process.
void ReportNativeFault(const char* what) {
  Core::Log::App()->error("An engine call from C# failed and gave its zero value: {0}", what);
}

}  // namespace Detail

void AddInternalCall(const void* function, const char* method, const char* className, const char* ns) {
  // "Quor", "Light" and "GetType_Internal" give "Quor.Light::GetType_Internal".
  std::string name = std::string(ns) + "." + className + "::" + method;
  // Must come before the push_back, which moves the string out of name.
  mono_add_internal_call(name.c_str(), function);
  g_Registered.push_back({std::move(name), function});
}

const std::vector<RegisteredCall>& RegisteredInternalCalls() { return g_Registered; }

void InstallClassRegistration(ScriptClassRegistration which, void (*registration)()) {
  // A second install for the same class replaces the first, and null empties the slot.
  g_Installed[static_cast<std::size_t>(which)] = registration;
}

void RegisterUITextCalls() { RunInstalled(ScriptClassRegistration::UIText); }
void RegisterUIElementCalls() { RunInstalled(ScriptClassRegistration::UIElement); }
void RegisterAnimatorCalls() { RunInstalled(ScriptClassRegistration::Animator); }
void RegisterAIBTreeCalls() { RunInstalled(ScriptClassRegistration::AIBTree); }
void RegisterUIButtonCalls() { RunInstalled(ScriptClassRegistration::UIButton); }
void RegisterUICheckboxCalls() { RunInstalled(ScriptClassRegistration::UICheckbox); }
void RegisterUISliderCalls() { RunInstalled(ScriptClassRegistration::UISlider); }

void RegisterInternalCalls() {
  if (g_ApiRegistered) return;
  // Set before the registrations run, so a nested call returns at once.
  g_ApiRegistered = true;
  RegisterAxisAccessors();
  RegisterRigidbodyCalls();
  RegisterMeshRendererCalls();
  RegisterAudioSourceCalls();
  RegisterLightCalls();
  RegisterCameraCalls();
  RegisterTransformCalls();
  RegisterSpringJointCalls();
  RegisterLineCalls();
  // Installed classes run at their fixed places in this list, whatever order they were installed
  // in.
  RegisterUITextCalls();
  RegisterUIElementCalls();
  RegisterAnimatorCalls();
  RegisterAIBTreeCalls();
  RegisterParticleEmitterCalls();
  RegisterCatmullRomSpline3DCalls();
  RegisterUIButtonCalls();
  RegisterUICheckboxCalls();
  RegisterUISliderCalls();
  RegisterDebugCalls();
  RegisterInputCalls();
  RegisterTimeCalls();
  RegisterSceneManagerCalls();
  RegisterSettingsCalls();
  RegisterMonoBehaviourCalls();
}

}  // namespace Quor
