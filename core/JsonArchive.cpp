// The JSON archive: saves and loads through the user-file functions, and the RTTR walk in both
// directions (see JsonArchive.h for the rules). Each reflected type's serializable properties
// are looked up once and kept with the kind of value they hold, so the walk asks reflection for
// no metadata and compares no types per property; values of the common kinds are written and
// read directly, the rest through the general rules.
#include "core/JsonArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <rapidjson/error/en.h>
#include <rttr/type>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Reflection.h"
#include "core/UserFile.h"

namespace Core {
namespace {

// Largest magnitude a number with a fraction may have to be read as a float.
constexpr double kFloatLimit = 3.4028234e38;

std::string ToString(rttr::string_view s) { return std::string(s.data(), s.size()); }

// True for a property the archive neither writes nor reads.
bool IsNotSerialized(const rttr::property& p) {
  return p.get_metadata(METADATA_TYPE::NO_SERIALIZE).is_valid();
}

// The object an instance refers to, looking through a shared pointer.
rttr::instance Unwrap(const rttr::instance& instance) {
  if (instance.is_valid() && instance.get_type().get_raw_type().is_wrapper()) return instance.get_wrapped_instance();
  return instance;
}

// True when `v` holds a null pointer or an empty shared pointer. RTTR dereferences a pointer
// when it makes an instance of it, so this is asked first.
bool IsNull(const rttr::variant& v) {
  const rttr::type t = v.get_type();
  if (t.is_wrapper()) {
    const rttr::variant inner = v.extract_wrapped_value();
    return !inner.is_valid() || IsNull(inner);
  }
  if (t.is_pointer()) return v == rttr::variant(nullptr);
  return false;
}

bool IsSignedByte(const rttr::type& t) { return t == rttr::type::get<i8>() || t == rttr::type::get<char>(); }

// ---------------------------------------------------------------------------------------------
// The property plan of a type

// The kinds of value a property may hold that the walk writes and reads directly.
enum class ValueKind : u8 {
  Bool,
  I16,
  I32,
  I64,
  U8,
  U16,
  U32,
  U64,
  F32,
  F64,
  String,
  Enum,
  Object,  // a reflected type with properties, held by value
  Other,   // signed bytes, containers, wrappers, pointers, types without properties: the general rules
};

ValueKind KindOf(const rttr::type& t) {
  using rttr::type;
  if (t == type::get<bool>()) return ValueKind::Bool;
  if (t == type::get<i16>()) return ValueKind::I16;
  if (t == type::get<i32>()) return ValueKind::I32;
  if (t == type::get<i64>()) return ValueKind::I64;
  if (t == type::get<u8>()) return ValueKind::U8;
  if (t == type::get<u16>()) return ValueKind::U16;
  if (t == type::get<u32>()) return ValueKind::U32;
  if (t == type::get<u64>()) return ValueKind::U64;
  if (t == type::get<float>()) return ValueKind::F32;
  if (t == type::get<double>()) return ValueKind::F64;
  if (t == type::get<std::string>()) return ValueKind::String;
  if (t.is_enumeration()) return ValueKind::Enum;
  if (t.is_wrapper() || t.is_pointer() || t.is_sequential_container() || t.is_associative_container() ||
      t.is_arithmetic())
    return ValueKind::Other;
  if (!t.get_properties().empty()) return ValueKind::Object;
  return ValueKind::Other;
}

struct TypePlan;

// One serializable property of a type.
struct PlannedProperty {
  rttr::property property;                // the reflected property
  std::string_view name;                  // its registered name (the JSON key)
  rttr::type type;                        // the type it holds
  ValueKind kind = ValueKind::Other;      // how its value is written and read
  bool settable = false;                  // false for a read-only property: written, never read
  rttr::enumeration enumeration;          // its enumeration when kind is Enum
  const TypePlan* nested = nullptr;       // the plan of the type it holds when kind is Object
};

// The serializable properties of one type in registration order, with a look-up by name.
struct TypePlan {
  std::string typeName;  // the type's registered name, for notes
  std::vector<PlannedProperty> properties;
  std::unordered_map<std::string_view, u32> byName;  // only for types with many properties

  static constexpr std::size_t kLinearLookUp = 12;  // fewer properties are looked up in order

  // The index of the property named `key`, or -1.
  int Find(const char* key, std::size_t length) const {
    if (byName.empty()) {
      for (std::size_t i = 0; i < properties.size(); ++i) {
        const std::string_view n = properties[i].name;
        if (n.size() == length && std::memcmp(n.data(), key, length) == 0) return static_cast<int>(i);
      }
      return -1;
    }
    const auto it = byName.find(std::string_view(key, length));
    return it == byName.end() ? -1 : static_cast<int>(it->second);
  }
};

const TypePlan& PlanOf(const rttr::type& t);

std::unique_ptr<TypePlan> BuildPlan(const rttr::type& t) {
  auto plan = std::make_unique<TypePlan>();
  plan->typeName = ToString(t.get_name());
  for (const rttr::property& p : t.get_properties()) {
    if (IsNotSerialized(p)) continue;
    const rttr::type held = p.get_type();
    const rttr::string_view name = p.get_name();
    PlannedProperty planned{p, std::string_view(name.data(), name.size()), held, KindOf(held), !p.is_readonly(),
                            held.get_enumeration()};
    // A type held by value cannot hold itself, so this ends.
    if (planned.kind == ValueKind::Object) planned.nested = &PlanOf(held);
    plan->properties.push_back(std::move(planned));
  }
  if (plan->properties.size() > TypePlan::kLinearLookUp) {
    for (u32 i = 0; i < plan->properties.size(); ++i) plan->byName.emplace(plan->properties[i].name, i);
  }
  return plan;
}

// Plans live for the whole process (types are never unregistered); each thread keeps the ones it
// used in a map of its own, so that a walk takes no lock.
std::shared_mutex g_PlanMutex;
std::unordered_map<rttr::type::type_id, std::unique_ptr<TypePlan>> g_Plans;

const TypePlan& PlanOf(const rttr::type& t) {
  thread_local std::unordered_map<rttr::type::type_id, const TypePlan*> mine;
  const rttr::type::type_id id = t.get_id();
  const auto cached = mine.find(id);
  if (cached != mine.end()) return *cached->second;
  const TypePlan* plan = nullptr;
  {
    std::shared_lock<std::shared_mutex> lock(g_PlanMutex);
    const auto it = g_Plans.find(id);
    if (it != g_Plans.end()) plan = it->second.get();
  }
  if (plan == nullptr) {
    std::unique_ptr<TypePlan> built = BuildPlan(t);
    std::unique_lock<std::shared_mutex> lock(g_PlanMutex);
    auto& slot = g_Plans[id];
    if (!slot) slot = std::move(built);
    plan = slot.get();
  }
  mine.emplace(id, plan);
  return *plan;
}

// ---------------------------------------------------------------------------------------------
// Writing

void WriteValue(JsonWriter& w, const rttr::variant& value, std::string_view name, int depth);

void WriteFloating(JsonWriter& w, double d, std::string_view name);
void WriteObjectForm(JsonWriter& w, const rttr::instance& instance, int depth);
void WriteWithPlan(JsonWriter& w, const rttr::instance& obj, const TypePlan& plan, int depth);
void WriteEnum(JsonWriter& w, const rttr::variant& v, const rttr::type& t, std::string_view name);

// Writes one property's value: the common kinds directly, the rest by the general rules.
void WriteProperty(JsonWriter& w, const PlannedProperty& p, const rttr::variant& value, int depth) {
  if (value.get_type() != p.type) {  // held through a wrapper or converted by a getter policy
    WriteValue(w, value, p.name, depth);
    return;
  }
  switch (p.kind) {
    case ValueKind::Bool: w.Bool(value.get_value<bool>()); return;
    case ValueKind::I16: w.Int(value.get_value<i16>()); return;
    case ValueKind::I32: w.Int(value.get_value<i32>()); return;
    case ValueKind::I64: w.Int64(value.get_value<i64>()); return;
    case ValueKind::U8: w.Uint(value.get_value<u8>()); return;
    case ValueKind::U16: w.Uint(value.get_value<u16>()); return;
    case ValueKind::U32: w.Uint(value.get_value<u32>()); return;
    case ValueKind::U64: w.Uint64(value.get_value<u64>()); return;
    case ValueKind::F32: WriteFloating(w, value.get_value<float>(), p.name); return;
    case ValueKind::F64: WriteFloating(w, value.get_value<double>(), p.name); return;
    case ValueKind::String: {
      const std::string& text = value.get_value<std::string>();
      w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
      return;
    }
    case ValueKind::Enum: WriteEnum(w, value, p.type, p.name); return;
    case ValueKind::Object:
      if (depth > JsonArchive::kMaxDepth) break;  // the general rules cut it off
      WriteWithPlan(w, rttr::instance(value), *p.nested, depth);
      return;
    case ValueKind::Other: break;
  }
  WriteValue(w, value, p.name, depth);
}

// The object form of `obj`, whose type's plan is `plan`.
void WriteWithPlan(JsonWriter& w, const rttr::instance& obj, const TypePlan& plan, int depth) {
  w.StartObject();
  for (const PlannedProperty& p : plan.properties) {
    const rttr::variant value = p.property.get_value(obj);
    if (!value.is_valid()) continue;
    w.Key(p.name.data(), static_cast<rapidjson::SizeType>(p.name.size()));
    WriteProperty(w, p, value, depth + 1);
  }
  w.EndObject();
}

void WriteObjectForm(JsonWriter& w, const rttr::instance& instance, int depth) {
  const rttr::instance obj = Unwrap(instance);
  if (!obj.is_valid()) {
    w.StartObject();
    w.EndObject();
    return;
  }
  WriteWithPlan(w, obj, PlanOf(obj.get_derived_type()), depth);
}

// Writes a float or double; a non-finite one as 0 with a warning naming the member.
void WriteFloating(JsonWriter& w, double d, std::string_view name) {
  if (!std::isfinite(d)) {
    Log::App()->warn("JSON: \"{0}\" is not a finite number; written as 0", name);
    d = 0.0;
  }
  w.Base::Double(d);  // finite now: the writer's own check is not needed
}

// Numbers, booleans and strings; false when the type is none of those.
bool WriteBasic(JsonWriter& w, const rttr::variant& v, const rttr::type& t, std::string_view name) {
  using rttr::type;
  if (t == type::get<bool>()) return w.Bool(v.get_value<bool>()), true;
  if (IsSignedByte(t)) {
    const char c = t == type::get<char>() ? v.get_value<char>() : static_cast<char>(v.get_value<i8>());
    return w.String(&c, 1), true;
  }
  if (t == type::get<i16>()) return w.Int(v.get_value<i16>()), true;
  if (t == type::get<i32>()) return w.Int(v.get_value<i32>()), true;
  if (t == type::get<i64>()) return w.Int64(v.get_value<i64>()), true;
  if (t == type::get<long long>()) return w.Int64(v.get_value<long long>()), true;
  if (t == type::get<u8>()) return w.Uint(v.get_value<u8>()), true;
  if (t == type::get<u16>()) return w.Uint(v.get_value<u16>()), true;
  if (t == type::get<u32>()) return w.Uint(v.get_value<u32>()), true;
  if (t == type::get<u64>()) return w.Uint64(v.get_value<u64>()), true;
  if (t == type::get<unsigned long long>()) return w.Uint64(v.get_value<unsigned long long>()), true;
  if (t == type::get<float>()) return WriteFloating(w, v.get_value<float>(), name), true;
  if (t == type::get<double>()) return WriteFloating(w, v.get_value<double>(), name), true;
  if (t == type::get<std::string>()) {
    const std::string& s = v.get_value<std::string>();
    return w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())), true;
  }
  return false;
}

void WriteEnum(JsonWriter& w, const rttr::variant& v, const rttr::type& t, std::string_view name) {
  const rttr::string_view enumerator = t.get_enumeration().value_to_name(v);
  if (!enumerator.empty()) {
    w.String(enumerator.data(), static_cast<rapidjson::SizeType>(enumerator.size()));
    return;
  }
  bool ok = false;
  const u64 u = v.to_uint64(&ok);
  if (ok) {
    w.Uint64(u);
    return;
  }
  const i64 s = v.to_int64(&ok);
  if (ok) {
    w.Int64(s);
    return;
  }
  Log::App()->warn("JSON: enumeration value of \"{0}\" cannot be written; written as null", name);
  w.Null();
}

void WriteValue(JsonWriter& w, const rttr::variant& value, std::string_view name, int depth) {
  if (depth > JsonArchive::kMaxDepth) {
    Log::App()->error("JSON: \"{0}\" is nested too deeply to write; written as null", name);
    w.Null();
    return;
  }
  const rttr::type t = value.get_type();
  if (t.is_wrapper()) {
    const rttr::variant inner = value.extract_wrapped_value();
    if (!inner.is_valid()) {
      w.Null();
      return;
    }
    WriteValue(w, inner, name, depth);
    return;
  }
  if (WriteBasic(w, value, t, name)) return;
  if (t.is_enumeration()) {
    WriteEnum(w, value, t, name);
    return;
  }
  if (value.is_sequential_container()) {
    const rttr::variant_sequential_view view = value.create_sequential_view();
    w.StartArray();
    for (std::size_t i = 0; i < view.get_size(); ++i) WriteValue(w, view.get_value(i), name, depth + 1);
    w.EndArray();
    return;
  }
  if (value.is_associative_container()) {
    const rttr::variant_associative_view view = value.create_associative_view();
    w.StartArray();
    for (const auto& entry : view) {
      if (view.is_key_only_type()) {
        WriteValue(w, entry.first, name, depth + 1);
        continue;
      }
      w.StartObject();
      w.Key(JsonArchive::kKey);
      WriteValue(w, entry.first, name, depth + 1);
      w.Key(JsonArchive::kValue);
      WriteValue(w, entry.second, name, depth + 1);
      w.EndObject();
    }
    w.EndArray();
    return;
  }
  if (!t.get_properties().empty()) {
    if (IsNull(value)) {
      w.Null();
      return;
    }
    WriteObjectForm(w, rttr::instance(value), depth);
    return;
  }
  bool ok = false;
  const std::string text = value.to_string(&ok);
  if (!ok) {
    Log::App()->warn("JSON: \"{0}\" of type {1} cannot be written; written as null", name, ToString(t.get_name()));
    w.Null();
    return;
  }
  w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// ---------------------------------------------------------------------------------------------
// Reading

bool ReadObjectImpl(const rapidjson::Value& json, const rttr::instance& instance, int depth);
bool ReadValue(rttr::variant& value, const rapidjson::Value& json, std::string_view name, int depth);

// A number, boolean or string as the basic value it reads as, for a target of type `target`.
rttr::variant BasicValue(const rapidjson::Value& json, const rttr::type& target) {
  if (json.IsBool()) return json.GetBool();
  if (json.IsString()) {
    // A signed byte is written as the one character it holds.
    if (IsSignedByte(target) && json.GetStringLength() == 1) {
      const char c = json.GetString()[0];
      if (target == rttr::type::get<char>()) return c;
      return static_cast<i8>(c);
    }
    return std::string(json.GetString(), json.GetStringLength());
  }
  if (!json.IsNumber()) return rttr::variant();
  // A double target takes the number as written, not through a float.
  if (target == rttr::type::get<double>()) return json.GetDouble();
  if (json.IsInt()) return json.GetInt();
  if (json.IsInt64()) return json.GetInt64();
  if (json.IsUint()) return json.GetUint();
  if (json.IsUint64()) return json.GetUint64();
  const double d = json.GetDouble();
  if (std::fabs(d) <= kFloatLimit) return static_cast<float>(d);
  return d;
}

// A new value of type `t` from its reflected default constructor: one that creates the value
// itself, or for a shared pointer type one that creates the shared object. Invalid when none.
rttr::variant MakeValue(const rttr::type& t) {
  const rttr::type owner = t.is_wrapper() ? t.get_wrapped_type().get_raw_type() : t;
  for (const rttr::constructor& c : owner.get_constructors()) {
    if (c.get_parameter_infos().empty() && c.get_instantiated_type() == t) return c.invoke();
  }
  return rttr::variant();
}

// A value of type `t` read from `json` alone (a map's key or value); invalid when unreadable.
rttr::variant ReadNewValue(const rttr::type& t, const rapidjson::Value& json, std::string_view name, int depth) {
  if (json.IsNull()) return rttr::variant();
  if (!json.IsObject() && !json.IsArray()) {
    rttr::variant b = BasicValue(json, t);
    if (b.is_valid() && (b.get_type() == t || b.convert(t))) return b;
    return rttr::variant();
  }
  const bool container = t.is_sequential_container() || t.is_associative_container();
  if (!container && !t.is_wrapper() && t.get_properties().empty()) {
    NoteNotTaken("\"{0}\" expects {1}, found {2}; skipped", name, ToString(t.get_name()), JsonKindName(json));
    return rttr::variant();
  }
  rttr::variant made = MakeValue(t);
  if (!made.is_valid()) {
    NoteNotTaken("\"{0}\": {1} has no reflected default constructor; skipped", name, ToString(t.get_name()));
    return rttr::variant();
  }
  if (!ReadValue(made, json, name, depth)) return rttr::variant();
  return made;
}

bool FillSequential(rttr::variant& value, const rapidjson::Value& json, std::string_view name, int depth) {
  rttr::variant_sequential_view view = value.create_sequential_view();
  if (!view.is_valid()) return false;
  const std::size_t length = json.Size();
  if (view.is_dynamic() && !view.set_size(length)) {
    NoteNotTaken("\"{0}\" cannot be resized to {1} elements", name, length);
  }
  // A fixed-size array (a matrix's "m") keeps its size: never write past its end.
  const std::size_t places = view.get_size();
  if (length > places) {
    NoteNotTaken("\"{0}\" has {1} elements where {2} fit; the rest is ignored", name, length, places);
  }
  const std::size_t count = std::min(length, places);
  for (std::size_t i = 0; i < count; ++i) {
    const rttr::variant current = view.get_value(i);
    rttr::variant element = current.get_type().is_wrapper() ? current.extract_wrapped_value() : current;
    if (!element.is_valid()) continue;
    const rapidjson::Value& item = json[static_cast<rapidjson::SizeType>(i)];
    if (ReadValue(element, item, name, depth + 1) && !view.set_value(i, element)) {
      NoteNotTaken("\"{0}\": element {1} could not be stored", name, i);
    }
  }
  return true;
}

bool FillAssociative(rttr::variant& value, const rapidjson::Value& json, std::string_view name, int depth) {
  rttr::variant_associative_view view = value.create_associative_view();
  if (!view.is_valid()) return false;
  view.clear();
  const rttr::type keyType = view.get_key_type();
  const rttr::type valueType = view.get_value_type();
  for (rapidjson::SizeType i = 0; i < json.Size(); ++i) {
    const rapidjson::Value& item = json[i];
    if (view.is_key_only_type()) {
      rttr::variant key = ReadNewValue(keyType, item, name, depth + 1);
      if (!key.is_valid() || !view.insert(key).second) {
        NoteNotTaken("\"{0}\": element {1} ({2}) skipped", name, i, JsonKindName(item));
      }
      continue;
    }
    const rapidjson::Value* k = JsonArchive::FindMember(item, JsonArchive::kKey);
    const rapidjson::Value* v = JsonArchive::FindMember(item, JsonArchive::kValue);
    if (k == nullptr || v == nullptr) {
      NoteNotTaken("\"{0}\": element {1} is not a {{\"Key\", \"Value\"}} object; skipped", name, i);
      continue;
    }
    rttr::variant key = ReadNewValue(keyType, *k, name, depth + 1);
    rttr::variant mapped = ReadNewValue(valueType, *v, name, depth + 1);
    if (!key.is_valid() || !mapped.is_valid() || !view.insert(key, mapped).second) {
      NoteNotTaken("\"{0}\": entry {1} skipped", name, i);
    }
  }
  return true;
}

// Reads `json` into `value` (which holds the current value); true when `value` should be stored.
bool ReadValue(rttr::variant& value, const rapidjson::Value& json, std::string_view name, int depth) {
  if (depth > JsonArchive::kMaxDepth) {
    NoteNotTaken("\"{0}\" is nested too deeply; skipped", name);
    return false;
  }
  if (json.IsNull()) return false;
  const rttr::type t = value.get_type();
  if (json.IsArray()) {
    if (value.is_sequential_container()) return FillSequential(value, json, name, depth);
    if (value.is_associative_container()) return FillAssociative(value, json, name, depth);
    NoteNotTaken("\"{0}\" expects {1}, found an array; skipped", name, ToString(t.get_name()));
    return false;
  }
  if (json.IsObject()) {
    if (t.is_wrapper()) {
      if (IsNull(value)) {
        // An empty shared pointer gets a new object to read into.
        rttr::variant made = MakeValue(t);
        if (!made.is_valid()) {
          NoteNotTaken("\"{0}\" is empty and {1} cannot be created; skipped", name, ToString(t.get_name()));
          return false;
        }
        value = std::move(made);
      }
      return ReadObjectImpl(json, rttr::instance(value), depth + 1);
    }
    if (t.is_pointer() || t.get_properties().empty()) {  // raw pointers are not owned: not read into
      NoteNotTaken("\"{0}\" expects {1}, found an object; skipped", name, ToString(t.get_name()));
      return false;
    }
    return ReadObjectImpl(json, rttr::instance(value), depth + 1);
  }
  rttr::variant basic = BasicValue(json, t);
  if (!basic.is_valid() || (basic.get_type() != t && !basic.convert(t))) {
    NoteNotTaken("\"{0}\" expects {1}, found {2} that does not convert; skipped", name,
                     ToString(t.get_name()), JsonKindName(json));
    return false;
  }
  value = std::move(basic);
  return true;
}

// Fills `obj` (whose type's plan is `plan`) from the JSON object `json`.
void ReadWithPlan(const rapidjson::Value& json, const rttr::instance& obj, const TypePlan& plan, int depth);

// Reads the common kinds straight from `json` into the property. True when it handled the
// member (stored, or refused as the general rules would refuse it); false to use those rules.
bool ReadDirect(const PlannedProperty& p, const rttr::instance& obj, const rapidjson::Value& json, int depth,
                bool& stored) {
  stored = false;
  switch (p.kind) {
    case ValueKind::Bool:
      if (!json.IsBool()) return false;
      stored = p.property.set_value(obj, json.GetBool());
      return true;
    case ValueKind::I16:
      if (!json.IsInt() || json.GetInt() < -32768 || json.GetInt() > 32767) return false;
      stored = p.property.set_value(obj, static_cast<i16>(json.GetInt()));
      return true;
    case ValueKind::I32:
      if (!json.IsInt()) return false;
      stored = p.property.set_value(obj, static_cast<i32>(json.GetInt()));
      return true;
    case ValueKind::I64:
      if (!json.IsInt64()) return false;
      stored = p.property.set_value(obj, static_cast<i64>(json.GetInt64()));
      return true;
    case ValueKind::U8:
      if (!json.IsUint() || json.GetUint() > 0xFFu) return false;
      stored = p.property.set_value(obj, static_cast<u8>(json.GetUint()));
      return true;
    case ValueKind::U16:
      if (!json.IsUint() || json.GetUint() > 0xFFFFu) return false;
      stored = p.property.set_value(obj, static_cast<u16>(json.GetUint()));
      return true;
    case ValueKind::U32:
      if (!json.IsUint()) return false;
      stored = p.property.set_value(obj, static_cast<u32>(json.GetUint()));
      return true;
    case ValueKind::U64:
      if (!json.IsUint64()) return false;
      stored = p.property.set_value(obj, static_cast<u64>(json.GetUint64()));
      return true;
    case ValueKind::F32: {
      // As the basic value's conversion: integers are cast, a fraction within the float range too.
      float f = 0.0f;
      if (json.IsInt()) {
        f = static_cast<float>(json.GetInt());
      } else if (json.IsInt64()) {
        f = static_cast<float>(json.GetInt64());
      } else if (json.IsUint64()) {
        f = static_cast<float>(json.GetUint64());
      } else if (json.IsNumber() && std::fabs(json.GetDouble()) <= kFloatLimit) {
        f = static_cast<float>(json.GetDouble());
      } else {
        return false;
      }
      stored = p.property.set_value(obj, f);
      return true;
    }
    case ValueKind::F64:
      if (!json.IsNumber()) return false;
      stored = p.property.set_value(obj, json.GetDouble());
      return true;
    case ValueKind::String:
      if (!json.IsString()) return false;
      stored = p.property.set_value(obj, std::string(json.GetString(), json.GetStringLength()));
      return true;
    case ValueKind::Enum: {
      if (!json.IsString()) return false;
      const rttr::variant value =
          p.enumeration.name_to_value(rttr::string_view(json.GetString(), json.GetStringLength()));
      if (!value.is_valid()) return false;
      stored = p.property.set_value(obj, value);
      return true;
    }
    case ValueKind::Object: {
      if (!json.IsObject()) return false;
      rttr::variant value = p.property.get_value(obj);
      if (!value.is_valid() || value.get_type() != p.type) return false;
      ReadWithPlan(json, rttr::instance(value), *p.nested, depth + 1);
      stored = p.property.set_value(obj, value);
      return true;
    }
    case ValueKind::Other: break;
  }
  return false;
}

bool ReadObjectImpl(const rapidjson::Value& json, const rttr::instance& instance, int depth) {
  const rttr::instance obj = Unwrap(instance);
  if (!obj.is_valid()) return false;
  if (!json.IsObject()) {
    if (!json.IsNull()) {
      NoteNotTaken("expected an object for {0}, found {1}; nothing read", ToString(obj.get_derived_type().get_name()),
                   JsonKindName(json));
    }
    return false;
  }
  ReadWithPlan(json, obj, PlanOf(obj.get_derived_type()), depth);
  return true;
}

void ReadWithPlan(const rapidjson::Value& json, const rttr::instance& obj, const TypePlan& plan, int depth) {
  // The member of each property (the first one when a key is given twice), found in one pass.
  constexpr std::size_t kOnStack = 32;
  const rapidjson::Value* onStack[kOnStack] = {};
  std::vector<const rapidjson::Value*> onHeap;
  const rapidjson::Value** members = onStack;
  if (plan.properties.size() > kOnStack) {
    onHeap.assign(plan.properties.size(), nullptr);
    members = onHeap.data();
  }
  for (auto m = json.MemberBegin(); m != json.MemberEnd(); ++m) {
    const int index = plan.Find(m->name.GetString(), m->name.GetStringLength());
    if (index < 0) {
      NoteNotTaken("{0} has no property \"{1}\"; that key is not read", plan.typeName,
                   std::string(m->name.GetString(), m->name.GetStringLength()));
      continue;
    }
    if (members[index] == nullptr) members[index] = &m->value;
  }
  for (std::size_t i = 0; i < plan.properties.size(); ++i) {
    const rapidjson::Value* member = members[i];
    const PlannedProperty& p = plan.properties[i];
    if (member == nullptr || !p.settable || member->IsNull()) continue;
    bool stored = false;
    if (!ReadDirect(p, obj, *member, depth, stored)) {
      rttr::variant value = p.property.get_value(obj);
      if (!value.is_valid()) continue;
      if (!ReadValue(value, *member, p.name, depth)) continue;
      stored = p.property.set_value(obj, value);
    }
    if (!stored) NoteNotTaken("\"{0}\" could not be set", p.name);
  }
}

}  // namespace


// ---------------------------------------------------------------------------------------------

const char* JsonKindName(const rapidjson::Value& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "a boolean";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array";
    case rapidjson::kStringType: return "a string";
    case rapidjson::kNumberType: return "a number";
  }
  return "a value";
}

void NoteUnknownKeys(const rapidjson::Value& object, std::initializer_list<std::string_view> known,
                     std::string_view where) {
  if (!object.IsObject()) return;
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    const std::string_view key(m->name.GetString(), m->name.GetStringLength());
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    NoteNotTaken("{0} has an unknown key \"{1}\"; it is not read", where, std::string(key));
  }
}

JsonWriter::JsonWriter(rapidjson::StringBuffer& buffer) : Base(buffer) { SetIndent(' ', 4); }

bool JsonWriter::Double(double d) {
  if (!std::isfinite(d)) {
    Log::App()->warn("JSON: a number that is not finite was written as 0");
    d = 0.0;
  }
  return Base::Double(d);
}

JsonArchive::JsonArchive() = default;
JsonArchive::~JsonArchive() = default;

bool JsonArchive::SaveToFile(const std::string& path, const FileKind& kind) {
  if (!m_Writer.IsComplete()) {
    Log::App()->error("Cannot save {0}: the JSON text is incomplete", path);
    return false;
  }
  return SaveUserFile(path, std::string_view(m_Buffer.GetString(), m_Buffer.GetSize()), kind);
}

bool JsonArchive::SaveToFile(const std::string& path) { return SaveToFile(path, FileKinds::Json); }

bool JsonArchive::LoadFromFile(const std::string& path) {
  const FileReadResult file = ReadFileToString(path, FileKinds::Json.maxBytes);
  if (!file.success) {
    if (!file.missing) Log::App()->warn("Cannot read {0}: {1}", path, file.problem);
    return false;
  }
  return LoadFromString(file.text, path);
}

bool JsonArchive::LoadFromString(std::string_view text, std::string_view name) {
  // A UTF-8 byte-order mark, which some editors write, is not part of the JSON text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  rapidjson::Document parsed;
  parsed.Parse<kParseFlags>(text.data(), text.size());
  if (parsed.HasParseError()) {
    Log::App()->warn("Cannot parse {0}: {1} (offset {2})", name, rapidjson::GetParseError_En(parsed.GetParseError()),
                     parsed.GetErrorOffset());
    return false;
  }
  m_Document.Swap(parsed);
  m_Loaded = true;
  return true;
}

void JsonArchive::WriteInt(std::string_view key, i32 value) {
  m_Writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
  m_Writer.Int(value);
}

void JsonArchive::WriteUint(std::string_view key, u32 value) {
  m_Writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
  m_Writer.Uint(value);
}

void JsonArchive::WriteUint64(std::string_view key, u64 value) {
  m_Writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
  m_Writer.Uint64(value);
}

void JsonArchive::WriteObject(rttr::instance instance) {
  if (!Unwrap(instance).is_valid()) Log::App()->warn("JSON: writing an empty object for an invalid instance");
  WriteObjectForm(m_Writer, instance, 0);
}

void JsonArchive::WriteInstance(rttr::instance instance) {
  const rttr::instance obj = Unwrap(instance);
  if (!obj.is_valid()) {
    Log::App()->warn("JSON: cannot write an invalid instance");
    return;
  }
  const rttr::string_view name = obj.get_derived_type().get_raw_type().get_name();
  m_Writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
  WriteObjectForm(m_Writer, obj, 0);
}

bool JsonArchive::ReadObject(const rapidjson::Value& object, rttr::instance instance) {
  return ReadObjectImpl(object, instance, 0);
}

bool JsonArchive::ReadInstance(const rapidjson::Value& object, rttr::instance instance) {
  const rttr::instance obj = Unwrap(instance);
  if (!obj.is_valid()) return false;
  const rttr::string_view name = obj.get_derived_type().get_raw_type().get_name();
  const rapidjson::Value* member = FindMember(object, std::string_view(name.data(), name.size()));
  if (member == nullptr) return false;
  return ReadObjectImpl(*member, obj, 0);
}

const rapidjson::Value* JsonArchive::FindMember(const rapidjson::Value& object, std::string_view key) {
  if (!object.IsObject()) return nullptr;
  const rapidjson::Value name(rapidjson::StringRef(key.data(), key.size()));
  const auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string JsonArchive::GetString() const { return std::string(m_Buffer.GetString(), m_Buffer.GetSize()); }

}  // namespace Core
