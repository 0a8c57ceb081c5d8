// The 30 internal calls of the C# class Transform: positions, rotations, Euler angles (degrees)
// and scales, world and local; the direction vectors; conversions between world space and the
// parent's space; Translate, Rotate, RotateAxis, RotateAround and LookAt.
//
// The first argument is the wrapper's `native_handle` (the entity id, resolved at every call).
// The null wrapper changes nothing and gets the fresh object its constructor made; a gone entity
// or component does the same after one warning per entity and call. Value objects are read by
// their field names; every getter returns a new detached copy (no Transform getter hands out a
// live view). A null value object changes nothing (warned); LookAt at the entity's own position
// keeps the rotation (warned). Quaternions are (w, x, y, z) in the engine and "_w", "_x", "_y",
// "_z" in C#.
#include <cmath>

#include <mono/metadata/object.h>

#include "core/Log.h"
#include "core/MathFunctions.h"
#include "scene/Transform.h"
#include "scripting/Marshalling.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

using Core::Math::Quaternion;
using Core::Math::Vec3;
using Core::Math::Vec4;

Transform* Of(void* handle, const char* call) { return ResolveHandle<Transform>(handle, call); }

// The Vector3 argument of `call`; false (warned) for a null object.
bool ReadArgument(MonoObject* object, Vec3& out, const char* call) {
  if (MonoWrapper::ReadVector3(object, out)) return true;
  Core::Log::App()->warn("{0}: the value is null; nothing changes", call);
  return false;
}

bool ReadArgument(MonoObject* object, Quaternion& out, const char* call) {
  if (MonoWrapper::ReadQuaternion(object, out)) return true;
  Core::Log::App()->warn("{0}: the value is null; nothing changes", call);
  return false;
}

// A quaternion with these components as they are (the engine's constructor normalises).
Quaternion Raw(f32 w, f32 x, f32 y, f32 z) {
  Quaternion q;
  q.w = w;
  q.x = x;
  q.y = y;
  q.z = z;
  return q;
}

// m (row by row) applied to (v, w): x, y, z.
Vec3 Apply(const Core::Math::Mat4x4& m, const Vec3& v, f32 w) {
  const Vec4 r = m * Vec4(v, w);
  return {r.x, r.y, r.z};
}

// A value getter: a new Vector3 holding `get(t)`, or the fresh object for the null wrapper.
template <typename Get>
MonoObject* Vector(void* handle, const char* call, Get get) {
  const Transform* t = Of(handle, call);
  return t != nullptr ? MonoWrapper::MakeVector3(get(*t)) : MonoWrapper::MakeObject("Vector3");
}

MonoObject* QuaternionOf(const Quaternion* q) {
  return q != nullptr ? MonoWrapper::MakeQuaternion(*q) : MonoWrapper::MakeObject("Quaternion");
}

// ---- T1 to T8 ----

void SetLocalPosition(void* h, MonoObject* v) {
  Transform* t = Of(h, "SetLocalPosition_Internal");
  Vec3 p;
  if (t != nullptr && ReadArgument(v, p, "SetLocalPosition_Internal")) t->SetLocalPosition(p);
}
MonoObject* GetLocalPosition(void* h) {
  return Vector(h, "GetLocalPosition_Internal", [](const Transform& t) { return t.LocalPosition; });
}
void SetLocalRotation(void* h, MonoObject* q) {
  Transform* t = Of(h, "SetLocalRotation_Internal");
  Quaternion r;
  if (t != nullptr && ReadArgument(q, r, "SetLocalRotation_Internal")) t->SetLocalRotation(r);
}
MonoObject* GetLocalRotation(void* h) {
  const Transform* t = Of(h, "GetLocalRotation_Internal");
  return QuaternionOf(t != nullptr ? &t->LocalRotation : nullptr);
}
void SetLocalEulerAngles(void* h, MonoObject* v) {
  Transform* t = Of(h, "SetLocalEulerAngles_Internal");
  Vec3 e;
  if (t != nullptr && ReadArgument(v, e, "SetLocalEulerAngles_Internal")) t->SetLocalEulerAngles(e);
}
MonoObject* GetLocalEulerAngles(void* h) {
  return Vector(h, "GetLocalEulerAngles_Internal", [](const Transform& t) { return t.LocalEulerAngles; });
}
void SetLocalScale(void* h, MonoObject* v) {
  Transform* t = Of(h, "SetLocalScale_Internal");
  Vec3 s;
  if (t != nullptr && ReadArgument(v, s, "SetLocalScale_Internal")) t->SetLocalScale(s);
}
MonoObject* GetLocalScale(void* h) {
  return Vector(h, "GetLocalScale_Internal", [](const Transform& t) { return t.LocalScale; });
}
void SetPosition(void* h, MonoObject* v) {
  Transform* t = Of(h, "SetPosition_Internal");
  Vec3 p;
  if (t != nullptr && ReadArgument(v, p, "SetPosition_Internal")) t->SetPosition(p);
}
MonoObject* GetPosition(void* h) {
  return Vector(h, "GetPosition_Internal", [](const Transform& t) { return t.Position; });
}
void SetRotation(void* h, MonoObject* q) {
  Transform* t = Of(h, "SetRotation_Internal");
  Quaternion r;
  if (t != nullptr && ReadArgument(q, r, "SetRotation_Internal")) t->SetRotation(r);
}
MonoObject* GetRotation(void* h) {
  const Transform* t = Of(h, "GetRotation_Internal");
  return QuaternionOf(t != nullptr ? &t->Rotation : nullptr);
}
void SetEulerAngles(void* h, MonoObject* v) {
  Transform* t = Of(h, "SetEulerAngles_Internal");
  Vec3 e;
  if (t != nullptr && ReadArgument(v, e, "SetEulerAngles_Internal")) t->SetEulerAngles(e);
}
MonoObject* GetEulerAngles(void* h) {
  return Vector(h, "GetEulerAngles_Internal", [](const Transform& t) { return t.EulerAngles; });
}
void SetScale(void* h, MonoObject* v) {
  Transform* t = Of(h, "SetScale_Internal");
  Vec3 s;
  // A parent scale of 0 on an axis keeps that axis's local scale (no infinity reaches the pose).
  if (t != nullptr && ReadArgument(v, s, "SetScale_Internal")) t->SetScale(s);
}
MonoObject* GetScale(void* h) {
  return Vector(h, "GetScale_Internal", [](const Transform& t) { return t.Scale; });
}

// ---- D1 ----

Vec3 Direction(const Transform& t, const Vec3& unit) {
  Vec3 d = t.Rotation.Rotate(unit);
  return d.Normalize();
}
MonoObject* GetForward(void* h) {
  return Vector(h, "GetForward_Internal", [](const Transform& t) { return Direction(t, {0.0f, 0.0f, 1.0f}); });
}
MonoObject* GetUp(void* h) {
  return Vector(h, "GetUp_Internal", [](const Transform& t) { return Direction(t, {0.0f, 1.0f, 0.0f}); });
}
MonoObject* GetRight(void* h) {
  return Vector(h, "GetRight_Internal", [](const Transform& t) { return Direction(t, {1.0f, 0.0f, 0.0f}); });
}

// ---- S1 to S6: between world space and the parent's space ----

// A conversion of the Vector3 argument; the fresh object for the null wrapper or a null value.
template <typename F>
MonoObject* Convert(void* h, MonoObject* v, const char* call, F convert) {
  const Transform* t = Of(h, call);
  Vec3 in;
  if (t == nullptr || !ReadArgument(v, in, call)) return MonoWrapper::MakeObject("Vector3");
  return MonoWrapper::MakeVector3(convert(*t, in));
}

MonoObject* TransformPoint(void* h, MonoObject* v) {
  return Convert(h, v, "TransformPoint_Internal", [](const Transform& t, const Vec3& p) { return t.TransformPoint(p); });
}
MonoObject* InverseTransformPoint(void* h, MonoObject* v) {
  return Convert(h, v, "InverseTransformPoint_Internal",
                 [](const Transform& t, const Vec3& p) { return t.InverseTransformPoint(p); });
}
MonoObject* TransformDirection(void* h, MonoObject* v) {
  return Convert(h, v, "TransformDirection_Internal",
                 [](const Transform& t, const Vec3& d) { return t.ParentRotation.Rotate(d); });
}
MonoObject* InverseTransformDirection(void* h, MonoObject* v) {
  return Convert(h, v, "InverseTransformDirection_Internal",
                 [](const Transform& t, const Vec3& d) { return Core::Math::QuatInverse(t.ParentRotation).Rotate(d); });
}
MonoObject* TransformVector(void* h, MonoObject* v) {
  return Convert(h, v, "TransformVector_Internal",
                 [](const Transform& t, const Vec3& d) { return Apply(t.ParentMatrix, d, 0.0f); });
}
MonoObject* InverseTransformVector(void* h, MonoObject* v) {
  return Convert(h, v, "InverseTransformVector_Internal", [](const Transform& t, const Vec3& d) {
    Core::Math::Mat4x4 inverse = t.ParentMatrix;
    return Apply(Core::Math::Inverse(inverse), d, 0.0f);
  });
}

// ---- M1 to M5 ----

void Translate(void* h, MonoObject* v) {
  Transform* t = Of(h, "Translate_Internal");
  Vec3 offset;
  if (t == nullptr || !ReadArgument(v, offset, "Translate_Internal")) return;
  t->MarkAllDirty();
  const Vec3 d = t->LocalRotation.Rotate(offset);
  t->LocalPosition += d;
  t->Position += Apply(t->ParentMatrix, d, 0.0f);
}

void Rotate(void* h, MonoObject* v) {
  Transform* t = Of(h, "Rotate_Internal");
  Vec3 degrees;
  if (t == nullptr || !ReadArgument(v, degrees, "Rotate_Internal")) return;
  t->MarkAllDirty();
  const f32 x = Core::Math::DegreesToRadians(degrees.x) / 2.0f;
  const f32 y = Core::Math::DegreesToRadians(degrees.y) / 2.0f;
  const f32 z = Core::Math::DegreesToRadians(degrees.z) / 2.0f;
  const Quaternion qY = Raw(std::cos(y), 0.0f, std::sin(y), 0.0f);
  const Quaternion qX = Raw(std::cos(x), std::sin(x), 0.0f, 0.0f);
  const Quaternion qZ = Raw(std::cos(z), 0.0f, 0.0f, std::sin(z));
  t->SetLocalRotation(Core::Math::QuatMultiply(Core::Math::QuatMultiply(Core::Math::QuatMultiply(t->LocalRotation, qZ), qX), qY));
}

// (cos(θ/2), sin(θ/2)·axis) with the axis as given.
Quaternion AxisRotation(const Vec3& axis, f32 degrees) {
  const f32 half = Core::Math::DegreesToRadians(degrees) / 2.0f;
  const f32 s = std::sin(half);
  return Raw(std::cos(half), s * axis.x, s * axis.y, s * axis.z);
}

void RotateAxis(void* h, MonoObject* v, f32 degrees) {
  Transform* t = Of(h, "RotateAxis_Internal");
  Vec3 axis;
  if (t == nullptr || !ReadArgument(v, axis, "RotateAxis_Internal")) return;
  t->SetRotation(Core::Math::QuatMultiply(AxisRotation(axis, degrees), t->Rotation));
}

void RotateAround(void* h, MonoObject* point, MonoObject* axis, f32 degrees) {
  Transform* t = Of(h, "RotateAround_Internal");
  Vec3 c;
  Vec3 a;
  if (t == nullptr || !ReadArgument(point, c, "RotateAround_Internal") || !ReadArgument(axis, a, "RotateAround_Internal")) {
    return;
  }
  t->RotateAround(c, a, degrees);
}

void LookAt(void* h, MonoObject* target, MonoObject* up) {
  Transform* t = Of(h, "LookAt_Internal");
  Vec3 at;
  Vec3 upward;
  if (t == nullptr || !ReadArgument(target, at, "LookAt_Internal") || !ReadArgument(up, upward, "LookAt_Internal")) return;
  Vec3 dir = at - t->Position;
  const f32 length = Core::Math::Length(dir);
  if (!(length > 0.0f) || !std::isfinite(length)) {
    Core::Log::App()->warn("LookAt_Internal: the target is the entity's own position; the rotation is kept");
    return;
  }
  dir = dir / length;
  const Vec4 r = Core::Math::QuatLookAt(dir, upward);
  t->SetRotation(Quaternion(r.w, r.x, r.y, r.z));
}

}  // namespace

void RegisterTransformCalls() {
  AddInternalCall<&SetLocalPosition>("SetLocalPosition_Internal", "Transform");
  AddInternalCall<&GetLocalPosition>("GetLocalPosition_Internal", "Transform");
  AddInternalCall<&SetLocalRotation>("SetLocalRotation_Internal", "Transform");
  AddInternalCall<&GetLocalRotation>("GetLocalRotation_Internal", "Transform");
  AddInternalCall<&SetLocalEulerAngles>("SetLocalEulerAngles_Internal", "Transform");
  AddInternalCall<&GetLocalEulerAngles>("GetLocalEulerAngles_Internal", "Transform");
  AddInternalCall<&SetLocalScale>("SetLocalScale_Internal", "Transform");
  AddInternalCall<&GetLocalScale>("GetLocalScale_Internal", "Transform");
  AddInternalCall<&SetPosition>("SetPosition_Internal", "Transform");
  AddInternalCall<&GetPosition>("GetPosition_Internal", "Transform");
  AddInternalCall<&SetRotation>("SetRotation_Internal", "Transform");
  AddInternalCall<&GetRotation>("GetRotation_Internal", "Transform");
  AddInternalCall<&SetEulerAngles>("SetEulerAngles_Internal", "Transform");
  AddInternalCall<&GetEulerAngles>("GetEulerAngles_Internal", "Transform");
  AddInternalCall<&SetScale>("SetScale_Internal", "Transform");
  AddInternalCall<&GetScale>("GetScale_Internal", "Transform");
  AddInternalCall<&GetForward>("GetForward_Internal", "Transform");
  AddInternalCall<&GetUp>("GetUp_Internal", "Transform");
  AddInternalCall<&GetRight>("GetRight_Internal", "Transform");
  AddInternalCall<&TransformPoint>("TransformPoint_Internal", "Transform");
  AddInternalCall<&InverseTransformPoint>("InverseTransformPoint_Internal", "Transform");
  AddInternalCall<&TransformDirection>("TransformDirection_Internal", "Transform");
  AddInternalCall<&InverseTransformDirection>("InverseTransformDirection_Internal", "Transform");
  AddInternalCall<&TransformVector>("TransformVector_Internal", "Transform");
  AddInternalCall<&InverseTransformVector>("InverseTransformVector_Internal", "Transform");
  AddInternalCall<&Translate>("Translate_Internal", "Transform");
  AddInternalCall<&Rotate>("Rotate_Internal", "Transform");
  AddInternalCall<&RotateAxis>("RotateAxis_Internal", "Transform");
  AddInternalCall<&RotateAround>("RotateAround_Internal", "Transform");
  AddInternalCall<&LookAt>("LookAt_Internal", "Transform");
}

}  // namespace Quor
