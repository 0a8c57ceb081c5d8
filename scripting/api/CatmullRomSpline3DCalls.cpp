// The 4 internal calls of the C# class CatmullRomSpline3D: the point and the tangent at a
// fraction of the total length (new Vector3 objects), and the loop flag, whose setter measures
// the segments again at once. No dirty byte is involved. The null wrapper gets a fresh Vector3
// or false and changes nothing; a gone entity or component does the same after one warning per
// entity and call.
#include <mono/metadata/object.h>

#include "scene/CatmullRomSpline3D.h"
#include "scripting/Marshalling.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

CatmullRomSpline3D* Of(void* handle, const char* call) { return ResolveHandle<CatmullRomSpline3D>(handle, call); }

MonoObject* GetPositionAt(void* h, f32 t) {
  const CatmullRomSpline3D* s = Of(h, "GetPositionAt_Internal");
  return s != nullptr ? MonoWrapper::MakeVector3(s->GetPoint(t)) : MonoWrapper::MakeObject("Vector3");
}
MonoObject* GetGradientAt(void* h, f32 t) {
  const CatmullRomSpline3D* s = Of(h, "GetGradientAt_Internal");
  return s != nullptr ? MonoWrapper::MakeVector3(s->GetTangent(t)) : MonoWrapper::MakeObject("Vector3");
}
bool GetIsLooping(void* h) {
  const CatmullRomSpline3D* s = Of(h, "GetIsLooping_Internal");
  return s != nullptr && s->GetIsLoop();
}
void SetIsLooping(void* h, bool value) {
  if (CatmullRomSpline3D* s = Of(h, "SetIsLooping_Internal")) s->SetIsLoop(value);
}

}  // namespace

void RegisterCatmullRomSpline3DCalls() {
  AddInternalCall<&GetPositionAt>("GetPositionAt_Internal", "CatmullRomSpline3D");
  AddInternalCall<&GetGradientAt>("GetGradientAt_Internal", "CatmullRomSpline3D");
  AddInternalCall<&GetIsLooping>("GetIsLooping_Internal", "CatmullRomSpline3D");
  AddInternalCall<&SetIsLooping>("SetIsLooping_Internal", "CatmullRomSpline3D");
}

}  // namespace Quor
