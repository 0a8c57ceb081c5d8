// Reflection of RenderSettings ("Render Settings"): the property order is the key order of
// "Renderer.ini".
#include <mutex>

#include <rttr/registration>

#include "graphics/RenderSettings.h"

// Hands the settings struct to the reflection library once per process: std::call_once runs the
// lambda on the first call, and a later or simultaneous call from another thread returns only
// after that registration is done.
void RegisterRenderSettingsReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    // Objects created through reflection arrive in a std::shared_ptr. The strings are the names
    // readers look up.
    registration::class_<RenderSettings>("Render Settings")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsFogOn", &RenderSettings::IsFogOn)
        .property("FogMaxDist", &RenderSettings::FogMaxDist)
        .property("FogMinDist", &RenderSettings::FogMinDist)
        .property("FogColor", &RenderSettings::FogColor)
        .property("UseLightOptimizer", &RenderSettings::UseLightOptimizer)
        .property("centerOfAttentionRadius", &RenderSettings::centerOfAttentionRadius)
        .property("TurnOffAllLights", &RenderSettings::TurnOffAllLights)
        .property("ShadowRadius", &RenderSettings::ShadowRadius)
        .property("renderResolution", &RenderSettings::renderResolution);
  });
}
