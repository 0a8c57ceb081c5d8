// The physics world stand-in: "Collision.ini" read and written in its final form.
#include "physics/PhysicsWorld.h"

#include <string>

#include <rttr/type>

#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/UserFile.h"

namespace {

// Reads the number `key` of `object` into `out` when it is there; notes any other kind.
void ReadFloat(const rapidjson::Value& object, const char* key, f32& out) {
  const rapidjson::Value* v = Core::JsonArchive::FindMember(object, key);
  if (v == nullptr) return;
  if (!v->IsNumber()) {
    Core::NoteNotTaken("\"Gravity\" \"{0}\" is {1}, not a number; it is not read", key, Core::JsonKindName(*v));
    return;
  }
  out = v->GetFloat();
}

// A JSON number that is a layer (0 to 255); false (noted) otherwise.
bool ReadLayer(const rapidjson::Value& v, const char* what, u8& out) {
  if (!v.IsUint() || v.GetUint() > 0xFFu) {
    Core::NoteNotTaken("{0} is not a layer from 0 to 255; it is not read", what);
    return false;
  }
  out = static_cast<u8>(v.GetUint());
  return true;
}

// Reads the "Matrix" array of "CollisionMatrix" into `matrix`.
void ReadMatrix(const rapidjson::Value& pairs, Physics::CollisionMatrix& matrix) {
  for (rapidjson::SizeType i = 0; i < pairs.Size(); ++i) {
    const rapidjson::Value& entry = pairs[i];
    const std::string where = "element " + std::to_string(i) + " of \"Matrix\"";
    if (!entry.IsObject()) {
      Core::NoteNotTaken("{0} is {1}, not an object; it is not read", where, Core::JsonKindName(entry));
      continue;
    }
    Core::NoteUnknownKeys(entry, {"Key", "Value"}, where);
    const rapidjson::Value* k = Core::JsonArchive::FindMember(entry, "Key");
    u8 key = 0;
    if (k == nullptr || !ReadLayer(*k, ("the \"Key\" of " + where).c_str(), key)) {
      if (k == nullptr) Core::NoteNotTaken("{0} has no \"Key\"; it is not read", where);
      continue;
    }
    std::set<u8>& set = matrix.Matrix[key];
    const rapidjson::Value* values = Core::JsonArchive::FindMember(entry, "Value");
    if (values == nullptr) continue;
    if (!values->IsArray()) {
      Core::NoteNotTaken("the \"Value\" of {0} is {1}, not an array; it is not read", where,
                         Core::JsonKindName(*values));
      continue;
    }
    for (rapidjson::SizeType n = 0; n < values->Size(); ++n) {
      u8 layer = 0;
      const std::string what = "element " + std::to_string(n) + " of the \"Value\" of " + where;
      if (ReadLayer((*values)[n], what.c_str(), layer)) set.insert(layer);
    }
  }
}

}  // namespace

PhysicsWorld::PhysicsWorld() {
  Core::ReadUserFile(kCollisionSettingsFile, Core::FileKinds::Settings, [&](const rapidjson::Value& root) {
    Core::NoteUnknownKeys(root, {"Gravity", "CollisionMatrix"}, "the root object");
    if (const rapidjson::Value* gravity = Core::JsonArchive::FindMember(root, "Gravity")) {
      if (gravity->IsObject()) {
        Core::NoteUnknownKeys(*gravity, {"x", "y", "z"}, "\"Gravity\"");
        ReadFloat(*gravity, "x", settings.Gravity.x);
        ReadFloat(*gravity, "y", settings.Gravity.y);
        ReadFloat(*gravity, "z", settings.Gravity.z);
      } else {
        Core::NoteNotTaken("\"Gravity\" is {0}, not an object; it is not read", Core::JsonKindName(*gravity));
      }
    }
    const rapidjson::Value* collision = Core::JsonArchive::FindMember(root, "CollisionMatrix");
    if (collision == nullptr) return;
    if (!collision->IsObject()) {
      Core::NoteNotTaken("\"CollisionMatrix\" is {0}, not an object; it is not read", Core::JsonKindName(*collision));
      return;
    }
    Core::NoteUnknownKeys(*collision, {"Matrix"}, "\"CollisionMatrix\"");
    const rapidjson::Value* pairs = Core::JsonArchive::FindMember(*collision, "Matrix");
    if (pairs == nullptr) return;
    if (!pairs->IsArray()) {
      Core::NoteNotTaken("\"Matrix\" is {0}, not an array; it is not read", Core::JsonKindName(*pairs));
      return;
    }
    ReadMatrix(*pairs, matrix);
  });
  dynamicsGravity = settings.Gravity;
}

PhysicsWorld::~PhysicsWorld() {
  Clear();
  SaveSettings();
}

void PhysicsWorld::SaveSettings() const {
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  writer.StartObject();
  writer.Key("Gravity");
  archive.WriteObject(settings.Gravity);
  writer.Key("CollisionMatrix");
  writer.StartObject();
  writer.Key("Matrix");
  writer.StartArray();
  for (const auto& [key, layers] : matrix.Matrix) {
    writer.StartObject();
    writer.Key("Key");
    writer.Uint(key);
    writer.Key("Value");
    writer.StartArray();
    for (u8 layer : layers) writer.Uint(layer);
    writer.EndArray();
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
  // The settings files' save: a "Collision.ini" that was not read whole is kept as a backup first.
  archive.SaveToFile(kCollisionSettingsFile, Core::FileKinds::Settings);
}
