// Loading, unloading and saving scenes, and finding sub-scenes (see Scene.h).
#include "scene/Scene.h"

#include <vector>

#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "resources/ResourceManager.h"
#include "scene/SceneFile.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"

namespace {

constexpr const char* kKind = "Scene";

// The keys of the scene file.
constexpr const char* kSubscenesKey = "Subscenes";
constexpr const char* kDisabledKey = "Disabled";
constexpr const char* kLoadedKey = "Loaded";
constexpr const char* kGuidKey = "GUID";
constexpr const char* kActiveKey = "ActiveSubscene";

// The "Loaded"/"Disabled" rule of one element of "Subscenes".
bool ElementDisabled(const rapidjson::Value& element) {
  if (const rapidjson::Value* loaded = Core::JsonArchive::FindMember(element, kLoadedKey)) {
    return !(loaded->IsBool() && loaded->GetBool());
  }
  const rapidjson::Value* disabled = Core::JsonArchive::FindMember(element, kDisabledKey);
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
  std::shared_ptr<Subscene> subscene = std::dynamic_pointer_cast<Subscene>(resource);
  if (!subscene) Core::Log::App()->warn("\"{0}\" ({1}) is not a sub-scene", resource->path, guid);
  return subscene;
}

}  // namespace

std::shared_ptr<Subscene> GetSubscene(u64 guid) {
  return FindSubscene(SceneManager::ActiveResources(), guid);
}

bool Scene::Load() {
  if (!Core::CheckMainThread("Scene::Load")) return false;
  ResourceManager* resources = SceneManager::ActiveResources();
  if (resources == nullptr || SceneManager::ActiveWorld() == nullptr) {
    Core::Log::App()->error("Scene \"{0}\" cannot load: no scene manager is active", path);
    return false;
  }
  Core::JsonArchive archive;
  const SceneFileRead read = ReadSceneFile(path, archive, kKind);
  m_KeepFileOnSave = read == SceneFileRead::Unreadable;
  if (read != SceneFileRead::Read) return true;
  const rapidjson::Document& document = archive.GetDocument();

  const rapidjson::Value* list = Core::JsonArchive::FindMember(document, kSubscenesKey);
  if (list != nullptr && !list->IsArray()) {
    Core::Log::App()->warn("Scene \"{0}\": \"{1}\" is not an array; no sub-scene is loaded",
                           path, kSubscenesKey);
    m_KeepFileOnSave = true;
    list = nullptr;
  }
  for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i) {
    const rapidjson::Value& element = (*list)[i];
    const rapidjson::Value* guidValue = Core::JsonArchive::FindMember(element, kGuidKey);
    if (guidValue == nullptr || !guidValue->IsUint64() || guidValue->GetUint64() == 0) {
      Core::Log::App()->warn(
          "Scene \"{0}\": element {1} of \"{2}\" has no sub-scene GUID; skipped", path, i,
          kSubscenesKey);
      m_KeepFileOnSave = true;
      continue;
    }
    const u64 guid = guidValue->GetUint64();
    const bool disabled = ElementDisabled(element);
    if (subscenes.count(guid) == 0) {
      // Not registered as a sub-scene (its file was deleted, say): left out, so the next save
      // drops it from the file.
      if (!FindSubscene(resources, guid)) continue;
      subscenes.insert(guid);
      // Active while it loads, so the entity-created handler files its entities into it.
      const u64 remembered = activeSubscene != 0 ? activeSubscene : guid;
      activeSubscene = guid;
      resources->LoadResource(guid, false);
      activeSubscene = remembered;
    }
    if (disabled) {
      if (const std::shared_ptr<Subscene> subscene = FindSubscene(resources, guid)) {
        subscene->Disable();
      }
    }
  }

  const rapidjson::Value* active = Core::JsonArchive::FindMember(document, kActiveKey);
  if (active != nullptr && active->IsUint64() && active->GetUint64() != 0) {
    if (subscenes.count(active->GetUint64()) != 0) {
      activeSubscene = active->GetUint64();
    } else {
      // Entities filed into a sub-scene outside the set would never be saved with the scene.
      Core::Log::App()->warn(
          "Scene \"{0}\": \"{1}\" {2} is not one of its sub-scenes; {3} stays active", path,
          kActiveKey, active->GetUint64(), activeSubscene);
    }
  }
  return true;
}

bool Scene::Unload() {
  if (!Core::CheckMainThread("Scene::Unload")) return false;
  if (ResourceManager* resources = SceneManager::ActiveResources()) {
    const std::vector<u64> listed(subscenes.begin(), subscenes.end());
    for (const u64 guid : listed) resources->UnloadResource(guid, false);
  }
  subscenes.clear();
  activeSubscene = 0;
  return true;
}

bool Scene::Save() {
  if (!Core::CheckMainThread("Scene::Save")) return false;
  if (!loaded && SceneFileExists(path)) {
    Core::Log::App()->error(
        "Scene \"{0}\" is not loaded, so it does not know the file's sub-scenes; not saved", path);
    return false;
  }
  ResourceManager* resources = SceneManager::ActiveResources();
  Core::JsonArchive archive;
  Core::JsonWriter& writer = archive.GetWriter();
  std::vector<std::shared_ptr<Subscene>> listed;
  writer.StartObject();
  writer.Key(kSubscenesKey);
  writer.StartArray();
  for (const u64 guid : subscenes) {
    const std::shared_ptr<Subscene> subscene = FindSubscene(resources, guid);
    if (!subscene) continue;  // no longer a registered sub-scene
    writer.StartObject();
    writer.Key(kDisabledKey);
    writer.Bool(subscene->disabled);
    writer.Key(kGuidKey);
    writer.Uint64(guid);
    writer.EndObject();
    listed.push_back(subscene);
  }
  writer.EndArray();
  archive.WriteUint64(kActiveKey, activeSubscene);
  writer.EndObject();

  bool saved = SaveSceneFile(archive, path, m_KeepFileOnSave, kKind);
  for (const std::shared_ptr<Subscene>& subscene : listed) saved = subscene->Save() && saved;
  return saved;
}

bool Scene::RemoveSubscene(u64 guid) {
  if (subscenes.erase(guid) == 0) return false;
  if (subscenes.empty()) {
    activeSubscene = 0;
  } else if (activeSubscene == guid) {
    activeSubscene = *subscenes.begin();
  }
  return true;
}
