// The JSON archive: file writes through a temporary file, parses that leave the document alone
// on failure, and the RTTR walk in both directions (see JsonArchive.h for the rules).
#include "core/JsonArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>
#include <rttr/type>

#include "core/Log.h"
#include "core/Reflection.h"

namespace Core {
namespace {

// Iterative parsing keeps a deeply nested (or hostile) file off the call stack; full precision
// makes every written double read back to the same double.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;

// Largest magnitude a number with a fraction may have to be read as a float.
constexpr double kFloatLimit = 3.4028234e38;

std::string ToString(rttr::string_view s) { return std::string(s.data(), s.size()); }

const char* KindName(const rapidjson::Value& v) {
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
// Writing

void WriteValue(JsonWriter& w, const rttr::variant& value, std::string_view name, int depth);

void WriteObjectForm(JsonWriter& w, const rttr::instance& instance, int depth) {
  const rttr::instance obj = Unwrap(instance);
  w.StartObject();
  if (!obj.is_valid()) {
    w.EndObject();
    return;
  }
  for (const rttr::property& p : obj.get_derived_type().get_properties()) {
    if (IsNotSerialized(p)) continue;
    const rttr::variant value = p.get_value(obj);
    if (!value.is_valid()) continue;
    const rttr::string_view name = p.get_name();
    w.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
    WriteValue(w, value, std::string_view(name.data(), name.size()), depth + 1);
  }
  w.EndObject();
}

// Writes a float or double; a non-finite one as 0 with a warning naming the member.
void WriteFloating(JsonWriter& w, double d, std::string_view name) {
  if (!std::isfinite(d)) {
    Log::App()->warn("JSON: \"{0}\" is not a finite number; written as 0", name);
    d = 0.0;
  }
  w.Double(d);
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
    Log::App()->warn("JSON: \"{0}\" expects {1}, found {2}; skipped", name, ToString(t.get_name()), KindName(json));
    return rttr::variant();
  }
  rttr::variant made = MakeValue(t);
  if (!made.is_valid()) {
    Log::App()->warn("JSON: \"{0}\": {1} has no reflected default constructor; skipped", name, ToString(t.get_name()));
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
    Log::App()->warn("JSON: \"{0}\" cannot be resized to {1} elements", name, length);
  }
  // A fixed-size array (a matrix's "m") keeps its size: never write past its end.
  const std::size_t places = view.get_size();
  if (length > places) {
    Log::App()->warn("JSON: \"{0}\" has {1} elements where {2} fit; the rest is ignored", name, length, places);
  }
  const std::size_t count = std::min(length, places);
  for (std::size_t i = 0; i < count; ++i) {
    const rttr::variant current = view.get_value(i);
    rttr::variant element = current.get_type().is_wrapper() ? current.extract_wrapped_value() : current;
    if (!element.is_valid()) continue;
    const rapidjson::Value& item = json[static_cast<rapidjson::SizeType>(i)];
    if (ReadValue(element, item, name, depth + 1) && !view.set_value(i, element)) {
      Log::App()->warn("JSON: \"{0}\": element {1} could not be stored", name, i);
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
        Log::App()->warn("JSON: \"{0}\": element {1} ({2}) skipped", name, i, KindName(item));
      }
      continue;
    }
    const rapidjson::Value* k = JsonArchive::FindMember(item, JsonArchive::kKey);
    const rapidjson::Value* v = JsonArchive::FindMember(item, JsonArchive::kValue);
    if (k == nullptr || v == nullptr) {
      Log::App()->warn("JSON: \"{0}\": element {1} is not a {{\"Key\", \"Value\"}} object; skipped", name, i);
      continue;
    }
    rttr::variant key = ReadNewValue(keyType, *k, name, depth + 1);
    rttr::variant mapped = ReadNewValue(valueType, *v, name, depth + 1);
    if (!key.is_valid() || !mapped.is_valid() || !view.insert(key, mapped).second) {
      Log::App()->warn("JSON: \"{0}\": entry {1} skipped", name, i);
    }
  }
  return true;
}

// Reads `json` into `value` (which holds the current value); true when `value` should be stored.
bool ReadValue(rttr::variant& value, const rapidjson::Value& json, std::string_view name, int depth) {
  if (depth > JsonArchive::kMaxDepth) {
    Log::App()->warn("JSON: \"{0}\" is nested too deeply; skipped", name);
    return false;
  }
  if (json.IsNull()) return false;
  const rttr::type t = value.get_type();
  if (json.IsArray()) {
    if (value.is_sequential_container()) return FillSequential(value, json, name, depth);
    if (value.is_associative_container()) return FillAssociative(value, json, name, depth);
    Log::App()->warn("JSON: \"{0}\" expects {1}, found an array; skipped", name, ToString(t.get_name()));
    return false;
  }
  if (json.IsObject()) {
    if (t.is_wrapper()) {
      if (IsNull(value)) {
        // An empty shared pointer gets a new object to read into.
        rttr::variant made = MakeValue(t);
        if (!made.is_valid()) {
          Log::App()->warn("JSON: \"{0}\" is empty and {1} cannot be created; skipped", name, ToString(t.get_name()));
          return false;
        }
        value = std::move(made);
      }
      return ReadObjectImpl(json, rttr::instance(value), depth + 1);
    }
    if (t.is_pointer() || t.get_properties().empty()) {  // raw pointers are not owned: not read into
      Log::App()->warn("JSON: \"{0}\" expects {1}, found an object; skipped", name, ToString(t.get_name()));
      return false;
    }
    return ReadObjectImpl(json, rttr::instance(value), depth + 1);
  }
  rttr::variant basic = BasicValue(json, t);
  if (!basic.is_valid() || (basic.get_type() != t && !basic.convert(t))) {
    Log::App()->warn("JSON: \"{0}\" expects {1}, found {2} that does not convert; skipped", name,
                     ToString(t.get_name()), KindName(json));
    return false;
  }
  value = std::move(basic);
  return true;
}

bool ReadObjectImpl(const rapidjson::Value& json, const rttr::instance& instance, int depth) {
  const rttr::instance obj = Unwrap(instance);
  if (!obj.is_valid()) return false;
  if (!json.IsObject()) {
    if (!json.IsNull()) {
      Log::App()->warn("JSON: expected an object for {0}, found {1}; nothing read",
                       ToString(obj.get_derived_type().get_name()), KindName(json));
    }
    return false;
  }
  for (const rttr::property& p : obj.get_derived_type().get_properties()) {
    if (IsNotSerialized(p) || p.is_readonly()) continue;
    const rttr::string_view name = p.get_name();
    const rapidjson::Value* member = JsonArchive::FindMember(json, std::string_view(name.data(), name.size()));
    if (member == nullptr) continue;
    rttr::variant value = p.get_value(obj);
    if (!value.is_valid()) continue;
    const std::string_view key(name.data(), name.size());
    if (ReadValue(value, *member, key, depth) && !p.set_value(obj, value)) {
      Log::App()->warn("JSON: \"{0}\" could not be set", key);
    }
  }
  return true;
}

std::atomic<u64>& TempCounter() {
  static std::atomic<u64> counter{0};
  return counter;
}

// Writes all of `text` to the new file `path` and flushes it to disk.
bool WriteAndSync(const std::string& path, const char* text, std::size_t size, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return false;
  }
  bool ok = true;
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      ok = false;
      break;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) {
    error = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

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

bool JsonArchive::SaveToFile(const std::string& path) {
  if (!m_Writer.IsComplete()) {
    Log::App()->error("Cannot save {0}: the JSON text is incomplete", path);
    return false;
  }
  const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(TempCounter()++);
  int error = 0;
  if (!WriteAndSync(temp, m_Buffer.GetString(), m_Buffer.GetSize(), error)) {
    ::unlink(temp.c_str());
    Log::App()->error("Cannot save {0}: {1}", path, std::strerror(error));
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    Log::App()->error("Cannot save {0}: {1}", path, std::strerror(error));
    return false;
  }
  return true;
}

namespace {

// Takes `parsed` into `document` when it parsed; otherwise warns and leaves `document` alone.
bool TakeParsed(rapidjson::Document& parsed, rapidjson::Document& document, std::string_view name) {
  if (parsed.HasParseError()) {
    Log::App()->warn("Cannot parse {0}: {1} (offset {2})", name, rapidjson::GetParseError_En(parsed.GetParseError()),
                     parsed.GetErrorOffset());
    return false;
  }
  document.Swap(parsed);
  return true;
}

}  // namespace

bool JsonArchive::LoadFromFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[64 * 1024];
  rapidjson::FileReadStream stream(file, buffer, sizeof(buffer));
  rapidjson::Document parsed;
  parsed.ParseStream<kParseFlags>(stream);
  std::fclose(file);
  if (!TakeParsed(parsed, m_Document, path)) return false;
  m_Loaded = true;
  return true;
}

bool JsonArchive::LoadFromString(std::string_view text, std::string_view name) {
  rapidjson::Document parsed;
  parsed.Parse<kParseFlags>(text.data(), text.size());
  if (!TakeParsed(parsed, m_Document, name)) return false;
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
