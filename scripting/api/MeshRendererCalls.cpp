// The 12 internal calls of the C# class MeshRenderer: the built-in mesh (setting it releases the
// model), the render mode, the colour (set in 0 .. 255 per channel and stored divided by 255,
// read back multiplied by 255 as a detached copy), IsActive and the texture rectangle's corners
// (detached copies). Every setter raises the component's dirty byte, so the render system copies
// the settings again. Values are stored as given (an unknown mesh or mode included).
//
// The null wrapper changes nothing and reads 0, false or a fresh object; a gone entity or
// component does the same after one warning per entity and call; a null value object changes
// nothing (warned).
#include <mono/metadata/object.h>

#include "core/Log.h"
#include "graphics/MeshRenderer.h"
#include "scripting/Marshalling.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

constexpr f32 kChannelScale = 255.0f;  // C# colours of this class are 0 .. 255 per channel

MeshRenderer* Of(void* handle, const char* call) { return ResolveHandle<MeshRenderer>(handle, call); }

void SetMesh(void* h, i32 value) {
  if (MeshRenderer* m = Of(h, "SetMesh_Internal")) m->SetMesh(static_cast<VT::MeshID>(value));
}
i32 GetMesh(void* h) {
  const MeshRenderer* m = Of(h, "GetMesh_Internal");
  return m != nullptr ? static_cast<i32>(m->Mesh) : 0;
}
void SetRenderMode(void* h, i32 value) {
  if (MeshRenderer* m = Of(h, "SetRenderMode_Internal")) m->SetRenderMode(static_cast<Vantor::RenderMode>(value));
}
i32 GetRenderMode(void* h) {
  const MeshRenderer* m = Of(h, "GetRenderMode_Internal");
  return m != nullptr ? static_cast<i32>(m->RenderMode) : 0;
}
void SetColor(void* h, f32 r, f32 g, f32 b, f32 a) {
  if (MeshRenderer* m = Of(h, "SetColor_Internal")) {
    m->SetColor({r / kChannelScale, g / kChannelScale, b / kChannelScale, a / kChannelScale});
  }
}
MonoObject* GetColor(void* h) {
  const MeshRenderer* m = Of(h, "GetColor_Internal");
  if (m == nullptr) return MonoWrapper::MakeObject("Color");
  const Color4& c = m->Color;
  return MonoWrapper::MakeColor({c.r * kChannelScale, c.g * kChannelScale, c.b * kChannelScale, c.a * kChannelScale});
}
bool GetIsActive(void* h) {
  const MeshRenderer* m = Of(h, "GetIsActive_Internal");
  return m != nullptr && m->IsActive;
}
void SetIsActive(void* h, bool value) {
  if (MeshRenderer* m = Of(h, "SetIsActive_Internal")) m->SetIsActive(value);
}
MonoObject* GetMinUV(void* h) {
  const MeshRenderer* m = Of(h, "GetMinUV_Internal");
  return m != nullptr ? MonoWrapper::MakeVector2(m->minUV) : MonoWrapper::MakeObject("Vector2");
}
void SetMinUV(void* h, MonoObject* value) {
  MeshRenderer* m = Of(h, "SetMinUV_Internal");
  Core::Math::Vec2 v;
  if (m == nullptr) return;
  if (!MonoWrapper::ReadVector2(value, v)) {
    Core::Log::App()->warn("{0}: the value is null; nothing changes", "SetMinUV_Internal");
    return;
  }
  m->SetMinUV(v);
}
MonoObject* GetMaxUV(void* h) {
  const MeshRenderer* m = Of(h, "GetMaxUV_Internal");
  return m != nullptr ? MonoWrapper::MakeVector2(m->maxUV) : MonoWrapper::MakeObject("Vector2");
}
void SetMaxUV(void* h, MonoObject* value) {
  MeshRenderer* m = Of(h, "SetMaxUV_Internal");
  Core::Math::Vec2 v;
  if (m == nullptr) return;
  if (!MonoWrapper::ReadVector2(value, v)) {
    Core::Log::App()->warn("{0}: the value is null; nothing changes", "SetMaxUV_Internal");
    return;
  }
  m->SetMaxUV(v);
}

}  // namespace

void RegisterMeshRendererCalls() {
  AddInternalCall<&SetMesh>("SetMesh_Internal", "MeshRenderer");
  AddInternalCall<&GetMesh>("GetMesh_Internal", "MeshRenderer");
  AddInternalCall<&SetRenderMode>("SetRenderMode_Internal", "MeshRenderer");
  AddInternalCall<&GetRenderMode>("GetRenderMode_Internal", "MeshRenderer");
  AddInternalCall<&SetColor>("SetColor_Internal", "MeshRenderer");
  AddInternalCall<&GetColor>("GetColor_Internal", "MeshRenderer");
  AddInternalCall<&GetIsActive>("GetIsActive_Internal", "MeshRenderer");
  AddInternalCall<&SetIsActive>("SetIsActive_Internal", "MeshRenderer");
  AddInternalCall<&GetMinUV>("GetMinUV_Internal", "MeshRenderer");
  AddInternalCall<&SetMinUV>("SetMinUV_Internal", "MeshRenderer");
  AddInternalCall<&GetMaxUV>("GetMaxUV_Internal", "MeshRenderer");
  AddInternalCall<&SetMaxUV>("SetMaxUV_Internal", "MeshRenderer");
}

}  // namespace Quor
