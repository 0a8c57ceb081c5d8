// Moving values between the engine and the engine-side C# classes of namespace "Quor"
// (scripting/cs/): reading and writing fields by name, and making the objects the engine hands
// to C#.
//
// Every object is made the same way: the thread is attached to the script domain, the class is
// found in the script image, the object is allocated in the current domain and left as its
// parameterless constructor leaves it, then its fields are set by name. Strings for C# are made in
// the root domain.
//
// The classes, the fields of the engine-side classes the engine names and their offsets are
// looked up once per script domain and kept until the next unload; field names given here are
// string literals. Two shortcuts keep a getter that hands out a new value object cheap, and
// neither changes what C# sees:
// - A constructor that only stores constants into the class's own number fields (field
//   initialisers such as Quaternion's `_w = 1f`) and calls a base constructor of the same kind or
//   System.Object's is not invoked: its stores, read once from its IL, are written into the fresh
//   object. Any other constructor (or a class with a static constructor) runs through the runtime.
// - Number and pointer fields of a fresh object are written straight at their offsets (they hold
//   no reference, so no write barrier is due); other fields go through mono_field_set_value.
// A made object is referenced only from the native stack until it is returned; with a plain
// constructor no managed code runs and nothing else is allocated between the allocation and the
// return.
//
// Wrappers: a component wrapper (Transform, Rigidbody, ...) carries the entity id in `_id` and in
// `native_handle` (the first argument of its component calls, which find the component through
// the entity table at every call: scripting/api/ComponentResolver.h); it is never an address.
// The null wrapper has 0 in both.
// A value object (Vector2, Vector3, Color) whose `native_handle` is set is a live view
// (scripting/api/LiveViews.h).
//
// Main thread only; nothing here throws.
#pragma once
#include <cstdint>
#include <string>

#include <mono/metadata/object.h>

#include "core/Math.h"
#include "core/Types.h"

namespace Quor::MonoWrapper {

// The class `name` of namespace "Quor" in the script image, remembered until the next unload;
// null when there is none.
MonoClass* EngineClass(const char* name);
// The field `name` (a string literal) of `klass` or its bases, remembered until the next unload.
MonoClassField* EngineField(MonoClass* klass, const char* name);

// mono_field_set_value on the field `name` of `object`'s class: `value` points at the value for
// a value field, or is the reference itself for a reference field. Nothing when the object or
// the field is missing.
void SetFieldValue(MonoObject* object, const char* name, void* value);
// The reference a reference field holds; null when the object or field is missing.
MonoObject* GetObjectField(MonoObject* object, const char* name);
// The float a float field holds; 0 when the object or field is missing.
f32 GetFloatField(MonoObject* object, const char* name);
// The 64-bit id `_id` (GameObj, wrappers); 0 when the object or field is missing.
u64 GetIdField(MonoObject* object);
// `native_handle`; 0 when the object or field is missing.
std::uintptr_t GetHandleField(MonoObject* object);

// A new object of class `name` of namespace "Quor" made as the file note says; null when the
// class is missing or its constructor threw.
MonoObject* MakeObject(const char* name);
// A new GameObj with `_id` = id.
MonoObject* MakeGameObj(u64 id);
// New value objects holding a copy (a detached copy); `liveToken` non-zero makes a live view.
MonoObject* MakeVector3(const Core::Math::Vec3& v, std::uintptr_t liveToken = 0);
MonoObject* MakeVector2(const Core::Math::Vec2& v, std::uintptr_t liveToken = 0);
MonoObject* MakeColor(const Color4& c, std::uintptr_t liveToken = 0);
// A new Quaternion from the engine's (w, x, y, z) into "_w", "_x", "_y", "_z".
MonoObject* MakeQuaternion(const Core::Math::Quaternion& q);
// A new component wrapper of C# class `wrapperClass` viewing entity `id` (`_id` and
// `native_handle` both set to it).
MonoObject* MakeWrapper(const char* wrapperClass, u64 id);

// The components of a value object from C#; false (the output untouched) for a null object.
bool ReadVector3(MonoObject* object, Core::Math::Vec3& out);
bool ReadVector2(MonoObject* object, Core::Math::Vec2& out);
bool ReadColor(MonoObject* object, Color4& out);
bool ReadQuaternion(MonoObject* object, Core::Math::Quaternion& out);

// A new C# array of `length` elements of class `elementClass` (namespace "Quor"); null when the
// class is missing.
MonoArray* MakeArray(const char* elementClass, uintptr_t length);
// Stores `value` at `index` of a reference array with the runtime's array store (so the collector
// sees it); nothing outside the array.
void SetArrayElement(MonoArray* array, uintptr_t index, MonoObject* value);

}  // namespace Quor::MonoWrapper
