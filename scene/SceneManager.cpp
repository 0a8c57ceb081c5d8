// The scene manager: the active instance, the filing handlers, play control, the end-of-frame
// scene switch and the making of scenes and sub-scenes (see SceneManager.h).
#include "scene/SceneManager.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/Event.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "ecs/WorldEvents.h"
#include "resources/ResourceManager.h"
#include "scene/PlayEvents.h"
#include "scene/Scene.h"
#include "scene/Subscene.h"

namespace {

// Set by Init and cleared by Shutdown. Scene and the static accessors reach the world and the
// registry through it, so they get null outside that span.
SceneManager* g_Active = nullptr;  // the initialised scene manager; main thread only

// The handlers: the context is the scene manager; each returns false so that later subscribers
// still see the event.
bool FileCreated(void* self, Zolt::EntityCreated e) {
  static_cast<SceneManager*>(self)->AddEntityToActiveSubscene(e.entity);
  return false;
}
bool UnfileDestroyed(void* self, Zolt::EntityDestroyed e) {
  static_cast<SceneManager*>(self)->RemoveEntityFromSubscenes(e.entity);
  return false;
}
// A tree that becomes a prefab master leaves its sub-scene through this handler, entity by entity
// as the tags are added, so it is not saved with the scene.
template <typename Tag>
bool UnfileTagged(void* self, Zolt::ComponentAdded<Tag> e) {
  static_cast<SceneManager*>(self)->RemoveEntityFromSubscenes(e.entity);
  return false;
}
// The reverse of UnfileTagged: an entity that loses its master tag is filed like a newly created
// one, into whichever sub-scene is active at that moment, not necessarily the one it came from.
template <typename Tag>
bool FileUntagged(void* self, Zolt::ComponentRemoved<Tag> e) {
  static_cast<SceneManager*>(self)->AddEntityToActiveSubscene(e.entity);
  return false;
}

bool Play(void* self, PlayScene) {
  static_cast<SceneManager*>(self)->OnPlayScene();
  return false;
}
bool Pause(void* self, PauseScene e) {
  static_cast<SceneManager*>(self)->OnPauseScene(e.paused);
  return false;
}
bool Stop(void* self, StopScene) {
  static_cast<SceneManager*>(self)->OnStopScene();
  return false;
}

// The registered resource `guid` as T, or null, without warnings.
template <typename T>
std::shared_ptr<T> Find(ResourceManager* resources, u64 guid) {
  // A missing resource and one of another kind both give null, since casting a null pointer yields
  // null. The filing handlers use this silent lookup for each entity event, where having no scene
  // is a normal state.
  return resources != nullptr && guid != 0
             ? std::dynamic_pointer_cast<T>(resources->FindResource(guid))
             : nullptr;
}

}  // namespace

SceneManager::SceneManager(const SceneContext& context_) : context(context_) {}

SceneManager::~SceneManager() {
  // The subscriptions hold a plain pointer to this object, so they must be gone before it is.
  if (m_Initialised) Shutdown();
}

SceneManager* SceneManager::Active() { return g_Active; }

Zolt::World* SceneManager::ActiveWorld() {
  return g_Active != nullptr ? g_Active->context.world : nullptr;
}

ResourceManager* SceneManager::ActiveResources() {
  return g_Active != nullptr ? g_Active->context.resources : nullptr;
}

void SceneManager::Init(u64 scene) {
  if (!Core::CheckMainThread("SceneManager::Init")) return;
  // A second Init drops the old subscriptions first; otherwise each handler would be registered
  // twice and a created entity would be filed twice.
  if (m_Initialised) Shutdown();
  // Must precede the load at the end of this method: Scene::Load gets its registry and world
  // through the active instance and refuses when there is none.
  g_Active = this;
  m_Initialised = true;
  m_Subscriptions.Add<Zolt::EntityCreated>(&FileCreated, this);
  m_Subscriptions.Add<Zolt::EntityDestroyed>(&UnfileDestroyed, this);
  m_Subscriptions.Add<Zolt::ComponentAdded<Zolt::MasterPrefab>>(&UnfileTagged<Zolt::MasterPrefab>, this);
  m_Subscriptions.Add<Zolt::ComponentRemoved<Zolt::MasterPrefab>>(&FileUntagged<Zolt::MasterPrefab>, this);
  m_Subscriptions.Add<Zolt::ComponentAdded<Zolt::MasterPrefabChild>>(&UnfileTagged<Zolt::MasterPrefabChild>, this);
  m_Subscriptions.Add<Zolt::ComponentRemoved<Zolt::MasterPrefabChild>>(&FileUntagged<Zolt::MasterPrefabChild>, this);
  m_Subscriptions.Add<PlayScene>(&Play, this);
  m_Subscriptions.Add<PauseScene>(&Pause, this);
  m_Subscriptions.Add<StopScene>(&Stop, this);
  // Set before loading, because the filing handlers find the scene through `currentScene`.
  // Entities created by the load would otherwise be filed nowhere.
  currentScene = scene;
  if (context.resources != nullptr) context.resources->LoadResource(scene, false);
}

void SceneManager::Shutdown() {
  if (!Core::CheckMainThread("SceneManager::Shutdown")) return;
  if (!m_Initialised) return;
  m_Subscriptions.Clear();
  m_Initialised = false;
  // Another manager may have been initialised since and become the active one; it is left in
  // place. The current scene is not unloaded here.
  if (g_Active == this) g_Active = nullptr;
}

std::shared_ptr<Scene> SceneManager::GetCurrentScene() const {
  if (currentScene == 0) return nullptr;
  std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
  if (!scene) Core::Log::App()->warn("Failed to fill up resource with guid: {0}", currentScene);
  return scene;
}

void SceneManager::AddEntityToActiveSubscene(u64 entity) {
  if (!Core::CheckMainThread("SceneManager::AddEntityToActiveSubscene")) return;
  const std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
  if (!scene) return;
  // With no active sub-scene, or one that is not registered, the entity stays in the world but is
  // listed nowhere, and so is not saved with the scene.
  if (const std::shared_ptr<Subscene> active = Find<Subscene>(context.resources, scene->activeSubscene)) {
    active->entities.push_back(entity);
  }
}

u64 SceneManager::SubsceneOf(u64 entity) const {
  const std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
  if (!scene) return 0;
  // Searches the sub-scenes one after another and returns the first match. The result 0 stands
  // both for an entity that is listed nowhere and for there being no current scene.
  for (const u64 guid : scene->subscenes) {
    const std::shared_ptr<Subscene> subscene = Find<Subscene>(context.resources, guid);
    if (subscene && subscene->entities.Contains(entity)) {
      return guid;
    }
  }
  return 0;
}

void SceneManager::RemoveEntityFromSubscenes(u64 entity) {
  if (!Core::CheckMainThread("SceneManager::RemoveEntityFromSubscenes")) return;
  const std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
  if (!scene) return;
  for (const u64 guid : scene->subscenes) {
    // Stops at the first sub-scene that reports a removal, which rests on the rule that an entity
    // is listed in at most one. MoveEntityToSubscene keeps that rule by removing before it adds.
    if (RemoveEntityFromSubscene(entity, guid)) return;
  }
}

// ---- Play control ----

void SceneManager::OnPlayScene() {
  if (!Core::CheckMainThread("SceneManager::OnPlayScene")) return;
  if (playing) return;
  // Stopping reloads the scene from its files, so they must hold every edit first. The editor
  // may be hidden (F1) while it is enabled: the edits are there all the same.
  const bool editor = (context.editorEnabled != nullptr && *context.editorEnabled) ||
                      (context.editorShown != nullptr && *context.editorShown);
  if (editor && currentScene != 0) {
    const std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
    // A current scene that is not registered has nothing to save and does not block play; only a
    // failed save does.
    if (scene && !scene->Save()) {
      Core::Log::App()->error(
          "Play refused: scene \"{0}\" could not be saved, and stopping would reload it from its "
          "files without the unsaved changes",
          scene->path);
      return;
    }
  }
  playing = true;
  if (context.timeScale != nullptr) *context.timeScale = 1.0f;
  // Remembered separately from `currentScene`, which a scene switch during play changes. Stopping
  // returns to the scene that play began in.
  savedScene = currentScene;
  Core::Event::Publish(FirstPlay{});
  Core::Event::Publish(PlayInit{});
  // Published last, after the start events. This class subscribes to the same event, so it also
  // clears its own `paused` through OnPauseScene.
  Core::Event::Publish(PauseScene{false});
}

void SceneManager::OnPauseScene(bool paused_) { paused = paused_; }

void SceneManager::OnStopScene() {
  if (!Core::CheckMainThread("SceneManager::OnStopScene")) return;
  if (!playing) return;
  // Cleared before the events and before the queued reload, so ProcessSceneChange does not
  // announce a stop a second time or start play again.
  playing = false;
  Core::Event::Publish(PauseScene{true});
  Core::Event::Publish(StopInit{});
  Core::Event::Publish(LastStop{});
  // The reload is only queued; ProcessSceneChange carries it out. If play began in scene 5 and
  // moved to scene 8, this queues 5. Usually the queued scene is the current one, and it is
  // reloaded all the same.
  pendingScene = savedScene;
  savedScene = 0;
}

// ---- The end-of-frame switch ----

void SceneManager::ProcessSceneChange() {
  if (!Core::CheckMainThread("SceneManager::ProcessSceneChange")) return;
  // 0 means that no switch is requested. A pending scene equal to the current one is not filtered
  // out, because that is how stopping restores the edited state.
  if (pendingScene == 0) return;
  // When play continues across the switch, listeners are told to stop while the old entities still
  // exist. The matching PlayInit follows once the new scene is in place; FirstPlay is not
  // repeated.
  if (playing) Core::Event::Publish(StopInit{});
  switching = true;
  if (context.resources != nullptr) context.resources->UnloadResource(currentScene, false);
  // Unloading only queues the entities for destruction. They have to be gone before the next load,
  // or a reload of the same scene would build its entities beside the old ones.
  if (context.world != nullptr) context.world->entityManager.FlushDestroyedEntities();
  // Changed only after the flush, so that handlers running during the destruction still look in
  // the scene being left.
  currentScene = pendingScene;
  if (context.timeScale != nullptr) *context.timeScale = 1.0f;
  if (context.resources != nullptr) context.resources->LoadResource(currentScene, false);
  // The flag covers the span from unloading to loading the scene; the general load that follows is
  // already outside it.
  switching = false;
  if (context.resources != nullptr) context.resources->LoadAllResources(false);
  pendingScene = 0;
  if (playing) Core::Event::Publish(PlayInit{});
}

// ---- Scenes and sub-scenes ----

bool SceneManager::SaveCurrentScene() {
  if (!Core::CheckMainThread("SceneManager::SaveCurrentScene")) return false;
  // Having no current scene counts as success, as there is nothing to lose. A current scene that
  // cannot be found is a failure.
  if (currentScene == 0) return true;
  const std::shared_ptr<Scene> scene = GetCurrentScene();
  return scene && scene->Save();
}

u64 SceneManager::CreateSubscene(const std::string& name) {
  if (!Core::CheckMainThread("SceneManager::CreateSubscene")) return 0;
  std::string problem;
  if (!Core::IsValidFileName(name, &problem)) {
    Core::Log::App()->warn("Cannot make a sub-scene named \"{0}\": {1}", name, problem);
    return 0;
  }
  if (context.resources == nullptr) return 0;
  const std::string path = kSceneFolder + name + ".subscene";
  // A path that is registered gives 0 rather than its GUID, so a caller cannot mistake an existing
  // sub-scene for a new one.
  if (context.resources->guidsByPath.count(path) != 0) return 0;
  if (Core::PathExists(path)) {
    // Not registered yet (copied in since the last scan): its entities are not replaced.
    Core::Log::App()->warn("Cannot make sub-scene \"{0}\": a file is there already", path);
    return 0;
  }
  std::error_code ec;
  std::filesystem::create_directories(kSceneFolder, ec);
  const u64 guid = context.resources->CreateResource(path);
  const std::shared_ptr<Subscene> subscene = Find<Subscene>(context.resources, guid);
  // Covers both a failed registration and a resource that did not come out as a sub-scene.
  if (!subscene) return 0;
  subscene->Save();
  return guid;
}

u64 SceneManager::CreateScene(const std::string& name) {
  if (!Core::CheckMainThread("SceneManager::CreateScene")) return 0;
  std::string problem;
  if (!Core::IsValidFileName(name, &problem)) {
    Core::Log::App()->warn("Cannot make a scene named \"{0}\": {1}", name, problem);
    return 0;
  }
  if (context.resources == nullptr) return 0;
  const std::string path = kSceneFolder + name + ".scene";
  if (Core::PathExists(path)) {
    // Asking for a scene that is already there returns its GUID and changes nothing. A scene file
    // on disk that the registry does not know gives 0.
    const auto it = context.resources->guidsByPath.find(path);
    return it != context.resources->guidsByPath.end() ? it->second : 0;
  }
  // The scene gets a new sub-scene of its own name; one that exists already belongs to
  // something else, and would be read into the wrong scene or saved over empty.
  const std::string subscenePath = kSceneFolder + name + ".subscene";
  // Checked before the scene is registered, so a refusal here leaves nothing to undo. Both the
  // registry and the disk are asked, as either may know a file the other does not.
  if (context.resources->guidsByPath.count(subscenePath) != 0 || Core::PathExists(subscenePath)) {
    Core::Log::App()->warn(
        "Cannot make scene \"{0}\": the sub-scene \"{1}\" exists already; choose another name",
        path, subscenePath);
    return 0;
  }
  std::error_code ec;
  std::filesystem::create_directories(kSceneFolder, ec);  // the ".meta" files go there at once
  const u64 guid = context.resources->CreateResource(path);
  const std::shared_ptr<Scene> scene = Find<Scene>(context.resources, guid);
  if (!scene) return 0;
  const u64 subscene = CreateSubscene(name);
  if (subscene == 0) {
    // Unreachable after the checks above but for a failing registry: a scene without a
    // sub-scene would file its new entities nowhere, so it is not kept.
    Core::Log::App()->error("Scene \"{0}\" could not get its sub-scene; it is not made", path);
    context.resources->DeleteResource(guid);
    std::filesystem::remove(path + ".meta", ec);
    return 0;
  }
  scene->subscenes.insert(subscene);
  // An active sub-scene that is already set is kept.
  if (scene->activeSubscene == 0) scene->activeSubscene = subscene;
  // Loaded before the save below, because Scene::Save goes on to save each sub-scene of the set,
  // this one included. The current scene does not change; showing the new one takes a switch by
  // the caller.
  context.resources->LoadResource(subscene, false);
  scene->Save();
  return guid;
}

u64 SceneManager::SaveCurrentSceneAs(const std::string& name) {
  if (!Core::CheckMainThread("SceneManager::SaveCurrentSceneAs")) return 0;
  std::string problem;
  if (!Core::IsValidFileName(name, &problem)) {
    Core::Log::App()->warn("Cannot save the scene as \"{0}\": {1}", name, problem);
    return 0;
  }
  const std::shared_ptr<Scene> current = GetCurrentScene();
  if (!current || context.resources == nullptr) {
    Core::Log::App()->warn("Cannot save the scene as \"{0}\": there is no current scene", name);
    return 0;
  }
  const std::string path = kSceneFolder + name + ".scene";
  // Saving under the scene's own name is an ordinary save: no copies are made and the GUID stays
  // the same.
  if (path == current->path) return SaveCurrentScene() ? currentScene : 0;

  // A sub-scene file name that neither the registry nor the disk holds yet.
  const auto freeSubscenePath = [this](const std::string& stem) {
    // For the stem "Level" this tries "Level", "Level_2", "Level_3" and so on until one is free.
    // Each copy is written and registered before the next name is sought, so two sub-scenes with
    // equal stems get different files.
    for (int n = 1;; ++n) {
      const std::string candidate = kSceneFolder + (n == 1 ? stem : stem + "_" + std::to_string(n)) + ".subscene";
      if (context.resources->guidsByPath.count(candidate) == 0 && !Core::PathExists(candidate)) return candidate;
    }
  };
  // The active sub-scene first, so it takes the plain name.
  std::vector<u64> order(current->subscenes.begin(), current->subscenes.end());
  // The partition is stable, so the other sub-scenes keep the order of the set.
  std::stable_partition(order.begin(), order.end(), [&](u64 g) { return g == current->activeSubscene; });
  std::error_code ec;
  std::filesystem::create_directories(kSceneFolder, ec);
  std::vector<SceneFileEntry> written;
  u64 active = 0;
  for (const u64 guid : order) {
    const std::shared_ptr<Subscene> subscene = Find<Subscene>(context.resources, guid);
    if (!subscene) continue;
    // With the name "Cave", the active sub-scene is saved as "Cave.subscene", and another one
    // stored as "Props.subscene" becomes "Cave_Props.subscene".
    const std::string stem = guid == current->activeSubscene
                                 ? name
                                 : name + "_" + std::filesystem::path(subscene->path).stem().string();
    const std::string subscenePath = freeSubscenePath(stem);
    // Writes the entities as they are in memory, so unsaved edits go into the copy while the
    // current scene's own files stay untouched.
    if (!WriteSubsceneFile(subscenePath, subscene->entities)) return 0;
    const u64 copy = context.resources->CreateResource(subscenePath);
    if (copy == 0) return 0;
    context.resources->WriteMeta(copy);
    written.push_back({copy, subscene->disabled});
    // The new scene must name the copy as active, not the original GUID, which is not in its list.
    // If the active sub-scene was not found, this stays 0.
    if (guid == current->activeSubscene) active = copy;
  }
  // Written after all the copies, so the scene file never lists a copy that failed to be written
  // or registered.
  if (!WriteSceneFile(path, written, active)) return 0;
  // Saving over a scene that is registered keeps its GUID, so references to it still hold. The
  // scene returned is not made current.
  const auto known = context.resources->guidsByPath.find(path);
  u64 scene = known != context.resources->guidsByPath.end() ? known->second : 0;
  if (scene == 0) {
    scene = context.resources->CreateResource(path);
    if (scene == 0) return 0;
    context.resources->WriteMeta(scene);
  }
  return scene;
}

u64 SceneManager::MoveEntityToSubscene(u64 entity, u64 subscene) {
  if (!Core::CheckMainThread("SceneManager::MoveEntityToSubscene")) return 0;
  // The target is checked before anything is removed, so a bad GUID leaves the entity where it
  // was. The return value is then the sub-scene that still holds it.
  if (!Find<Subscene>(context.resources, subscene)) {
    Core::Log::App()->warn("Entity {0} cannot move to {1}: it is not a sub-scene", entity,
                           subscene);
    return SubsceneOf(entity);
  }
  // Looked up before the removal, which would erase the answer. An entity that was listed nowhere
  // gives 0 and is simply added to the target.
  const u64 previous = SubsceneOf(entity);
  if (previous != 0) RemoveEntityFromSubscene(entity, previous);
  AddEntityToSubscene(entity, subscene);
  return previous;
}
