// Quor::MonoWrapper::MonoInstance: one object of a C# script class together with the table of
// its public field values. The table is what survives the object: it is filled from the live
// object before a scene is saved or the scripts are rebuilt, written to and read from scene
// files, and written back into every new object of the class. Script slots (scripting/Script.h)
// and behaviour-tree C# tasks each own one.
//
// Public fields are those whose attribute flags are exactly 6 (public; not static, read-only,
// constant or not-serialised), as mono_class_get_fields lists them for the class itself.
//
// Pinning: Create pins the new object with a GC handle. Copies of an instance are aliases of the
// same object and share one counted pin, which frees the handle when the last alias lets go of
// the object (recreated, cleared or destroyed). A handle of an older script domain is never freed:
// unloading a domain frees its handles and Mono hands the numbers out again.
//
// A value kept for a field must fit the field to be written into it: the same type code, the
// same array shape and, for class fields, the value alternative the field's class calls for (an
// id for GameObj and the component wrappers, a 3-vector, a 2-vector or a colour). Anything else is
// a changed field, and the new object's own value wins. A kept entry with one value and no array
// flag (how a one-element array reads back from a file) fits an array field of its code.
//
// Main thread only.
#pragma once
#include <memory>
#include <string>

#include <mono/metadata/object.h>
#include <rapidjson/fwd.h>
#include <rttr/type>

#include "core/Types.h"
#include "scripting/ScriptVar.h"

namespace Core {
class JsonArchive;
}  // namespace Core

namespace Quor::MonoWrapper {

// The pinning GC handle of one script object, shared by every alias of it.
struct ObjectPin {
  u32 handle = 0;  // the GC handle
  u32 epoch = 0;   // the script domain it was made in (MonoWrapper::DomainEpoch)
  ObjectPin(u32 handle_, u32 epoch_) : handle(handle_), epoch(epoch_) {}
  // Frees the handle when its domain is still the loaded one.
  ~ObjectPin();
  ObjectPin(const ObjectPin&) = delete;
  ObjectPin& operator=(const ObjectPin&) = delete;
};

class MonoInstance {
public:
  // An empty instance: no table, no object, `createPending` set.
  MonoInstance() = default;
  // A copy is a non-owning alias of the same object (it shares the pin).
  MonoInstance(const MonoInstance& other);
  MonoInstance& operator=(const MonoInstance& other);
  // Moving carries the state and the ownership over and leaves the source empty.
  MonoInstance(MonoInstance&& other) noexcept;
  MonoInstance& operator=(MonoInstance&& other) noexcept;
  ~MonoInstance() = default;
  // Exchanges every member, ownership included.
  void swap(MonoInstance& other) noexcept;

  // Makes a new object of `className` (namespace "Quor" of the script image), pins it, stamps the
  // generation and brings the table and the object into line (RefreshFields). False when the
  // class is not there (also when only the letter case differs) or its constructor threw.
  // `createPending` is cleared either way. The previous object is let go of.
  bool Create();
  // Lets go of the object (the pin is freed with its last alias), then Create.
  bool Recreate();
  // Lets go of the object and its handle; the table and the class name stay.
  void ClearObject();
  // True when there is an object of the current generation and script domain.
  bool IsValid() const;

  // Reads public field `name` (of Mono type kind `kind`) of the live object: type code, values,
  // array flag; `seen` set.
  ScriptVar ReadField(const std::string& name, int kind) const;
  // Writes a kept value into field `name` of the live object, when it fits (file note).
  void WriteField(const std::string& name, const ScriptVar& value);
  // Rebuilds the table from the live object (a stale instance is created again first); nothing
  // changes when there is no valid object.
  void ReadFieldValues();
  // Walks the class's public fields: kept values that fit go into the object, the object's own
  // values are taken elsewhere, entries of vanished fields are dropped.
  void RefreshFields();

  // Sets field `field` of the object to a new wrapper of C# class T viewing entity `id`'s
  // component; id 0 leaves the field as constructed. (Wrappers find their component by id at
  // every call, so an entity loaded later is reached without recreating the object.)
  template <typename T>
  void SetComponentField(const std::string& field, u64 id);
  // The same by the wrapper's C# class name.
  void SetComponentFieldByClass(const std::string& field, const char* wrapperClass, u64 id);

  // Calls the script method `methodName` declared on MonoBehaviour (the object's override or the
  // base body) when the instance is valid; false when nothing was called or it threw.
  bool CallMethod(const char* methodName, void** args = nullptr);

  // Writes the member "monoinstance" into the object being written (live values read first).
  void WriteJson(Core::JsonArchive& writer);
  // Reads the member "monoinstance" of `object` into the table and the class name; the object,
  // its handle and the generation stay. Damaged values are skipped with a warning on "APP".
  void ReadJson(const rapidjson::Value& object);

  ScriptFieldTable fields;        // the kept public field values
  MonoObject* object = nullptr;   // the live C# object; null when none
  std::string className;          // class name in namespace "Quor" of the script image
  u32 gcHandle = 0;               // pinning GC handle of `object`; 0 when none
  bool ownsHandle = false;        // this instance made `object` (aliases do not)
  u32 generation = 0;             // assembly generation when `object` was made
  bool createPending = true;      // the next creation pass makes the object again

  RTTR_ENABLE()

private:
  std::shared_ptr<ObjectPin> m_Pin;  // the pin of `object`, shared with every alias
  // The last class check IsValid passed: the object's vtable (one per class and domain), the
  // domain and the class name it matched. Only a cache: any difference checks again.
  mutable MonoVTable* m_CheckedVTable = nullptr;
  mutable u32 m_CheckedEpoch = 0;
  mutable std::string m_CheckedName;
};

// The C# class name of a component wrapper (specialised for the wrapper component types).
template <typename T>
struct WrapperClass;

template <typename T>
void MonoInstance::SetComponentField(const std::string& field, u64 id) {
  SetComponentFieldByClass(field, WrapperClass<T>::name, id);
}

// Registers ScriptVar ("ScriptVar", property "Type") and MonoInstance ("MonoInstance") with the
// reflection; later calls do nothing.
void RegisterScriptValueReflection();

}  // namespace Quor::MonoWrapper

// Forward declarations of the wrapper component types (their headers are not needed here).
namespace Quor {
struct Transform;
struct Rigidbody;
struct MeshRenderer;
struct Camera;
struct Line;
struct Light;
struct SpringJoint;
struct AudioSource;
struct Animator;
struct UIElement;
struct UIText;
}  // namespace Quor

namespace Quor::MonoWrapper {

#define QUOR_WRAPPER_CLASS(Type)                 \
  template <>                                    \
  struct WrapperClass<Quor::Type> {              \
    static constexpr const char* name = #Type;   \
  }

QUOR_WRAPPER_CLASS(Transform);
QUOR_WRAPPER_CLASS(Rigidbody);
QUOR_WRAPPER_CLASS(MeshRenderer);
QUOR_WRAPPER_CLASS(Camera);
QUOR_WRAPPER_CLASS(Line);
QUOR_WRAPPER_CLASS(Light);
QUOR_WRAPPER_CLASS(SpringJoint);
QUOR_WRAPPER_CLASS(AudioSource);
QUOR_WRAPPER_CLASS(Animator);
QUOR_WRAPPER_CLASS(UIElement);
QUOR_WRAPPER_CLASS(UIText);

#undef QUOR_WRAPPER_CLASS

}  // namespace Quor::MonoWrapper
