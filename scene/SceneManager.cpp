// The scene manager: the active instance, the filing handlers and the current scene (see
// SceneManager.h).
#include "scene/SceneManager.h"

#include <algorithm>

#include "core/Event.h"
#include "core/Log.h"
#include "ecs/Tags.h"
#include "ecs/WorldEvents.h"
#include "resources/ResourceManager.h"
#include "scene/Scene.h"
#include "scene/Subscene.h"

namespace {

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
template <typename Tag>
bool UnfileTagged(void* self, Zolt::ComponentAdded<Tag> e) {
  static_cast<SceneManager*>(self)->RemoveEntityFromSubscenes(e.entity);
  return false;
}
template <typename Tag>
bool FileUntagged(void* self, Zolt::ComponentRemoved<Tag> e) {
  static_cast<SceneManager*>(self)->AddEntityToActiveSubscene(e.entity);
  return false;
}

// The registered resource `guid` as T, or null, without warnings.
template <typename T>
std::shared_ptr<T> Find(ResourceManager* resources, u64 guid) {
  return resources != nullptr && guid != 0
             ? std::dynamic_pointer_cast<T>(resources->FindResource(guid))
             : nullptr;
}

}  // namespace

SceneManager::SceneManager(const SceneContext& context_) : context(context_) {}

SceneManager::~SceneManager() {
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
  if (m_Initialised) Shutdown();
  g_Active = this;
  m_Initialised = true;
  Core::Event::Subscribe<Zolt::EntityCreated>(&FileCreated, this);
  Core::Event::Subscribe<Zolt::EntityDestroyed>(&UnfileDestroyed, this);
  Core::Event::Subscribe<Zolt::ComponentAdded<Zolt::MasterPrefab>>(&UnfileTagged<Zolt::MasterPrefab>,
                                                                   this);
  Core::Event::Subscribe<Zolt::ComponentRemoved<Zolt::MasterPrefab>>(
      &FileUntagged<Zolt::MasterPrefab>, this);
  Core::Event::Subscribe<Zolt::ComponentAdded<Zolt::MasterPrefabChild>>(
      &UnfileTagged<Zolt::MasterPrefabChild>, this);
  Core::Event::Subscribe<Zolt::ComponentRemoved<Zolt::MasterPrefabChild>>(
      &FileUntagged<Zolt::MasterPrefabChild>, this);
  currentScene = scene;
  if (context.resources != nullptr) context.resources->LoadResource(scene, false);
}

void SceneManager::Shutdown() {
  if (!m_Initialised) return;
  Core::Event::Unsubscribe<Zolt::EntityCreated>(&FileCreated, this);
  Core::Event::Unsubscribe<Zolt::EntityDestroyed>(&UnfileDestroyed, this);
  Core::Event::Unsubscribe<Zolt::ComponentAdded<Zolt::MasterPrefab>>(
      &UnfileTagged<Zolt::MasterPrefab>, this);
  Core::Event::Unsubscribe<Zolt::ComponentRemoved<Zolt::MasterPrefab>>(
      &FileUntagged<Zolt::MasterPrefab>, this);
  Core::Event::Unsubscribe<Zolt::ComponentAdded<Zolt::MasterPrefabChild>>(
      &UnfileTagged<Zolt::MasterPrefabChild>, this);
  Core::Event::Unsubscribe<Zolt::ComponentRemoved<Zolt::MasterPrefabChild>>(
      &FileUntagged<Zolt::MasterPrefabChild>, this);
  m_Initialised = false;
  if (g_Active == this) g_Active = nullptr;
}

std::shared_ptr<Scene> SceneManager::GetCurrentScene() const {
  if (currentScene == 0) return nullptr;
  std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
  if (!scene) Core::Log::App()->warn("Failed to fill up resource with guid: {0}", currentScene);
  return scene;
}

void SceneManager::AddEntityToActiveSubscene(u64 entity) {
  const std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
  if (!scene) return;
  if (const std::shared_ptr<Subscene> active = Find<Subscene>(context.resources, scene->activeSubscene)) {
    active->entities.push_back(entity);
  }
}

u64 SceneManager::SubsceneOf(u64 entity) const {
  const std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
  if (!scene) return 0;
  for (const u64 guid : scene->subscenes) {
    const std::shared_ptr<Subscene> subscene = Find<Subscene>(context.resources, guid);
    if (subscene && std::find(subscene->entities.begin(), subscene->entities.end(), entity) !=
                        subscene->entities.end()) {
      return guid;
    }
  }
  return 0;
}

void SceneManager::RemoveEntityFromSubscenes(u64 entity) {
  const std::shared_ptr<Scene> scene = Find<Scene>(context.resources, currentScene);
  if (!scene) return;
  for (const u64 guid : scene->subscenes) {
    if (RemoveEntityFromSubscene(entity, guid)) return;
  }
}
