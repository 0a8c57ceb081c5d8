// The physics world stand-in: "Collision.ini" read and written in its final form.
#include "physics/PhysicsWorld.h"

#include <filesystem>

#include <rttr/type>

#include "core/JsonArchive.h"
#include "core/Log.h"

namespace {

// Reads one number of `object` into `out` when it is a number.
void ReadFloat(const rapidjson::Value& object, const char* key, f32& out) {
  const rapidjson::Value* v = Core::JsonArchive::FindMember(object, key);
  if (v != nullptr && v->IsNumber()) out = v->GetFloat();
}

// A JSON number that is an unsigned integer, as an 8-bit layer (its low 8 bits); false otherwise.
bool ReadLayer(const rapidjson::Value& v, u8& out) {
  if (!v.IsUint64()) return false;
  out = static_cast<u8>(v.GetUint64() & 0xFFu);
  return true;
}

}  // namespace

PhysicsWorld::PhysicsWorld() {
  std::error_code error;
  if (!std::filesystem::exists(kCollisionSettingsFile, error)) return;
  Core::JsonArchive archive;
  if (!archive.LoadFromFile(kCollisionSettingsFile)) return;
  const rapidjson::Value& root = archive.GetDocument();
  if (!root.IsObject()) {
    Core::Log::App()->warn("\"{0}\" is not a JSON object; the collision settings keep their defaults",
                           kCollisionSettingsFile);
    return;
  }
  if (const rapidjson::Value* gravity = Core::JsonArchive::FindMember(root, "Gravity");
      gravity != nullptr && gravity->IsObject()) {
    ReadFloat(*gravity, "x", settings.Gravity.x);
    ReadFloat(*gravity, "y", settings.Gravity.y);
    ReadFloat(*gravity, "z", settings.Gravity.z);
  }
  const rapidjson::Value* collision = Core::JsonArchive::FindMember(root, "CollisionMatrix");
  const rapidjson::Value* pairs = collision != nullptr ? Core::JsonArchive::FindMember(*collision, "Matrix") : nullptr;
  if (pairs == nullptr || !pairs->IsArray()) return;
  for (const rapidjson::Value& entry : pairs->GetArray()) {
    if (!entry.IsObject()) continue;
    u8 key = 0;
    if (const rapidjson::Value* k = Core::JsonArchive::FindMember(entry, "Key"); k != nullptr) ReadLayer(*k, key);
    std::set<u8>& set = matrix.Matrix[key];
    const rapidjson::Value* values = Core::JsonArchive::FindMember(entry, "Value");
    if (values == nullptr || !values->IsArray()) continue;
    for (const rapidjson::Value& v : values->GetArray()) {
      u8 layer = 0;
      if (ReadLayer(v, layer)) set.insert(layer);
    }
  }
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
  archive.SaveToFile(kCollisionSettingsFile);
}
