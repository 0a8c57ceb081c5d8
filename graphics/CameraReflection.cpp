// Reflection of Camera: the ten settings scene files hold, in file order. The basis vectors, the
// main camera's id and the orbit angles are the camera system's and the scripts' and are not
// reflected, so files never hold them (a loaded camera starts at orbit angles 0).
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Reflection.h"
#include "graphics/Camera.h"

namespace Quor {

void RegisterCameraReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    registration::class_<Camera>("Camera")(metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x80\xB0 Camera")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &Camera::GetIsActive, &Camera::SetIsActive)
        .property("SetThisAsMainCamera", &Camera::GetSetThisAsMainCamera, &Camera::SetSetThisAsMainCamera)
        .property("Width", &Camera::GetWidth, &Camera::SetWidth)
        .property("Height", &Camera::GetHeight, &Camera::SetHeight)
        .property("NearPlane", &Camera::GetNearPlane, &Camera::SetNearPlane)
        .property("FarPlane", &Camera::GetFarPlane, &Camera::SetFarPlane)
        .property("FOV", &Camera::GetFOV, &Camera::SetFOV)
        .property("Target", &Camera::GetTarget, &Camera::SetTarget)
        .property("UseTarget", &Camera::GetUseTarget, &Camera::SetUseTarget)
        .property("DistFromTgt", &Camera::GetDistFromTgt, &Camera::SetDistFromTgt);
  });
}

}  // namespace Quor
