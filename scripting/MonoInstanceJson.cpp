// The "monoinstance" JSON object of a MonoInstance: the class name and the kept field values.
//
// Values are written by the alternative they hold (a class value as an id, [x, y, z], [x, y] or
// [r, g, b, a]), which is what the field's C# class gives after the live values are read, and
// keeps the values of a class that is missing from the assembly. Reading takes class values by
// the field's class when the script class is loaded, else by the shape of the JSON value, and
// takes the array flag from the field when it is known.
#include <mono/metadata/class.h>
#include <rapidjson/document.h>

#include "core/JsonArchive.h"
#include "core/Log.h"
#include "scripting/MonoInstance.h"
#include "scripting/MonoWrapper.h"

namespace Quor::MonoWrapper {

namespace {

using rapidjson::Value;

void WriteFloats(Core::JsonWriter& w, std::initializer_list<f32> components) {
  w.StartArray();
  for (f32 c : components) w.Double(static_cast<double>(c));
  w.EndArray();
}

// One element of "values" for a kept value of code `code`; nothing when the value does not hold
// the code's alternative.
void WriteValue(Core::JsonWriter& w, ScriptVar::TYPE code, const ScriptValue& value) {
  switch (code) {
    case ScriptVar::BOOL:
      if (const bool* b = std::get_if<bool>(&value)) w.Bool(*b);
      return;
    case ScriptVar::CHAR:
      if (const char* c = std::get_if<char>(&value)) w.String(c, 1);
      return;
    case ScriptVar::UINT:
      if (const u32* u = std::get_if<u32>(&value)) w.Uint(*u);
      return;
    case ScriptVar::INT:
      if (const i32* i = std::get_if<i32>(&value)) w.Int(*i);
      return;
    case ScriptVar::ULONG:
      if (const u64* u = std::get_if<u64>(&value)) w.Uint64(*u);
      return;
    case ScriptVar::FLOAT:
      if (const f32* f = std::get_if<f32>(&value)) w.Double(static_cast<double>(*f));
      return;
    case ScriptVar::DOUBLE:
      if (const f64* d = std::get_if<f64>(&value)) w.Double(*d);
      return;
    case ScriptVar::STRING:
      if (const std::string* s = std::get_if<std::string>(&value)) w.String(s->c_str());
      return;
    case ScriptVar::CLASS:
      if (const u64* id = std::get_if<u64>(&value)) {
        w.Uint64(*id);
      } else if (const auto* v3 = std::get_if<Core::Math::Vec3>(&value)) {
        WriteFloats(w, {v3->x, v3->y, v3->z});
      } else if (const auto* v2 = std::get_if<Core::Math::Vec2>(&value)) {
        WriteFloats(w, {v2->x, v2->y});
      } else if (const auto* c = std::get_if<Color4>(&value)) {
        WriteFloats(w, {c->r, c->g, c->b, c->a});
      }
      return;
    case ScriptVar::UNSUPPORTED:
      return;
  }
}

// How a class value is read: by the field's class when known, else by the JSON shape.
enum class Shape { Unknown, Id, Vec3, Vec2, Color, Other };

Shape ShapeOfTypeName(std::string name) {
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) name.resize(name.size() - 2);
  static const char* const kIdClasses[] = {
      "Quor.GameObj", "Quor.Transform",   "Quor.Rigidbody",   "Quor.MeshRenderer", "Quor.Camera", "Quor.Line",
      "Quor.Light",   "Quor.SpringJoint", "Quor.AudioSource", "Quor.Animator",     "Quor.UIElement", "Quor.UIText"};
  for (const char* id : kIdClasses) {
    if (name == id) return Shape::Id;
  }
  if (name == "Quor.Vector3") return Shape::Vec3;
  if (name == "Quor.Vector2") return Shape::Vec2;
  if (name == "Quor.Color") return Shape::Color;
  return Shape::Other;
}

// Up to `count` numbers of a JSON array into `out`; false when an element is not a number.
bool ReadNumbers(const Value& array, float* out, std::size_t count) {
  std::size_t i = 0;
  for (const Value& n : array.GetArray()) {
    if (!n.IsNumber()) return false;
    if (i < count) out[i] = static_cast<float>(n.GetDouble());
    ++i;
  }
  return true;
}

// One value of a class field of shape `shape` (Unknown: judged by the JSON value itself).
bool ReadClassValue(const Value& v, Shape shape, ScriptValue& out) {
  if (shape == Shape::Unknown) {
    if (v.IsUint64()) {
      shape = Shape::Id;
    } else if (v.IsArray() && v.Size() == 3) {
      shape = Shape::Vec3;
    } else if (v.IsArray() && v.Size() == 2) {
      shape = Shape::Vec2;
    } else if (v.IsArray() && v.Size() == 4) {
      shape = Shape::Color;
    } else {
      return false;
    }
  }
  switch (shape) {
    case Shape::Id:
      if (!v.IsUint64()) return false;
      out = v.GetUint64();
      return true;
    case Shape::Vec3: {
      float f[3] = {0.0f, 0.0f, 0.0f};
      if (!v.IsArray() || !ReadNumbers(v, f, 3)) return false;
      out = Core::Math::Vec3(f[0], f[1], f[2]);
      return true;
    }
    case Shape::Vec2: {
      float f[2] = {0.0f, 0.0f};
      if (!v.IsArray() || !ReadNumbers(v, f, 2)) return false;
      out = Core::Math::Vec2(f[0], f[1]);
      return true;
    }
    case Shape::Color: {
      float f[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      if (!v.IsArray() || !ReadNumbers(v, f, 4)) return false;
      out = Color4(f[0], f[1], f[2], f[3]);
      return true;
    }
    case Shape::Unknown:
    case Shape::Other:
      return false;
  }
  return false;
}

// One element of "values" for code `code`; false when it is not of the code's kind.
bool ReadValue(const Value& v, ScriptVar::TYPE code, Shape shape, ScriptValue& out) {
  switch (code) {
    case ScriptVar::BOOL:
      if (!v.IsBool()) return false;
      out = v.GetBool();
      return true;
    case ScriptVar::CHAR:
      if (!v.IsString() || v.GetStringLength() == 0) return false;
      out = v.GetString()[0];
      return true;
    case ScriptVar::UINT:
      if (!v.IsUint()) return false;
      out = static_cast<u32>(v.GetUint());
      return true;
    case ScriptVar::INT:
      if (!v.IsInt()) return false;
      out = static_cast<i32>(v.GetInt());
      return true;
    case ScriptVar::ULONG:
      if (!v.IsUint64()) return false;
      out = static_cast<u64>(v.GetUint64());
      return true;
    case ScriptVar::FLOAT:
      if (!v.IsNumber()) return false;
      out = static_cast<f32>(v.GetDouble());
      return true;
    case ScriptVar::DOUBLE:
      if (!v.IsNumber()) return false;
      out = v.GetDouble();
      return true;
    case ScriptVar::STRING:
      if (!v.IsString()) return false;
      out = std::string(v.GetString(), v.GetStringLength());
      return true;
    case ScriptVar::CLASS:
      return ReadClassValue(v, shape, out);
    case ScriptVar::UNSUPPORTED:
      return false;
  }
  return false;
}

void Warn(const std::string& className, const std::string& field, const char* what) {
  Core::Log::App()->warn("Saved value of script field \"{0}.{1}\" skipped: {2}", className, field, what);
}

}  // namespace

void MonoInstance::WriteJson(Core::JsonArchive& archive) {
  ReadFieldValues();
  Core::JsonWriter& w = archive.GetWriter();
  w.Key("monoinstance");
  w.StartObject();
  w.Key("classname");
  w.String(className.c_str());
  w.Key("savedVariables");
  w.StartArray();
  for (const auto& [name, var] : fields) {
    w.StartObject();
    w.Key("varname");
    w.String(name.c_str());
    w.Key("type");
    w.Int(static_cast<int>(var.Type));
    w.Key("values");
    w.StartArray();
    for (const ScriptValue& value : var.values) WriteValue(w, var.Type, value);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

void MonoInstance::ReadJson(const rapidjson::Value& object) {
  ScriptFieldTable table;
  className.clear();
  const Value* mono = Core::JsonArchive::FindMember(object, "monoinstance");
  if (mono != nullptr && !mono->IsObject()) {
    Core::Log::App()->warn("Script record: \"monoinstance\" is not an object; it is read as empty");
    mono = nullptr;
  }
  if (mono != nullptr) {
    if (const Value* name = Core::JsonArchive::FindMember(*mono, "classname")) {
      if (name->IsString()) {
        className.assign(name->GetString(), name->GetStringLength());
      } else if (!name->IsNull()) {
        Core::Log::App()->warn("Script record: \"classname\" is not a string; it is read as empty");
      }
    }
  }
  MonoClass* klass = nullptr;
  if (scriptImage != nullptr && !className.empty()) {
    klass = mono_class_from_name(scriptImage, kNamespace, className.c_str());
  }
  const Value* saved = mono != nullptr ? Core::JsonArchive::FindMember(*mono, "savedVariables") : nullptr;
  if (saved != nullptr && !saved->IsArray()) {
    if (!saved->IsNull()) Core::Log::App()->warn("Script record: \"savedVariables\" of \"{0}\" is not an array", className);
    saved = nullptr;
  }
  if (saved != nullptr) {
    for (const Value& entry : saved->GetArray()) {
      const Value* varname = Core::JsonArchive::FindMember(entry, "varname");
      if (!entry.IsObject() || varname == nullptr || !varname->IsString()) {
        Core::Log::App()->warn("Script record: a saved variable of \"{0}\" has no name; it is skipped", className);
        continue;
      }
      const std::string name(varname->GetString(), varname->GetStringLength());
      ScriptVar var;
      const Value* type = Core::JsonArchive::FindMember(entry, "type");
      if (type != nullptr && type->IsInt() && type->GetInt() >= 0 && type->GetInt() <= ScriptVar::UNSUPPORTED) {
        var.Type = static_cast<ScriptVar::TYPE>(type->GetInt());
      } else {
        var.Type = ScriptVar::UNSUPPORTED;
        Warn(className, name, "its type is not a number from 0 to 9; it reads as unsupported (9)");
      }
      // The field as the loaded class has it: its class (for class values) and its array shape.
      MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name.c_str()) : nullptr;
      Shape shape = Shape::Unknown;
      int fieldKind = -1;
      if (field != nullptr) {
        MonoType* fieldType = mono_field_get_type(field);
        fieldKind = mono_type_get_type(fieldType);
        char* typeName = mono_type_get_name(fieldType);
        if (typeName != nullptr) {
          shape = ShapeOfTypeName(typeName);
          mono_free(typeName);
        }
      }
      const Value* values = Core::JsonArchive::FindMember(entry, "values");
      if (values != nullptr && !values->IsArray()) {
        if (!values->IsNull()) Warn(className, name, "\"values\" is not an array");
        values = nullptr;
      }
      if (values != nullptr) {
        for (const Value& v : values->GetArray()) {
          if (var.Type == ScriptVar::UNSUPPORTED) break;
          ScriptValue value;
          if (ReadValue(v, var.Type, shape, value)) {
            var.values.push_back(std::move(value));
          } else {
            Warn(className, name, "a value does not match its type");
          }
        }
      }
      const std::size_t count = values != nullptr ? values->Size() : 0;
      var.isArray = fieldKind >= 0 ? fieldKind == MONO_TYPE_SZARRAY : count > 1;
      table.insert_or_assign(name, std::move(var));
    }
  }
  fields = std::move(table);
}

}  // namespace Quor::MonoWrapper
