// The axis accessors of the C# value classes: Vector3, Vector2 and Color share one getter and
// one setter (a signed index), Quaternion has its own pair (an unsigned index). The handle is a
// live-view token (scripting/api/LiveViews.h); a bad token, an index outside the view, or a view
// whose entity or component is gone reads 0 and writes nothing, with a warning.
#include <cstdint>

#include "scripting/api/InternalCalls.h"
#include "scripting/api/LiveViews.h"

namespace Quor {

namespace {

f32 GetAxis(void* handle, i32 index) {
  const f32* value = ResolveLiveView(reinterpret_cast<std::uintptr_t>(handle), index, "GetAxis_Internal");
  return value != nullptr ? *value : 0.0f;
}

void SetAxis(void* handle, f32 value, i32 index) {
  f32* target = ResolveLiveViewForWrite(reinterpret_cast<std::uintptr_t>(handle), index, "SetAxis_Internal");
  if (target != nullptr) *target = value;
}

f32 GetQuaternionAxis(void* handle, u32 index) {
  const f32* value = ResolveLiveView(reinterpret_cast<std::uintptr_t>(handle), index, "GetAxis_Internal");
  return value != nullptr ? *value : 0.0f;
}

void SetQuaternionAxis(void* handle, f32 value, u32 index) {
  f32* target = ResolveLiveViewForWrite(reinterpret_cast<std::uintptr_t>(handle), index, "SetAxis_Internal");
  if (target != nullptr) *target = value;
}

}  // namespace

void RegisterAxisAccessors() {
  AddInternalCall<&GetAxis>("GetAxis_Internal", "Vector3");
  AddInternalCall<&SetAxis>("SetAxis_Internal", "Vector3");
  AddInternalCall<&GetAxis>("GetAxis_Internal", "Vector2");
  AddInternalCall<&SetAxis>("SetAxis_Internal", "Vector2");
  AddInternalCall<&GetAxis>("GetAxis_Internal", "Color");
  AddInternalCall<&SetAxis>("SetAxis_Internal", "Color");
  AddInternalCall<&GetQuaternionAxis>("GetAxis_Internal", "Quaternion");
  AddInternalCall<&SetQuaternionAxis>("SetAxis_Internal", "Quaternion");
}

}  // namespace Quor
