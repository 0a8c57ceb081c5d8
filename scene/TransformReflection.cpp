// Reflection of Transform: the four local properties, which scene files hold, and the four world
// ones, reachable by reflection but neither written nor read by the JSON archive. Reading goes
// through the setters in this order, so "LocalEulerAngles", read last, decides the rotation.
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Reflection.h"
#include "scene/Transform.h"

namespace Quor {

void RegisterTransformReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    registration::class_<Transform>("Transform")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x82\xB2 Transform")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("LocalPosition", &Transform::GetLocalPosition, &Transform::SetLocalPosition)
        .property("LocalScale", &Transform::GetLocalScale, &Transform::SetLocalScale)
        .property("LocalRotation", &Transform::GetLocalRotation, &Transform::SetLocalRotation)
        .property("LocalEulerAngles", &Transform::GetLocalEulerAngles,
                  &Transform::SetLocalEulerAngles)
        .property("Position", &Transform::GetPosition,
                  &Transform::SetPosition)(metadata(METADATA_TYPE::NO_SERIALIZE, true))
        .property("Scale", &Transform::GetScale,
                  &Transform::SetScale)(metadata(METADATA_TYPE::NO_SERIALIZE, true))
        .property("Rotation", &Transform::GetRotation,
                  &Transform::SetRotation)(metadata(METADATA_TYPE::NO_SERIALIZE, true))
        .property("EulerAngles", &Transform::GetEulerAngles,
                  &Transform::SetEulerAngles)(metadata(METADATA_TYPE::NO_SERIALIZE, true));
  });
}

}  // namespace Quor
