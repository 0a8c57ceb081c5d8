// SceneManager: the owner of the current scene. It keeps every entity filed in a sub-scene of
// the current scene: its handlers of the world events append each created entity to the active
// sub-scene and take destroyed entities, and entities that become part of a prefab master, out
// of their sub-scene (scene/Scene.h, scene/Subscene.h, scene/Prefab.h). Everything here runs on
// the main thread; every handler returns false, so the events reach all their subscribers.
//
// The engine owns one scene manager and hands it, through a SceneContext, what it needs of the
// engine: the world, the resource manager, the two editor flags and the time scale. While it is
// initialised it is the active scene manager, through which the scene, sub-scene and prefab
// resources (made by the resource manager's factories, without arguments) reach the world.
#pragma once
#include <memory>
#include <string>

#include "core/Types.h"

namespace Zolt {
class World;
}  // namespace Zolt

class ResourceManager;
class Scene;

// Folder of the scenes and sub-scenes that CreateScene and CreateSubscene make.
inline constexpr const char* kSceneFolder = "Assets/Scenes/";

// What the scene manager uses of its owner. The pointers stay valid while the scene manager is
// initialised; the engine points them at its own members.
struct SceneContext {
  Zolt::World* world = nullptr;             // the world the scenes' entities live in
  ResourceManager* resources = nullptr;     // the registry of scenes, sub-scenes and prefabs
  const bool* editorShown = nullptr;        // Config "Editor": the editor is shown now (F1)
  const bool* editorEnabled = nullptr;      // the engine's editorEnabled: F1 works at all
  float* timeScale = nullptr;               // the engine's time scale, reset to 1 by play and switches
};

class SceneManager {
public:
  // A scene manager with no current scene, in edit mode (paused).
  explicit SceneManager(const SceneContext& context_ = {});
  // Shuts down (unsubscribing its handlers) if it is still initialised.
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // The initialised scene manager through which scene resources reach the world; null when none.
  static SceneManager* Active();
  // The world and the resource manager of the active scene manager; null when there is none or
  // its context lacks them.
  static Zolt::World* ActiveWorld();
  static ResourceManager* ActiveResources();

  // Becomes the active scene manager, subscribes its handlers of the world events (entity
  // created, entity destroyed, Zolt::MasterPrefab and Zolt::MasterPrefabChild added and removed,
  // in this order), makes `scene` current and loads it. Called once by the engine with the
  // starting scene, after the systems' Init.
  void Init(u64 scene);
  // Unsubscribes every handler and stops being the active scene manager. Called by the engine's
  // shutdown after the systems' Shutdown.
  void Shutdown();

  // The current scene, or null when there is none or it is not a registered scene.
  std::shared_ptr<Scene> GetCurrentScene() const;

  // Appends `entity` to the active sub-scene of the current scene (no duplicate check). Nothing
  // when there is no current scene or its active sub-scene is 0 or not registered.
  void AddEntityToActiveSubscene(u64 entity);
  // Removes the first occurrence of `entity` from the first sub-scene of the current scene, in
  // the set's order, that lists it.
  void RemoveEntityFromSubscenes(u64 entity);
  // The first sub-scene of the current scene, in the set's order, that lists `entity`; 0 when
  // none does.
  u64 SubsceneOf(u64 entity) const;

  u64 currentScene = 0;  // the loaded scene
  SceneContext context;  // what the engine gives

private:
  bool m_Initialised = false;  // between Init and Shutdown: subscribed and active
};
