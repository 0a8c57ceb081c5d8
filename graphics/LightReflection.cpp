// Reflection of Light and its enumeration "LightType". "Direction" is shown read-only in the
// inspector (the light system writes it) but is still written to and read from files.
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Reflection.h"
#include "graphics/Light.h"

namespace Quor {

// Registers the LightType enumeration and the Light class with RTTR, which then finds the values
// and properties by their text names. Each property is bound to a getter and setter pair, so a
// write made through reflection runs the setter. The call may be repeated: the registration body
// runs once.
void RegisterLightReflection() {
  static std::once_flag once;
  // A call that arrives while another thread is registering waits for it to finish; if the body
  // throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    using Vantor::LightType;
    registration::enumeration<LightType>("LightType")(
        value("AMBIENT", LightType::AMBIENT), value("DIRECTIONAL", LightType::DIRECTIONAL),
        value("POINT", LightType::POINT), value("SPOT", LightType::SPOT));
    // Metadata in brackets belongs to the entry just before it, so READ_ONLY marks Direction
    // alone.
    registration::class_<Light>("Light")(metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x83\xAB Light")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &Light::GetIsActive, &Light::SetIsActive)
        .property("Type", &Light::GetType, &Light::SetType)
        .property("Color", &Light::GetColor, &Light::SetColor)
        .property("Intensity", &Light::GetIntensity, &Light::SetIntensity)
        .property("Direction", &Light::GetDirection, &Light::SetDirection)(metadata(METADATA_TYPE::READ_ONLY, true))
        .property("CutOff", &Light::GetCutOff, &Light::SetCutOff)
        .property("OuterCutOff", &Light::GetOuterCutOff, &Light::SetOuterCutOff)
        .property("Radius", &Light::GetRadius, &Light::SetRadius)
        .property("CreateShadow", &Light::GetCreateShadow, &Light::SetCreateShadow)
        .property("LockDirectionToCurrent", &Light::GetLockDirectionToCurrent, &Light::SetLockDirectionToCurrent)
        .property("LockedDirection", &Light::GetLockedDirection, &Light::SetLockedDirection);
  });
}

}  // namespace Quor
