// The scene resources' test project (see SceneProject.h).
#include "tests/scene/support/SceneProject.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/JsonArchive.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "engine/ResourceTypeTable.h"
#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/Subscene.h"

namespace SceneTest {

// Gives each test a folder of asset files, a resource manager and a scene manager on top of the
// world from SceneWorld, and turns entities into file text and back. A test writes and registers
// files with AddFile, loads them through `scenes`, and reaches the objects through SceneOf,
// SubsceneOf and PrefabOf. The order here matters: the world and the resource manager must exist
// before the scene manager, whose context points to both.
void SceneProject::SetUp() {
  SceneWorld::SetUp();
  Zolt::RegisterEcsReflection();  // the records' entity names
  RegisterResourceReflection();
  folder = std::make_unique<TestSupport::AssetsFolder>();
  resources = std::make_unique<ResourceManager>();
  RegisterResourceTypes(*resources);
  ResourceManager::SetActive(resources.get());
  scenes = std::make_unique<SceneManager>(
      SceneContext{world, resources.get(), &editorShown, &editorEnabled, &timeScale});
}

// Takes things down in reverse of their dependence. The scene manager goes first because it was
// given pointers to the world and the resources, and the active pointer is cleared before the
// manager it names is destroyed.
void SceneProject::TearDown() {
  scenes.reset();
  ResourceManager::SetActive(nullptr);
  resources.reset();
  SceneWorld::TearDown();
  folder.reset();
}

u64 SceneProject::AddFile(const std::string& path, const std::string& text, u64 guid) {
  folder->Write(path, text);
  // The .meta file carries the GUID and must be on disk before CreateResource runs, or the file
  // would not be registered under the number the test chose.
  folder->Write(path + ".meta", TestSupport::MetaText(guid, 3));
  const u64 registered = resources->CreateResource(path);
  EXPECT_EQ(registered, guid) << path;
  return registered;
}

// For example, {5, 6} with 6 active gives {"Subscenes": [{"Disabled": false, "GUID": 5},
// {"Disabled": false, "GUID": 6}], "ActiveSubscene": 6}. An empty list gives an empty array.
std::string SceneProject::SceneText(const std::vector<u64>& subscenes, u64 active) {
  std::string text = "{\"Subscenes\": [";
  for (std::size_t i = 0; i < subscenes.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::string("{\"Disabled\": false, \"GUID\": ") +
            std::to_string(subscenes[i]) + "}";
  }
  return text + "], \"ActiveSubscene\": " + std::to_string(active) + "}";
}

namespace {

std::string RecordsText(Zolt::World* world, const std::vector<u64>& ids, const char* key) {
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  writer.StartObject();
  writer.Key(key);
  writer.StartArray();
  for (const u64 id : ids) {
    // WriteEntity adds only the members of a record, so the object around them is opened and
    // closed here. A failed write fails the test, but the loop goes on.
    writer.StartObject();
    EXPECT_TRUE(world->WriteEntity(id, archive)) << id;
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  return archive.GetString();
}

// One record as the writer makes it, from a live entity.
std::string RecordText(Zolt::World* world, u64 id) {
  Core::JsonArchive archive;
  archive.GetWriter().StartObject();
  world->WriteEntity(id, archive);
  archive.GetWriter().EndObject();
  return archive.GetString();
}

// `value` written without white space.
std::string Compact(const rapidjson::Value& value) {
  // Members keep their order, so two records compare equal only if their keys come in the same
  // order as well.
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return buffer.GetString();
}

}  // namespace

std::string SceneProject::SubsceneText(const std::vector<u64>& ids) {
  return RecordsText(world, ids, "Entities");
}

std::string SceneProject::PrefabText(const std::vector<u64>& ids) {
  return RecordsText(world, ids, "Prefab");
}

void SceneProject::ClearWorld() { world->entityManager.Clear(); }

std::shared_ptr<Scene> SceneProject::SceneOf(u64 guid) {
  // The cast gives null for a resource of another type. Callers use the result without checking,
  // so the GUID must belong to a registered scene; the two functions below work the same way.
  return std::dynamic_pointer_cast<Scene>(resources->FindResource(guid));
}
std::shared_ptr<Subscene> SceneProject::SubsceneOf(u64 guid) {
  return std::dynamic_pointer_cast<Subscene>(resources->FindResource(guid));
}
std::shared_ptr<Prefab> SceneProject::PrefabOf(u64 guid) {
  return std::dynamic_pointer_cast<Prefab>(resources->FindResource(guid));
}

std::shared_ptr<rapidjson::Document> SceneProject::ReadJson(const std::string& path) {
  auto document = std::make_shared<rapidjson::Document>();
  const std::string text = folder->Read(path);
  document->Parse(text.c_str(), text.size());
  // Text that does not parse becomes a null value, so callers need only ask IsObject.
  if (document->HasParseError()) document->SetNull();
  return document;
}

std::vector<u64> SceneProject::RecordIds(const std::string& path, const char* key) {
  std::vector<u64> ids;
  const auto document = ReadJson(path);
  // The order of these checks matters: HasMember needs an object, and looking up a key needs the
  // member to exist.
  if (!document->IsObject() || !document->HasMember(key) || !(*document)[key].IsArray()) {
    ADD_FAILURE() << path << " has no array \"" << key << "\"";
    return ids;
  }
  for (const rapidjson::Value& record : (*document)[key].GetArray()) {
    // A record without an unsigned id gives 0 and keeps its place, so the result still lines up
    // with the file. Each element must be an object, as HasMember asserts on anything else.
    ids.push_back(record.HasMember("EntityGUID") && record["EntityGUID"].IsUint64()
                      ? record["EntityGUID"].GetUint64()
                      : 0);
  }
  return ids;
}

std::map<u64, std::string> SceneProject::WorldRecords() {
  std::map<u64, std::string> records;
  for (const u64 id : AllEntities()) {
    rapidjson::Document record;
    const std::string text = RecordText(world, id);
    // Parsed and written again so that it takes the same path as the records of FileRecords; the
    // two maps can then be compared as plain text.
    record.Parse(text.c_str(), text.size());
    records[id] = Compact(record);
  }
  return records;
}

std::map<u64, std::string> SceneProject::FileRecords(const std::string& path, const char* key) {
  std::map<u64, std::string> records;
  const auto document = ReadJson(path);
  if (!document->IsObject() || !document->HasMember(key) || !(*document)[key].IsArray()) {
    ADD_FAILURE() << path << " has no array \"" << key << "\"";
    return records;
  }
  for (const rapidjson::Value& record : (*document)[key].GetArray()) {
    const u64 id = record.HasMember("EntityGUID") && record["EntityGUID"].IsUint64()
                       ? record["EntityGUID"].GetUint64()
                       : 0;
    // A repeated id replaces the earlier record, and records without a readable id share key 0, so
    // the map can hold fewer entries than the array.
    records[id] = Compact(record);
  }
  return records;
}

std::string SceneProject::NameOf(u64 id) {
  const Zolt::Entity* e = Zolt::World::GetComponent<Zolt::Entity>(world, id);
  return e != nullptr ? e->Name : "<none>";
}

}  // namespace SceneTest
