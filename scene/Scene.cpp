// Loading, unloading and saving scenes, and finding sub-scenes (see Scene.h).
#include "scene/Scene.h"

#include <vector>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserFile.h"
#include "resources/ResourceManager.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"

namespace {

// The keys of the scene file.
constexpr const char* kSubscenesKey = "Subscenes";
constexpr const char* kDisabledKey = "Disabled";
constexpr const char* kLoadedKey = "Loaded";
constexpr const char* kGuidKey = "GUID";
constexpr const char* kActiveKey = "ActiveSubscene";

// The "Loaded"/"Disabled" rule of element `i` of "Subscenes"; a flag that is no boolean is noted.
bool ElementDisabled(const rapidjson::Value& element, rapidjson::SizeType i) {
  const rapidjson::Value* loaded = Core::JsonArchive::FindMember(element, kLoadedKey);
  const rapidjson::Value* disabled = Core::JsonArchive::FindMember(element, kDisabledKey);
  // Both flags are checked even when "Loaded" alone decides the result, so a malformed "Disabled"
  // is still noted.
  for (const auto& [key, value] : {std::pair{kLoadedKey, loaded}, std::pair{kDisabledKey, disabled}}) {
    if (value != nullptr && !value->IsBool()) {
      Core::NoteNotTaken("\"{0}\" of element {1} of \"{2}\" is {3}, not a boolean", key, i, kSubscenesKey,
                         Core::JsonKindName(*value));
    }
  }
  // "Loaded" wins whenever it is present: {"Loaded": true, "Disabled": true} gives false, so the
  // sub-scene is enabled. A value of the wrong type counts as not true, which cuts both ways:
  // {"Loaded": 1} disables the sub-scene, while {"Disabled": 1} alone leaves it enabled.
  if (loaded != nullptr) return !(loaded->IsBool() && loaded->GetBool());
  return disabled != nullptr && disabled->IsBool() && disabled->GetBool();
}

// The registered resource `guid` as a sub-scene; null when it is not registered (with the
// handle's warning) or is a resource of another kind (with a warning naming it).
std::shared_ptr<Subscene> FindSubscene(ResourceManager* resources, u64 guid) {
  if (guid == 0) return nullptr;
  const std::shared_ptr<Resource> resource =
      resources != nullptr ? resources->FindResource(guid) : nullptr;
  if (!resource) {
    Core::Log::App()->warn("Failed to fill up resource with guid: {0}", guid);
    return nullptr;
  }
  // The cast comes after the null check so that the two failures get different warnings: an
  // unknown GUID above, a resource of the wrong kind here.
  std::shared_ptr<Subscene> subscene = std::dynamic_pointer_cast<Subscene>(resource);
  if (!subscene) Core::Log::App()->warn("\"{0}\" ({1}) is not a sub-scene", resource->path, guid);
  return subscene;
}

// Declared here because Scene::Load calls it before its definition. Both unnamed namespaces of a
// source file are the same namespace, so the later definition matches this one.
void ReadSceneFile(Scene& scene, ResourceManager& manager, const rapidjson::Value& document);

}  // namespace

// Without an active scene manager the registry is null, which FindSubscene treats like an
// unregistered GUID: a warning and null.
std::shared_ptr<Subscene> GetSubscene(u64 guid) {
  return FindSubscene(SceneManager::ActiveResources(), guid);
}

bool Scene::Load() {
  if (!Core::CheckMainThread("Scene::Load")) return false;
  ResourceManager* resources = SceneManager::ActiveResources();
  // The world is not used in this function, but the sub-scenes loaded further down create their
  // entities in it, so its absence stops the load before anything is read.
  if (resources == nullptr || SceneManager::ActiveWorld() == nullptr) {
    Core::Log::App()->error("Scene \"{0}\" cannot load: no scene manager is active", path);
    return false;
  }
  // The outcome of the read does not reach the return value: a missing or unreadable file still
  // ends in true. The callback holds references to this scene and to a local, so it is only good
  // for the duration of this call.
  Core::ReadUserFile(path, Core::FileKinds::Scene,
                     [&](const rapidjson::Value& document) { ReadSceneFile(*this, *resources, document); });
  return true;
}

namespace {

// The body of Scene::Load: takes the file's sub-scenes and active sub-scene.
void ReadSceneFile(Scene& scene, ResourceManager& manager, const rapidjson::Value& document) {
  ResourceManager* resources = &manager;
  std::unordered_set<u64>& subscenes = scene.subscenes;
  u64& activeSubscene = scene.activeSubscene;
  Core::NoteUnknownKeys(document, {kSubscenesKey, kActiveKey}, "the root object");
  const rapidjson::Value* list = Core::JsonArchive::FindMember(document, kSubscenesKey);
  if (list != nullptr && !list->IsArray()) {
    Core::NoteNotTaken("\"{0}\" is {1}, not an array; no sub-scene is loaded", kSubscenesKey,
                       Core::JsonKindName(*list));
    // A null list skips the loop below, but the active sub-scene is still read, since the set may
    // hold sub-scenes from before the load.
    list = nullptr;
  }
  for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i) {
    const rapidjson::Value& element = (*list)[i];
    if (!element.IsObject()) {
      Core::NoteNotTaken("element {0} of \"{1}\" is {2}, not an object; skipped", i, kSubscenesKey,
                         Core::JsonKindName(element));
      continue;
    }
    Core::NoteUnknownKeys(element, {kDisabledKey, kLoadedKey, kGuidKey},
                          "element " + std::to_string(i) + " of \"" + kSubscenesKey + "\"");
    const rapidjson::Value* guidValue = Core::JsonArchive::FindMember(element, kGuidKey);
    // The type test must stay in front of GetUint64, which RapidJSON allows only on a value that
    // fits. Negative numbers, fractions, strings and 0 all end here.
    if (guidValue == nullptr || !guidValue->IsUint64() || guidValue->GetUint64() == 0) {
      Core::NoteNotTaken("element {0} of \"{1}\" has no sub-scene GUID; skipped", i, kSubscenesKey);
      continue;
    }
    const u64 guid = guidValue->GetUint64();
    const bool disabled = ElementDisabled(element, i);
    // A GUID the set already holds is not loaded again, but its disabled flag is still applied
    // below. If a file lists one GUID twice, enabled and then disabled, it is loaded once and ends
    // up disabled.
    if (subscenes.count(guid) == 0) {
      // Not registered as a sub-scene (its file was deleted, say): left out, so the next save
      // drops it from the file.
      if (!FindSubscene(resources, guid)) {
        Core::NoteNotTaken("sub-scene {0} is not a registered sub-scene; it is left out", guid);
        continue;
      }
      // Inserted before the load so that SceneManager::SubsceneOf and RemoveEntityFromSubscenes,
      // which search this set, can find the sub-scene while its entities are being created.
      subscenes.insert(guid);
      // Active while it loads, so the entity-created handler files its entities into it.
      const u64 remembered = activeSubscene != 0 ? activeSubscene : guid;
      activeSubscene = guid;
      resources->LoadResource(guid, false);
      activeSubscene = remembered;
    }
    // Disabling waits until the load is done. Nothing here enables a sub-scene, so an entry that
    // is not disabled leaves the state as the load made it.
    if (disabled) {
      if (const std::shared_ptr<Subscene> subscene = FindSubscene(resources, guid)) {
        subscene->Disable();
      }
    }
  }

  const rapidjson::Value* active = Core::JsonArchive::FindMember(document, kActiveKey);
  if (active == nullptr) return;
  if (!active->IsUint64()) {
    Core::NoteNotTaken("\"{0}\" is {1}, not a sub-scene GUID", kActiveKey, Core::JsonKindName(*active));
  } else if (active->GetUint64() != 0) {
    // The test runs after the loop, so sub-scenes loaded from this same file count as members. A
    // GUID that was left out above cannot become active.
    if (subscenes.count(active->GetUint64()) != 0) {
      activeSubscene = active->GetUint64();
    } else {
      // Entities filed into a sub-scene outside the set would never be saved with the scene.
      Core::NoteNotTaken("\"{0}\" {1} is not one of its sub-scenes; {2} stays active", kActiveKey,
                         active->GetUint64(), activeSubscene);
    }
  }
}

}  // namespace

bool Scene::Unload() {
  if (!Core::CheckMainThread("Scene::Unload")) return false;
  if (ResourceManager* resources = SceneManager::ActiveResources()) {
    // The loop runs over a copy because unloading runs other code, and a change to the set in the
    // middle of a walk over it would invalidate the iterator.
    const std::vector<u64> listed(subscenes.begin(), subscenes.end());
    for (const u64 guid : listed) resources->UnloadResource(guid, false);
  }
  // Emptied only after the loop, so that handlers looking up an entity's sub-scene can still find
  // it while the unloading goes on.
  subscenes.clear();
  activeSubscene = 0;
  return true;
}

bool Scene::Save() {
  if (!Core::CheckMainThread("Scene::Save")) return false;
  // A scene that is not loaded but has no file yet passes this test, which makes the first save of
  // a new scene possible.
  if (!loaded && Core::PathExists(path)) {
    Core::Log::App()->error(
        "Scene \"{0}\" is not loaded, so it does not know the file's sub-scenes; not saved", path);
    return false;
  }
  ResourceManager* resources = SceneManager::ActiveResources();
  std::vector<SceneFileEntry> entries;
  std::vector<std::shared_ptr<Subscene>> listed;
  for (const u64 guid : subscenes) {
    const std::shared_ptr<Subscene> subscene = FindSubscene(resources, guid);
    if (!subscene) continue;  // no longer a registered sub-scene
    entries.push_back({guid, subscene->disabled});
    listed.push_back(subscene);
  }
  // The scene file is written first, but its failure does not stop the sub-scenes from being
  // saved.
  bool saved = WriteSceneFile(path, entries, activeSubscene);
  // Save stands on the left of && so that it runs for each sub-scene even after an earlier
  // failure; swapping the operands would skip the rest. One false result makes the whole result
  // false, which SceneManager::OnPlayScene relies on to refuse play.
  for (const std::shared_ptr<Subscene>& subscene : listed) saved = subscene->Save() && saved;
  return saved;
}

// `active` is written as given, without a check against `subscenes`. The caller passes 0 or the
// GUID of an entry, because ReadSceneFile does not accept another value when the file is loaded
// again.
bool WriteSceneFile(const std::string& path, const std::vector<SceneFileEntry>& subscenes, u64 active) {
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  writer.StartObject();
  writer.Key(kSubscenesKey);
  writer.StartArray();
  for (const SceneFileEntry& entry : subscenes) {
    writer.StartObject();
    writer.Key(kDisabledKey);
    writer.Bool(entry.disabled);
    writer.Key(kGuidKey);
    writer.Uint64(entry.guid);
    writer.EndObject();
  }
  writer.EndArray();
  archive.WriteUint64(kActiveKey, active);
  writer.EndObject();
  return archive.SaveToFile(path, Core::FileKinds::Scene);
}

bool Scene::RemoveSubscene(u64 guid) {
  // Erasing comes first, so the replacement picked below cannot be the removed sub-scene. With {7,
  // 9} and 7 active, removing 7 makes 9 active; removing 9 instead leaves 7 active.
  if (subscenes.erase(guid) == 0) return false;
  if (subscenes.empty()) {
    activeSubscene = 0;
  } else if (activeSubscene == guid) {
    activeSubscene = *subscenes.begin();
  }
  return true;
}
