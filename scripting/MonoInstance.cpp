// MonoInstance: the object's life (create, pin, alias, clear) and the field table (read, write,
// refresh).
#include "scripting/MonoInstance.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/threads.h>
#include <rttr/registration>

#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"

namespace Quor::MonoWrapper {

namespace {

// The public-field flags: public and nothing else.
constexpr u32 kPublicFieldFlags = 6;

// What the value of a class-typed field is, by the field's C# class.
enum class ClassKind { None, Id, Vec3, Vec2, Color };

// The class kind of a C# type name ("Quor.Vector3", or its array form "Quor.Vector3[]").
ClassKind ClassKindOfName(std::string name) {
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) name.resize(name.size() - 2);
  static const char* const kIdClasses[] = {
      "Quor.GameObj",   "Quor.Transform",   "Quor.Rigidbody",   "Quor.MeshRenderer",
      "Quor.Camera",    "Quor.Line",        "Quor.Light",       "Quor.SpringJoint",
      "Quor.AudioSource", "Quor.Animator",  "Quor.UIElement",   "Quor.UIText"};
  for (const char* id : kIdClasses) {
    if (name == id) return ClassKind::Id;
  }
  if (name == "Quor.Vector3") return ClassKind::Vec3;
  if (name == "Quor.Vector2") return ClassKind::Vec2;
  if (name == "Quor.Color") return ClassKind::Color;
  return ClassKind::None;
}

// The full C# type name of a field ("Quor.Vector3", "System.Int32[]").
std::string TypeNameOf(MonoClassField* field) {
  char* name = mono_type_get_name(mono_field_get_type(field));
  if (name == nullptr) return {};
  std::string result(name);
  mono_free(name);
  return result;
}

// The C# class name without namespace and "[]" ("Quor.Transform[]" -> "Transform").
std::string SimpleClassName(std::string typeName) {
  if (typeName.size() > 2 && typeName.compare(typeName.size() - 2, 2, "[]") == 0) typeName.resize(typeName.size() - 2);
  const std::size_t dot = typeName.rfind('.');
  return dot == std::string::npos ? typeName : typeName.substr(dot + 1);
}

// The type code of a Mono type kind (scalars and elements).
ScriptVar::TYPE CodeOfKind(int kind) {
  switch (kind) {
    case MONO_TYPE_BOOLEAN: return ScriptVar::BOOL;
    case MONO_TYPE_U4: return ScriptVar::UINT;
    case MONO_TYPE_I4: return ScriptVar::INT;
    case MONO_TYPE_U8: return ScriptVar::ULONG;
    case MONO_TYPE_R4: return ScriptVar::FLOAT;
    case MONO_TYPE_R8: return ScriptVar::DOUBLE;
    case MONO_TYPE_STRING: return ScriptVar::STRING;
    case MONO_TYPE_CLASS: return ScriptVar::CLASS;
    default: return ScriptVar::UNSUPPORTED;
  }
}

// The value of a class-typed reference (null reads as the kind's empty value).
bool ClassValue(ClassKind kind, MonoObject* o, ScriptValue& out) {
  switch (kind) {
    case ClassKind::Id: out = GetIdField(o); return true;
    case ClassKind::Vec3: {
      Core::Math::Vec3 v;
      ReadVector3(o, v);
      out = v;
      return true;
    }
    case ClassKind::Vec2: {
      Core::Math::Vec2 v;
      ReadVector2(o, v);
      out = v;
      return true;
    }
    case ClassKind::Color: {
      Color4 c{1.0f, 1.0f, 1.0f, 1.0f};
      ReadColor(o, c);
      out = c;
      return true;
    }
    case ClassKind::None: return false;
  }
  return false;
}

// True when `value` holds the alternative that code `code` (and, for code 8, class kind
// `kind`) calls for.
bool HoldsAlternative(const ScriptValue& value, ScriptVar::TYPE code, ClassKind kind) {
  switch (code) {
    case ScriptVar::BOOL: return std::holds_alternative<bool>(value);
    case ScriptVar::CHAR: return std::holds_alternative<char>(value);
    case ScriptVar::UINT: return std::holds_alternative<u32>(value);
    case ScriptVar::INT: return std::holds_alternative<i32>(value);
    case ScriptVar::ULONG: return std::holds_alternative<u64>(value);
    case ScriptVar::FLOAT: return std::holds_alternative<f32>(value);
    case ScriptVar::DOUBLE: return std::holds_alternative<f64>(value);
    case ScriptVar::STRING: return std::holds_alternative<std::string>(value);
    case ScriptVar::CLASS:
      switch (kind) {
        case ClassKind::Id: return std::holds_alternative<u64>(value);
        case ClassKind::Vec3: return std::holds_alternative<Core::Math::Vec3>(value);
        case ClassKind::Vec2: return std::holds_alternative<Core::Math::Vec2>(value);
        case ClassKind::Color: return std::holds_alternative<Color4>(value);
        case ClassKind::None: return false;
      }
      return false;
    case ScriptVar::UNSUPPORTED: return false;
  }
  return false;
}

// Reads one scalar of kind `kind` at `address` (a field's value or an array element).
bool ReadScalar(int kind, const void* address, ScriptValue& out) {
  switch (kind) {
    case MONO_TYPE_BOOLEAN: out = *static_cast<const u8*>(address) != 0; return true;
    case MONO_TYPE_U4: out = *static_cast<const u32*>(address); return true;
    case MONO_TYPE_I4: out = *static_cast<const i32*>(address); return true;
    case MONO_TYPE_U8: out = *static_cast<const u64*>(address); return true;
    case MONO_TYPE_R4: out = *static_cast<const f32*>(address); return true;
    case MONO_TYPE_R8: out = *static_cast<const f64*>(address); return true;
    case MONO_TYPE_STRING: out = ToStdString(*static_cast<MonoString* const*>(address)); return true;
    default: return false;
  }
}

// The element size of an array of kind `kind`.
uintptr_t ElementSize(int kind) {
  switch (kind) {
    case MONO_TYPE_BOOLEAN: return 1;
    case MONO_TYPE_I4:
    case MONO_TYPE_U4:
    case MONO_TYPE_R4: return 4;
    default: return 8;  // ulong, double and references
  }
}

// A new C# object for a kept class value (a GameObj, a vector, a colour or a wrapper of class
// `wrapperClass`); null when the value does not fit the kind.
MonoObject* ObjectForValue(ClassKind kind, const std::string& wrapperClass, const ScriptValue& value) {
  switch (kind) {
    case ClassKind::Id: {
      const u64* id = std::get_if<u64>(&value);
      if (id == nullptr) return nullptr;
      return wrapperClass == "GameObj" ? MakeGameObj(*id) : MakeWrapper(wrapperClass.c_str(), *id);
    }
    case ClassKind::Vec3: {
      const auto* v = std::get_if<Core::Math::Vec3>(&value);
      return v != nullptr ? MakeVector3(*v) : nullptr;
    }
    case ClassKind::Vec2: {
      const auto* v = std::get_if<Core::Math::Vec2>(&value);
      return v != nullptr ? MakeVector2(*v) : nullptr;
    }
    case ClassKind::Color: {
      const auto* c = std::get_if<Color4>(&value);
      return c != nullptr ? MakeColor(*c) : nullptr;
    }
    case ClassKind::None: return nullptr;
  }
  return nullptr;
}

// The bytes of a kept scalar of code 0 and 2 to 6 in `buffer`; false when the value does not
// hold the code's alternative.
bool ScalarBytes(ScriptVar::TYPE code, const ScriptValue& value, unsigned char (&buffer)[8]) {
  if (!HoldsAlternative(value, code, ClassKind::None)) return false;
  switch (code) {
    case ScriptVar::BOOL: buffer[0] = std::get<bool>(value) ? 1 : 0; return true;
    case ScriptVar::UINT: std::memcpy(buffer, &std::get<u32>(value), 4); return true;
    case ScriptVar::INT: std::memcpy(buffer, &std::get<i32>(value), 4); return true;
    case ScriptVar::ULONG: std::memcpy(buffer, &std::get<u64>(value), 8); return true;
    case ScriptVar::FLOAT: std::memcpy(buffer, &std::get<f32>(value), 4); return true;
    case ScriptVar::DOUBLE: std::memcpy(buffer, &std::get<f64>(value), 8); return true;
    default: return false;
  }
}

// The public fields of `klass` (its own, in declaration order) with their Mono type kinds.
template <typename F>
void ForEachPublicField(MonoClass* klass, F&& f) {
  void* iter = nullptr;
  while (MonoClassField* field = mono_class_get_fields(klass, &iter)) {
    if (mono_field_get_flags(field) != kPublicFieldFlags) continue;
    f(field, mono_type_get_type(mono_field_get_type(field)));
  }
}

// True when a kept entry fits a field whose fresh reading is `fresh` (same code, same array shape
// or a one-value entry for an array field, every value of the alternative the field calls for).
bool Fits(const ScriptVar& kept, const ScriptVar& fresh, ClassKind classKind) {
  if (kept.Type != fresh.Type) return false;
  const bool shape = kept.isArray == fresh.isArray || (!kept.isArray && fresh.isArray && kept.values.size() <= 1);
  if (!shape) return false;
  for (const ScriptValue& value : kept.values) {
    if (!HoldsAlternative(value, kept.Type, classKind)) return false;
  }
  return true;
}

// One public field of a script class, as every read of it needs it.
struct FieldInfo {
  MonoClassField* field = nullptr;
  std::string name;
  int kind = MONO_TYPE_END;                // the field's Mono type kind
  ClassKind classKind = ClassKind::None;   // the value of a class field or class array
};

// The public fields of one class, in declaration order.
struct ClassLayout {
  std::vector<FieldInfo> fields;
};

// The layouts of the loaded script domain's classes (made on first use, dropped at an unload).
const ClassLayout& LayoutOf(MonoClass* klass) {
  static std::unordered_map<MonoClass*, ClassLayout> layouts;
  static u32 epoch = ~0u;
  static MonoImage* image = nullptr;
  if (epoch != DomainEpoch() || image != scriptImage) {
    layouts.clear();
    epoch = DomainEpoch();
    image = scriptImage;
  }
  auto it = layouts.find(klass);
  if (it != layouts.end()) return it->second;
  ClassLayout layout;
  ForEachPublicField(klass, [&](MonoClassField* field, int kind) {
    FieldInfo info;
    info.field = field;
    info.name = mono_field_get_name(field);
    info.kind = kind;
    if (kind == MONO_TYPE_CLASS || kind == MONO_TYPE_SZARRAY) info.classKind = ClassKindOfName(TypeNameOf(field));
    layout.fields.push_back(std::move(info));
  });
  return layouts.emplace(klass, std::move(layout)).first->second;
}

// The size of a scalar field of kind `kind` (strings: a reference).
std::size_t ScalarSize(int kind) {
  switch (kind) {
    case MONO_TYPE_BOOLEAN: return 1;
    case MONO_TYPE_I4:
    case MONO_TYPE_U4:
    case MONO_TYPE_R4: return 4;
    default: return 8;
  }
}

// The bytes of field `field` of `object`, read straight from the object (mono_field_get_value
// makes the same copy behind two thread-state transitions that cost more than the read).
void ReadRawField(MonoObject* object, MonoClassField* field, void* out, std::size_t size) {
  std::memcpy(out, reinterpret_cast<const char*>(object) + mono_field_get_offset(field), size);
}

// Reads one field of `object` into `v` (type code, values, array flag), reusing its storage.
void ReadInto(MonoObject* object, const FieldInfo& info, ScriptVar& v) {
  v.Type = ScriptVar::UNSUPPORTED;
  v.values.clear();
  v.isArray = false;
  MonoClassField* field = info.field;
  if (info.kind == MONO_TYPE_CLASS) {
    MonoObject* ref = nullptr;
    ReadRawField(object, field, &ref, sizeof(ref));
    v.Type = ScriptVar::CLASS;
    ScriptValue value;
    if (ClassValue(info.classKind, ref, value)) v.values.push_back(std::move(value));
    return;
  }
  if (info.kind == MONO_TYPE_SZARRAY) {
    v.isArray = true;
    MonoArray* array = nullptr;
    ReadRawField(object, field, &array, sizeof(array));
    if (array == nullptr) return;
    MonoClass* element = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    const int elementKind = mono_type_get_type(mono_class_get_type(element));
    const uintptr_t length = mono_array_length(array);
    const ScriptVar::TYPE code = CodeOfKind(elementKind);
    if (length == 0 || code == ScriptVar::UNSUPPORTED) return;
    const int size = static_cast<int>(ElementSize(elementKind));
    for (uintptr_t i = 0; i < length; ++i) {
      const char* address = mono_array_addr_with_size(array, size, i);
      ScriptValue value;
      if (code == ScriptVar::CLASS) {
        if (ClassValue(info.classKind, *reinterpret_cast<MonoObject* const*>(address), value)) v.SetValue(std::move(value), i);
      } else if (ReadScalar(elementKind, address, value)) {
        v.SetValue(std::move(value), i);
      }
    }
    v.Type = code;
    return;
  }
  const ScriptVar::TYPE code = CodeOfKind(info.kind);
  if (code == ScriptVar::UNSUPPORTED || code == ScriptVar::CLASS) return;
  alignas(8) unsigned char buffer[8] = {};  // large enough for any scalar or a reference
  ReadRawField(object, field, buffer, std::min<std::size_t>(sizeof(buffer), ScalarSize(info.kind)));
  ScriptValue value;
  if (ReadScalar(info.kind, buffer, value)) {
    v.Type = code;
    v.values.push_back(std::move(value));
  }
}

}  // namespace

// ---- Pin and aliases ----------------------------------------------------------------------------

ObjectPin::~ObjectPin() {
  if (handle != 0 && RuntimeRunning() && epoch == DomainEpoch()) mono_gchandle_free(handle);
}

MonoInstance::MonoInstance(const MonoInstance& other)
    : fields(other.fields),
      object(other.object),
      className(other.className),
      gcHandle(other.gcHandle),
      ownsHandle(false),
      generation(other.generation),
      createPending(other.createPending),
      m_Pin(other.m_Pin) {}

MonoInstance& MonoInstance::operator=(const MonoInstance& other) {
  if (this == &other) return *this;
  fields = other.fields;
  object = other.object;
  className = other.className;
  gcHandle = other.gcHandle;
  ownsHandle = false;
  generation = other.generation;
  createPending = other.createPending;
  m_Pin = other.m_Pin;
  return *this;
}

MonoInstance::MonoInstance(MonoInstance&& other) noexcept { swap(other); }

MonoInstance& MonoInstance::operator=(MonoInstance&& other) noexcept {
  if (this == &other) return *this;
  MonoInstance empty;
  swap(empty);
  swap(other);
  return *this;
}

void MonoInstance::swap(MonoInstance& other) noexcept {
  std::swap(fields, other.fields);
  std::swap(object, other.object);
  std::swap(className, other.className);
  std::swap(gcHandle, other.gcHandle);
  std::swap(ownsHandle, other.ownsHandle);
  std::swap(generation, other.generation);
  std::swap(createPending, other.createPending);
  std::swap(m_Pin, other.m_Pin);
}

// ---- The object -----------------------------------------------------------------------------

bool MonoInstance::Create() {
  createPending = false;
  if (scriptImage == nullptr || scriptDomain == nullptr) return false;
  if (mono_class_from_name_case(scriptImage, kNamespace, className.c_str()) == nullptr) return false;
  EnterScriptDomain();
  MonoClass* klass = mono_class_from_name(scriptImage, kNamespace, className.c_str());
  if (klass == nullptr) return false;
  MonoObject* made = mono_object_new(mono_domain_get(), klass);
  if (made == nullptr || !RunConstructor(made)) return false;
  ClearObject();
  object = made;
  gcHandle = mono_gchandle_new(made, true);
  ownsHandle = true;
  generation = assemblyGeneration;
  m_Pin = std::make_shared<ObjectPin>(gcHandle, DomainEpoch());
  RefreshFields();
  return true;
}

bool MonoInstance::Recreate() {
  ClearObject();
  return Create();
}

void MonoInstance::ClearObject() {
  m_Pin.reset();
  object = nullptr;
  gcHandle = 0;
  ownsHandle = false;
}

bool MonoInstance::IsValid() const {
  if (object == nullptr || m_Pin == nullptr || scriptImage == nullptr) return false;
  if (generation != assemblyGeneration || m_Pin->epoch != DomainEpoch()) return false;
  // The object's class is the instance's class (letter case aside) of the loaded image. The
  // answer depends only on the class and the name, so a passed check is remembered.
  if (object->vtable == m_CheckedVTable && m_CheckedEpoch == m_Pin->epoch && className == m_CheckedName) return true;
  if (strcasecmp(mono_class_get_name(mono_object_get_class(object)), className.c_str()) != 0) return false;
  m_CheckedVTable = object->vtable;
  m_CheckedEpoch = m_Pin->epoch;
  m_CheckedName = className;
  return true;
}

bool MonoInstance::CallMethod(const char* methodName, void** args) {
  if (!IsValid()) return false;
  return CallVirtual(object, methodName, args);
}

void MonoInstance::SetComponentFieldByClass(const std::string& field, const char* wrapperClass, u64 id) {
  if (id == 0 || object == nullptr) return;
  MonoClassField* f = mono_class_get_field_from_name(mono_object_get_class(object), field.c_str());
  if (f == nullptr) return;
  MonoObject* wrapper = MakeWrapper(wrapperClass, id);
  if (wrapper != nullptr) mono_field_set_value(object, f, wrapper);
}

// ---- Fields ---------------------------------------------------------------------------------

ScriptVar MonoInstance::ReadField(const std::string& name, int kind) const {
  ScriptVar v;
  v.seen = true;
  if (object == nullptr) return v;
  for (const FieldInfo& info : LayoutOf(mono_object_get_class(object)).fields) {
    if (info.name == name) {
      ReadInto(object, info, v);
      return v;
    }
  }
  // Not a public field: read it by its kind all the same.
  FieldInfo info;
  info.field = mono_class_get_field_from_name(mono_object_get_class(object), name.c_str());
  if (info.field == nullptr) return v;
  info.name = name;
  info.kind = kind;
  if (kind == MONO_TYPE_CLASS || kind == MONO_TYPE_SZARRAY) info.classKind = ClassKindOfName(TypeNameOf(info.field));
  ReadInto(object, info, v);
  return v;
}

void MonoInstance::WriteField(const std::string& name, const ScriptVar& kept) {
  if (kept.values.empty() || object == nullptr) return;
  MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name.c_str());
  if (field == nullptr) return;
  const int kind = mono_type_get_type(mono_field_get_type(field));
  const std::string typeName = TypeNameOf(field);
  const ClassKind classKind = ClassKindOfName(typeName);
  const std::string wrapperClass = SimpleClassName(typeName);

  if (kind == MONO_TYPE_SZARRAY) {
    if (kept.isArray == false && kept.values.size() > 1) return;
    MonoArray* array = nullptr;
    mono_field_get_value(object, field, &array);
    if (array == nullptr) return;
    MonoClass* element = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    const int elementKind = mono_type_get_type(mono_class_get_type(element));
    if (CodeOfKind(elementKind) != kept.Type) return;
    const uintptr_t count = std::min<uintptr_t>(mono_array_length(array), kept.values.size());
    const int size = static_cast<int>(ElementSize(elementKind));
    for (uintptr_t i = 0; i < count; ++i) {
      const ScriptValue& value = kept.values[i];
      if (!HoldsAlternative(value, kept.Type, classKind)) continue;
      if (kept.Type == ScriptVar::CLASS) {
        MonoObject* made = ObjectForValue(classKind, wrapperClass, value);
        if (made != nullptr) SetArrayElement(array, i, made);
      } else if (kept.Type == ScriptVar::STRING) {
        mono_array_setref(array, i, reinterpret_cast<MonoObject*>(NewString(std::get<std::string>(value))));
      } else {
        unsigned char bytes[8] = {};
        if (ScalarBytes(kept.Type, value, bytes)) std::memcpy(mono_array_addr_with_size(array, size, i), bytes, size);
      }
    }
    return;
  }

  if (kept.isArray || CodeOfKind(kind) != kept.Type) return;
  const ScriptValue& value = kept.values.front();
  if (!HoldsAlternative(value, kept.Type, classKind)) return;
  if (kept.Type == ScriptVar::CLASS) {
    if (classKind == ClassKind::Id && wrapperClass != "GameObj") {
      SetComponentFieldByClass(name, wrapperClass.c_str(), std::get<u64>(value));
      return;
    }
    MonoObject* made = ObjectForValue(classKind, wrapperClass, value);
    if (made != nullptr) mono_field_set_value(object, field, made);
  } else if (kept.Type == ScriptVar::STRING) {
    mono_field_set_value(object, field, NewString(std::get<std::string>(value)));
  } else {
    unsigned char bytes[8] = {};
    if (ScalarBytes(kept.Type, value, bytes)) mono_field_set_value(object, field, bytes);
  }
}

void MonoInstance::ReadFieldValues() {
  if (generation != assemblyGeneration || (m_Pin != nullptr && m_Pin->epoch != DomainEpoch())) Create();
  if (!IsValid()) return;
  const ClassLayout& layout = LayoutOf(mono_object_get_class(object));
  // The table is rebuilt in place when it already lists exactly the class's fields in order (the
  // usual case: the save after the last save).
  bool same = fields.size() == layout.fields.size();
  auto it = fields.begin();
  for (std::size_t i = 0; same && i < layout.fields.size(); ++i, ++it) same = it->first == layout.fields[i].name;
  if (!same) {
    fields.clear();
    for (const FieldInfo& info : layout.fields) fields.insert_or_assign(info.name, ScriptVar{});
  }
  it = fields.begin();
  for (const FieldInfo& info : layout.fields) {
    ReadInto(object, info, it->second);
    it->second.seen = false;
    ++it;
  }
}

void MonoInstance::RefreshFields() {
  if (!IsValid()) return;
  MonoClass* klass = mono_object_get_class(object);
  ForEachPublicField(klass, [&](MonoClassField* field, int kind) {
    const std::string name = mono_field_get_name(field);
    ScriptVar fresh = ReadField(name, kind);
    auto it = fields.find(name);
    if (it == fields.end()) {
      fields.insert_or_assign(name, std::move(fresh));
      return;
    }
    ScriptVar& kept = it->second;
    if (Fits(kept, fresh, ClassKindOfName(TypeNameOf(field)))) {
      kept.isArray = fresh.isArray;
      WriteField(name, kept);
      kept.seen = true;
    } else {
      kept = std::move(fresh);
    }
  });
  for (auto it = fields.begin(); it != fields.end();) {
    if (it->second.seen) {
      it->second.seen = false;
      ++it;
    } else {
      it = fields.erase(it);
    }
  }
}

void RegisterScriptValueReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<ScriptVar>("ScriptVar")
        .constructor<>()(rttr::policy::ctor::as_std_shared_ptr)
        .property("Type", &ScriptVar::GetType, &ScriptVar::SetType);
    rttr::registration::class_<MonoInstance>("MonoInstance")
        .constructor<>()(rttr::policy::ctor::as_std_shared_ptr);
  });
}

}  // namespace Quor::MonoWrapper
