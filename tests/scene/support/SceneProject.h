// The scene resources' test project: a temporary "Assets" folder made the working folder, a
// resource manager with the engine's type table, a registered world (SceneWorld) and a scene
// manager over them, plus helpers that write scene, sub-scene and prefab files with chosen GUIDs
// and read back what a file holds.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/ResourceManager.h"
#include "scene/SceneManager.h"
#include "tests/resources/support/AssetsFolder.h"
#include "tests/scene/support/SceneWorld.h"

class Scene;
class Subscene;
class Prefab;

namespace SceneTest {

class SceneProject : public SceneWorld {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `text` to `path` with a ".meta" file holding `guid`, and registers it.
  u64 AddFile(const std::string& path, const std::string& text, u64 guid);
  // A ".scene" text listing `subscenes` as {"Disabled": false, "GUID": g}, with "ActiveSubscene".
  static std::string SceneText(const std::vector<u64>& subscenes, u64 active);
  // The records of the live entities `ids` (in order) as a ".subscene" text {"Entities": [...]}.
  std::string SubsceneText(const std::vector<u64>& ids);
  // The records of `ids` as a ".prefab" text {"Prefab": [...]}.
  std::string PrefabText(const std::vector<u64>& ids);
  // Empties the world without events (the files written so far stay).
  void ClearWorld();

  // The registered resources of these GUIDs.
  std::shared_ptr<Scene> SceneOf(u64 guid);
  std::shared_ptr<Subscene> SubsceneOf(u64 guid);
  std::shared_ptr<Prefab> PrefabOf(u64 guid);

  // The parsed file at `path` (a null document when it cannot be read).
  std::shared_ptr<rapidjson::Document> ReadJson(const std::string& path);
  // The "EntityGUID" of every record of the array `key` of the file at `path`, in file order.
  std::vector<u64> RecordIds(const std::string& path, const char* key);
  // Every live entity's record (signature, id and data, as the writer makes it), compact, by id.
  std::map<u64, std::string> WorldRecords();
  // The records of the array `key` of the file at `path`, compact, by id.
  std::map<u64, std::string> FileRecords(const std::string& path, const char* key);
  // The entity's name ("<none>" when it does not exist).
  std::string NameOf(u64 id);

  std::unique_ptr<TestSupport::AssetsFolder> folder;  // the project, the working folder
  std::unique_ptr<ResourceManager> resources;         // the registry, active
  std::unique_ptr<SceneManager> scenes;               // the scene manager, not yet initialised
  bool editorShown = true;                            // Config "Editor"
  bool editorEnabled = true;                          // editorEnabled
  float timeScale = 0.5f;                             // the time scale
};

}  // namespace SceneTest
