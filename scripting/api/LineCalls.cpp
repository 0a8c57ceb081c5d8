// The 10 internal calls of the C# class Line: the start and end points (live views, their fields
// filled as well), the drawn fraction `time`, the thickness (clamped to 1 .. 10) and the colour
// (unscaled, 0 .. 1; a live view). Every setter raises the component's dirty byte, and so does a
// write through one of the views.
//
// The null wrapper changes nothing and reads 0 or a fresh object; a gone entity or component does
// the same after one warning per entity and call; a null value object changes nothing (warned).
#include <cstdint>

#include <mono/metadata/object.h>

#include "core/Log.h"
#include "graphics/Line.h"
#include "scripting/Marshalling.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

Line* Of(void* handle, const char* call) { return ResolveHandle<Line>(handle, call); }

u64 IdOf(void* handle) { return static_cast<u64>(reinterpret_cast<std::uintptr_t>(handle)); }

void WarnNull(const char* call) { Core::Log::App()->warn("{0}: the value is null; nothing changes", call); }

MonoObject* PointView(void* h, const char* call, Core::Math::Vec3 Line::*member) {
  const Line* l = Of(h, call);
  if (l == nullptr) return MonoWrapper::MakeObject("Vector3");
  const Core::Math::Vec3& v = l->*member;
  return MonoWrapper::MakeVector3(v, MakeLiveViewOf(IdOf(h), *l, &v.x, 3, &l->dirty));
}

void SetStartPos(void* h, MonoObject* value) {
  Line* l = Of(h, "SetStartPos_Internal");
  Core::Math::Vec3 v;
  if (l == nullptr) return;
  if (!MonoWrapper::ReadVector3(value, v)) return WarnNull("SetStartPos_Internal");
  l->SetStartPos(v);
}
MonoObject* GetStartPos(void* h) { return PointView(h, "GetStartPos_Internal", &Line::startPos); }
void SetEndPos(void* h, MonoObject* value) {
  Line* l = Of(h, "SetEndPos_Internal");
  Core::Math::Vec3 v;
  if (l == nullptr) return;
  if (!MonoWrapper::ReadVector3(value, v)) return WarnNull("SetEndPos_Internal");
  l->SetEndPos(v);
}
MonoObject* GetEndPos(void* h) { return PointView(h, "GetEndPos_Internal", &Line::endPos); }
void SetTime(void* h, f32 v) {
  if (Line* l = Of(h, "SetTime_Internal")) l->SetTime(v);
}
f32 GetTime(void* h) {
  const Line* l = Of(h, "GetTime_Internal");
  return l != nullptr ? l->time : 0.0f;
}
void SetThickness(void* h, i32 v) {
  if (Line* l = Of(h, "SetThickness_Internal")) l->SetThickness(v);
}
i32 GetThickness(void* h) {
  const Line* l = Of(h, "GetThickness_Internal");
  return l != nullptr ? l->thickness : 0;
}
void SetColor(void* h, MonoObject* value) {
  Line* l = Of(h, "SetColor_Internal");
  Color4 c;
  if (l == nullptr) return;
  if (!MonoWrapper::ReadColor(value, c)) return WarnNull("SetColor_Internal");
  l->SetColor(c);
}
MonoObject* GetColor(void* h) {
  const Line* l = Of(h, "GetColor_Internal");
  if (l == nullptr) return MonoWrapper::MakeObject("Color");
  return MonoWrapper::MakeColor(l->color, MakeLiveViewOf(IdOf(h), *l, &l->color.r, 4, &l->dirty));
}

}  // namespace

void RegisterLineCalls() {
  AddInternalCall<&SetStartPos>("SetStartPos_Internal", "Line");
  AddInternalCall<&GetStartPos>("GetStartPos_Internal", "Line");
  AddInternalCall<&SetEndPos>("SetEndPos_Internal", "Line");
  AddInternalCall<&GetEndPos>("GetEndPos_Internal", "Line");
  AddInternalCall<&SetTime>("SetTime_Internal", "Line");
  AddInternalCall<&GetTime>("GetTime_Internal", "Line");
  AddInternalCall<&SetThickness>("SetThickness_Internal", "Line");
  AddInternalCall<&GetThickness>("GetThickness_Internal", "Line");
  AddInternalCall<&SetColor>("SetColor_Internal", "Line");
  AddInternalCall<&GetColor>("GetColor_Internal", "Line");
}

}  // namespace Quor
