// Reflection of EditorSettings and GeneralSettings, and the one entry point that
// registers all five settings types.
#include <mutex>

#include <rttr/registration>

#include "engine/Settings.h"

namespace SettingsDetail {

void RegisterOtherSettingsReflection() {
  using namespace rttr;
  registration::class_<EditorSettings>("EditorSettings")
      .constructor<>()(policy::ctor::as_std_shared_ptr)
      .property("FlySpeed", &EditorSettings::FlySpeed);
  registration::class_<GeneralSettings>("GeneralSettings")
      .constructor<>()(policy::ctor::as_std_shared_ptr)
      .property("Tags", &GeneralSettings::Tags)
      .property("Layers", &GeneralSettings::Layers);
}

}  // namespace SettingsDetail

void RegisterSettingsReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    SettingsDetail::RegisterConfigReflection();
    RegisterRenderSettingsReflection();
    RegisterAudioSettingsReflection();
    SettingsDetail::RegisterOtherSettingsReflection();
  });
}
