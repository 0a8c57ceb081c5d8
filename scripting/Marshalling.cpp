// Field access and object making for the engine-side C# classes, with the per-domain lookups.
#include "scripting/Marshalling.h"

#include <cstring>
#include <unordered_map>
#include <utility>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/threads.h>

#include "scripting/MonoWrapper.h"

namespace Quor::MonoWrapper {

namespace {

struct ClassEntry {
  std::string name;            // the class name the entry was made for
  MonoClass* klass = nullptr;  // null when the image has no such class
  MonoMethod* ctor = nullptr;  // its parameterless constructor, when it has one
};

struct FieldKey {
  MonoClass* klass = nullptr;
  const char* name = nullptr;
  bool operator==(const FieldKey& o) const { return klass == o.klass && name == o.name; }
};

struct FieldKeyHash {
  std::size_t operator()(const FieldKey& k) const {
    return std::hash<const void*>()(k.klass) ^ (std::hash<const void*>()(k.name) << 1);
  }
};

// Lookups of the loaded script domain; emptied when the domain changes.
struct LookupCache {
  u32 epoch = ~0u;
  MonoImage* image = nullptr;
  std::unordered_map<std::string, ClassEntry> classes;  // by class name
  std::unordered_map<FieldKey, MonoClassField*, FieldKeyHash> fields;
};

LookupCache& Cache() {
  static LookupCache cache;
  if (cache.epoch != DomainEpoch() || cache.image != scriptImage) {
    cache.classes.clear();
    cache.fields.clear();
    cache.epoch = DomainEpoch();
    cache.image = scriptImage;
  }
  return cache;
}

const ClassEntry* FindClassEntry(const char* name) {
  if (scriptImage == nullptr || name == nullptr) return nullptr;
  LookupCache& cache = Cache();
  const std::string key(name);
  auto it = cache.classes.find(key);
  if (it != cache.classes.end()) return &it->second;
  ClassEntry entry;
  entry.name = name;
  entry.klass = mono_class_from_name(scriptImage, kNamespace, name);
  if (entry.klass != nullptr) entry.ctor = mono_class_get_method_from_name(entry.klass, ".ctor", 0);
  return &cache.classes.emplace(key, std::move(entry)).first->second;
}

// The value of an instance field, read straight from the object: mono_field_get_value does the
// same copy behind two thread-state transitions, which cost more than the read. Only for reads;
// writes of references go through mono_field_set_value and its write barrier.
template <typename T>
T ReadRaw(MonoObject* object, MonoClassField* field) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const char*>(object) + mono_field_get_offset(field), sizeof(T));
  return value;
}

MonoClassField* FieldOfObject(MonoObject* object, const char* name) {
  if (object == nullptr) return nullptr;
  return EngineField(mono_object_get_class(object), name);
}

}  // namespace

MonoClass* EngineClass(const char* name) {
  const ClassEntry* entry = FindClassEntry(name);
  return entry != nullptr ? entry->klass : nullptr;
}

MonoClassField* EngineField(MonoClass* klass, const char* name) {
  if (klass == nullptr || name == nullptr) return nullptr;
  LookupCache& cache = Cache();
  const FieldKey key{klass, name};
  auto it = cache.fields.find(key);
  if (it != cache.fields.end() && it->second != nullptr && std::strcmp(mono_field_get_name(it->second), name) == 0) {
    return it->second;
  }
  MonoClassField* field = mono_class_get_field_from_name(klass, name);
  if (field != nullptr) cache.fields[key] = field;
  return field;
}

void SetFieldValue(MonoObject* object, const char* name, void* value) {
  MonoClassField* field = FieldOfObject(object, name);
  if (field != nullptr) mono_field_set_value(object, field, value);
}

MonoObject* GetObjectField(MonoObject* object, const char* name) {
  MonoClassField* field = FieldOfObject(object, name);
  return field != nullptr ? ReadRaw<MonoObject*>(object, field) : nullptr;
}

f32 GetFloatField(MonoObject* object, const char* name) {
  MonoClassField* field = FieldOfObject(object, name);
  return field != nullptr ? ReadRaw<f32>(object, field) : 0.0f;
}

u64 GetIdField(MonoObject* object) {
  MonoClassField* field = FieldOfObject(object, "_id");
  return field != nullptr ? ReadRaw<u64>(object, field) : 0;
}

std::uintptr_t GetHandleField(MonoObject* object) {
  MonoClassField* field = FieldOfObject(object, "native_handle");
  return field != nullptr ? ReadRaw<std::uintptr_t>(object, field) : 0;
}

MonoObject* MakeObject(const char* name) {
  if (scriptDomain == nullptr) return nullptr;
  const ClassEntry* entry = FindClassEntry(name);
  if (entry == nullptr || entry->klass == nullptr) return nullptr;
  mono_thread_attach(scriptDomain);
  MonoObject* object = mono_object_new(mono_domain_get(), entry->klass);
  if (object == nullptr) return nullptr;
  if (entry->ctor != nullptr && !TryInvoke(entry->ctor, object, nullptr)) return nullptr;
  return object;
}

MonoObject* MakeGameObj(u64 id) {
  MonoObject* object = MakeObject("GameObj");
  SetFieldValue(object, "_id", &id);
  return object;
}

MonoObject* MakeVector3(const Core::Math::Vec3& v, std::uintptr_t liveToken) {
  MonoObject* object = MakeObject("Vector3");
  if (object == nullptr) return nullptr;
  f32 x = v.x, y = v.y, z = v.z;
  SetFieldValue(object, "_x", &x);
  SetFieldValue(object, "_y", &y);
  SetFieldValue(object, "_z", &z);
  if (liveToken != 0) SetFieldValue(object, "native_handle", &liveToken);
  return object;
}

MonoObject* MakeVector2(const Core::Math::Vec2& v, std::uintptr_t liveToken) {
  MonoObject* object = MakeObject("Vector2");
  if (object == nullptr) return nullptr;
  f32 x = v.x, y = v.y;
  SetFieldValue(object, "_x", &x);
  SetFieldValue(object, "_y", &y);
  if (liveToken != 0) SetFieldValue(object, "native_handle", &liveToken);
  return object;
}

MonoObject* MakeColor(const Color4& c, std::uintptr_t liveToken) {
  MonoObject* object = MakeObject("Color");
  if (object == nullptr) return nullptr;
  f32 r = c.r, g = c.g, b = c.b, a = c.a;
  SetFieldValue(object, "_r", &r);
  SetFieldValue(object, "_g", &g);
  SetFieldValue(object, "_b", &b);
  SetFieldValue(object, "_a", &a);
  if (liveToken != 0) SetFieldValue(object, "native_handle", &liveToken);
  return object;
}

MonoObject* MakeQuaternion(const Core::Math::Quaternion& q) {
  MonoObject* object = MakeObject("Quaternion");
  if (object == nullptr) return nullptr;
  f32 w = q.w, x = q.x, y = q.y, z = q.z;
  SetFieldValue(object, "_w", &w);
  SetFieldValue(object, "_x", &x);
  SetFieldValue(object, "_y", &y);
  SetFieldValue(object, "_z", &z);
  return object;
}

MonoObject* MakeWrapper(const char* wrapperClass, u64 id) {
  MonoObject* object = MakeObject(wrapperClass);
  SetFieldValue(object, "_id", &id);
  std::uintptr_t handle = static_cast<std::uintptr_t>(id);  // the component calls' first argument
  SetFieldValue(object, "native_handle", &handle);
  return object;
}

bool ReadVector3(MonoObject* object, Core::Math::Vec3& out) {
  if (object == nullptr) return false;
  out = {GetFloatField(object, "_x"), GetFloatField(object, "_y"), GetFloatField(object, "_z")};
  return true;
}

bool ReadVector2(MonoObject* object, Core::Math::Vec2& out) {
  if (object == nullptr) return false;
  out = {GetFloatField(object, "_x"), GetFloatField(object, "_y")};
  return true;
}

bool ReadColor(MonoObject* object, Color4& out) {
  if (object == nullptr) return false;
  out = {GetFloatField(object, "_r"), GetFloatField(object, "_g"), GetFloatField(object, "_b"),
         GetFloatField(object, "_a")};
  return true;
}

bool ReadQuaternion(MonoObject* object, Core::Math::Quaternion& out) {
  if (object == nullptr) return false;
  out.w = GetFloatField(object, "_w");
  out.x = GetFloatField(object, "_x");
  out.y = GetFloatField(object, "_y");
  out.z = GetFloatField(object, "_z");
  return true;
}

MonoArray* MakeArray(const char* elementClass, uintptr_t length) {
  MonoClass* klass = EngineClass(elementClass);
  if (klass == nullptr || scriptDomain == nullptr) return nullptr;
  mono_thread_attach(scriptDomain);
  return mono_array_new(mono_domain_get(), klass, length);
}

void SetArrayElement(MonoArray* array, uintptr_t index, MonoObject* value) {
  if (array == nullptr || index >= mono_array_length(array)) return;
  mono_array_setref(array, index, value);
}

}  // namespace Quor::MonoWrapper
