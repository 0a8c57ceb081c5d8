// The 8 internal calls of the C# class Light: active, type, colour and intensity. Every setter
// raises the component's dirty byte. The colour is set in 0 .. 255 per channel (stored divided
// by 255) but read as a live view of the stored 0 .. 1 floats (its `_r`.. `_a` are left at
// zero: read it through its properties); so `light.color = light.color` divides by 255 again.
// The intensity is floored at 0 (a NaN gives 0); the type is stored as given.
//
// The null wrapper changes nothing and reads 0, false or a fresh Color; a gone entity or
// component does the same after one warning per entity and call.
#include <cmath>

#include <mono/metadata/object.h>

#include "graphics/Light.h"
#include "scripting/Marshalling.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

constexpr f32 kChannelScale = 255.0f;  // the colour setter takes 0 .. 255 per channel

Light* Of(void* handle, const char* call) { return ResolveHandle<Light>(handle, call); }

bool GetActive(void* h) {
  const Light* l = Of(h, "GetActive_Internal");
  return l != nullptr && l->IsActive;
}
void SetActive(void* h, bool value) {
  if (Light* l = Of(h, "SetActive_Internal")) l->SetIsActive(value);
}
i32 GetType(void* h) {
  const Light* l = Of(h, "GetType_Internal");
  return l != nullptr ? static_cast<i32>(l->Type) : 0;
}
void SetType(void* h, i32 value) {
  if (Light* l = Of(h, "SetType_Internal")) l->SetType(static_cast<Vantor::LightType>(value));
}
MonoObject* GetColor(void* h) {
  const Light* l = Of(h, "GetColor_Internal");
  if (l == nullptr) return MonoWrapper::MakeObject("Color");
  const u64 id = static_cast<u64>(reinterpret_cast<std::uintptr_t>(h));
  return MonoWrapper::MakeColor({0.0f, 0.0f, 0.0f, 0.0f}, MakeLiveViewOf(id, *l, &l->Color.r, 4, &l->dirty));
}
void SetColor(void* h, f32 r, f32 g, f32 b, f32 a) {
  if (Light* l = Of(h, "SetColor_Internal")) {
    l->SetColor({r / kChannelScale, g / kChannelScale, b / kChannelScale, a / kChannelScale});
  }
}
f32 GetIntensity(void* h) {
  const Light* l = Of(h, "GetIntensity_Internal");
  return l != nullptr ? l->Intensity : 0.0f;
}
void SetIntensity(void* h, f32 value) {
  if (Light* l = Of(h, "SetIntensity_Internal")) l->SetIntensity(std::isnan(value) ? 0.0f : value);
}

}  // namespace

void RegisterLightCalls() {
  AddInternalCall<&GetActive>("GetActive_Internal", "Light");
  AddInternalCall<&SetActive>("SetActive_Internal", "Light");
  AddInternalCall<&GetType>("GetType_Internal", "Light");
  AddInternalCall<&SetType>("SetType_Internal", "Light");
  AddInternalCall<&GetColor>("GetColor_Internal", "Light");
  AddInternalCall<&SetColor>("SetColor_Internal", "Light");
  AddInternalCall<&GetIntensity>("GetIntensity_Internal", "Light");
  AddInternalCall<&SetIntensity>("SetIntensity_Internal", "Light");
}

}  // namespace Quor
