// The 26 internal calls of the C# class Camera: the main-camera flag, the view size, the clip
// planes, the field of view (degrees), orbiting (UseTarget, Target, the radius DistFromTgt and
// the orbit angles OrbitPitch and OrbitYaw, degrees), the main camera's entity, the basis vectors
// of the last camera update and IsActive. Every setter, OrbitAroundTarget and LookAtTarget raise
// the component's dirty byte, so the camera system copies the settings at its next update.
// Target, UpVec, ForwardVec and RightVec are handed out as live views (their fields filled as
// well); a write through one raises the dirty byte too, so a Target moved through its view is
// copied like one set with SetTarget.
//
// A width or height of 0 or less is refused with a warning (the projection divides by them).
// The null wrapper changes nothing and reads 0, false or a fresh object; a gone entity or
// component does the same after one warning per entity and call; a null value object changes
// nothing (warned).
#include <cstdint>

#include <mono/metadata/object.h>

#include "core/Log.h"
#include "graphics/Camera.h"
#include "scripting/Marshalling.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

Camera* Of(void* handle, const char* call) { return ResolveHandle<Camera>(handle, call); }

u64 IdOf(void* handle) { return static_cast<u64>(reinterpret_cast<std::uintptr_t>(handle)); }

// A live view of one of the camera's vectors (fields filled), or a fresh Vector3.
MonoObject* VectorView(void* h, const char* call, Core::Math::Vec3 Camera::*member) {
  const Camera* c = Of(h, call);
  if (c == nullptr) return MonoWrapper::MakeObject("Vector3");
  const Core::Math::Vec3& v = c->*member;
  return MonoWrapper::MakeVector3(v, MakeLiveViewOf(IdOf(h), *c, &v.x, 3, &c->dirty));
}

// The view size from C#: 0 or less is refused (warned).
bool SizeAccepted(i32 value, const char* call) {
  if (value > 0) return true;
  Core::Log::App()->warn("{0}: {1} is not a size (it must be 1 or more); nothing changes", call, value);
  return false;
}

void SetIsMainCamera(void* h, bool v) {
  if (Camera* c = Of(h, "SetIsMainCamera_Internal")) c->SetSetThisAsMainCamera(v);
}
bool GetIsMainCamera(void* h) {
  const Camera* c = Of(h, "GetIsMainCamera_Internal");
  return c != nullptr && c->SetThisAsMainCamera;
}
void SetWidth(void* h, i32 v) {
  Camera* c = Of(h, "SetWidth_Internal");
  if (c != nullptr && SizeAccepted(v, "SetWidth_Internal")) c->SetWidth(static_cast<u32>(v));
}
i32 GetWidth(void* h) {
  const Camera* c = Of(h, "GetWidth_Internal");
  return c != nullptr ? static_cast<i32>(c->Width) : 0;
}
void SetHeight(void* h, i32 v) {
  Camera* c = Of(h, "SetHeight_Internal");
  if (c != nullptr && SizeAccepted(v, "SetHeight_Internal")) c->SetHeight(static_cast<u32>(v));
}
i32 GetHeight(void* h) {
  const Camera* c = Of(h, "GetHeight_Internal");
  return c != nullptr ? static_cast<i32>(c->Height) : 0;
}
void SetNearPlane(void* h, f32 v) {
  if (Camera* c = Of(h, "SetNearPlane_Internal")) c->SetNearPlane(v);
}
f32 GetNearPlane(void* h) {
  const Camera* c = Of(h, "GetNearPlane_Internal");
  return c != nullptr ? c->NearPlane : 0.0f;
}
void SetFarPlane(void* h, f32 v) {
  if (Camera* c = Of(h, "SetFarPlane_Internal")) c->SetFarPlane(v);
}
f32 GetFarPlane(void* h) {
  const Camera* c = Of(h, "GetFarPlane_Internal");
  return c != nullptr ? c->FarPlane : 0.0f;
}
void SetFov(void* h, f32 degrees) {
  if (Camera* c = Of(h, "SetFov_Internal")) c->SetFOV(degrees);
}
f32 GetFov(void* h) {
  const Camera* c = Of(h, "GetFov_Internal");
  return c != nullptr ? c->FOV : 0.0f;
}
void SetUseTarget(void* h, bool v) {
  if (Camera* c = Of(h, "SetUseTarget_Internal")) c->SetUseTarget(v);
}
bool GetUseTarget(void* h) {
  const Camera* c = Of(h, "GetUseTarget_Internal");
  return c != nullptr && c->UseTarget;
}
void SetTarget(void* h, MonoObject* value) {
  Camera* c = Of(h, "SetTarget_Internal");
  Core::Math::Vec3 v;
  if (c == nullptr) return;
  if (!MonoWrapper::ReadVector3(value, v)) {
    Core::Log::App()->warn("{0}: the value is null; nothing changes", "SetTarget_Internal");
    return;
  }
  c->SetTarget(v);
}
MonoObject* GetTarget(void* h) { return VectorView(h, "GetTarget_Internal", &Camera::Target); }
MonoObject* GetMainCameraEntityID(void* h) {
  const Camera* c = Of(h, "GetMainCameraEntityID_Internal");
  return c != nullptr ? MonoWrapper::MakeGameObj(c->MainCameraID) : MonoWrapper::MakeObject("GameObj");
}
MonoObject* GetUpVec(void* h) { return VectorView(h, "GetUpVec_Internal", &Camera::UpVec); }
MonoObject* GetForwardVec(void* h) { return VectorView(h, "GetForwardVec_Internal", &Camera::ForwardVec); }
MonoObject* GetRightVec(void* h) { return VectorView(h, "GetRightVec_Internal", &Camera::RightVec); }
void SetRadius(void* h, f32 v) {
  if (Camera* c = Of(h, "SetRadius_Internal")) c->SetDistFromTgt(v);
}
f32 GetRadius(void* h) {
  const Camera* c = Of(h, "GetRadius_Internal");
  return c != nullptr ? c->DistFromTgt : 0.0f;
}
void OrbitAroundTarget(void* h, f32 pitch, f32 yaw) {
  if (Camera* c = Of(h, "OrbitAroundTarget_Internal")) {
    c->OrbitPitch = pitch;
    c->OrbitYaw = yaw;
    c->SetUseTarget(true);
  }
}
void LookAtTarget(void* h) {
  if (Camera* c = Of(h, "LookAtTarget_Internal")) c->SetUseTarget(true);
}
bool GetIsActive(void* h) {
  const Camera* c = Of(h, "GetIsActive_Internal");
  return c != nullptr && c->IsActive;
}
void SetIsActive(void* h, bool v) {
  if (Camera* c = Of(h, "SetIsActive_Internal")) c->SetIsActive(v);
}

}  // namespace

void RegisterCameraCalls() {
  AddInternalCall<&SetIsMainCamera>("SetIsMainCamera_Internal", "Camera");
  AddInternalCall<&GetIsMainCamera>("GetIsMainCamera_Internal", "Camera");
  AddInternalCall<&SetWidth>("SetWidth_Internal", "Camera");
  AddInternalCall<&GetWidth>("GetWidth_Internal", "Camera");
  AddInternalCall<&SetHeight>("SetHeight_Internal", "Camera");
  AddInternalCall<&GetHeight>("GetHeight_Internal", "Camera");
  AddInternalCall<&SetNearPlane>("SetNearPlane_Internal", "Camera");
  AddInternalCall<&GetNearPlane>("GetNearPlane_Internal", "Camera");
  AddInternalCall<&SetFarPlane>("SetFarPlane_Internal", "Camera");
  AddInternalCall<&GetFarPlane>("GetFarPlane_Internal", "Camera");
  AddInternalCall<&SetFov>("SetFov_Internal", "Camera");
  AddInternalCall<&GetFov>("GetFov_Internal", "Camera");
  AddInternalCall<&SetUseTarget>("SetUseTarget_Internal", "Camera");
  AddInternalCall<&GetUseTarget>("GetUseTarget_Internal", "Camera");
  AddInternalCall<&SetTarget>("SetTarget_Internal", "Camera");
  AddInternalCall<&GetTarget>("GetTarget_Internal", "Camera");
  AddInternalCall<&GetMainCameraEntityID>("GetMainCameraEntityID_Internal", "Camera");
  AddInternalCall<&GetUpVec>("GetUpVec_Internal", "Camera");
  AddInternalCall<&GetForwardVec>("GetForwardVec_Internal", "Camera");
  AddInternalCall<&GetRightVec>("GetRightVec_Internal", "Camera");
  AddInternalCall<&SetRadius>("SetRadius_Internal", "Camera");
  AddInternalCall<&GetRadius>("GetRadius_Internal", "Camera");
  AddInternalCall<&OrbitAroundTarget>("OrbitAroundTarget_Internal", "Camera");
  AddInternalCall<&LookAtTarget>("LookAtTarget_Internal", "Camera");
  AddInternalCall<&GetIsActive>("GetIsActive_Internal", "Camera");
  AddInternalCall<&SetIsActive>("SetIsActive_Internal", "Camera");
}

}  // namespace Quor
