// SceneManager: the owner of the current scene. It loads the starting scene, switches scenes at
// the end of a frame, keeps every entity filed in a sub-scene of the current scene, and runs
// play mode.
//
// Filing: its handlers of the world events append each created entity to the active sub-scene
// and take destroyed entities, and entities that become part of a prefab master, out of their
// sub-scene (scene/Scene.h, scene/Subscene.h, scene/Prefab.h).
//
// Play: PlayScene, PauseScene and StopScene (scene/PlayEvents.h) are requests from the editor,
// the engine and scripts; the scene manager turns them into the events the systems react to.
// Play saves the current scene whenever the editor is enabled (shown or hidden with F1) and
// publishes FirstPlay, PlayInit and PauseScene(false); a save that fails refuses play, since
// stopping reloads the scene from those files and would drop every edit made since. Stop
// publishes PauseScene(true), StopInit and LastStop and asks for the scene that was current when
// play began, which ProcessSceneChange reloads from its files at the end of the frame. A switch
// during play keeps play mode: the systems see StopInit before it and PlayInit once the new
// scene's entities exist.
//
// Everything here runs on the main thread (checked in debug builds). The world events of
// entities that jobs create or change reach the filing handlers there too, at the end of the
// pass, in the order they were made, so the sub-scenes' lists take no lock. Every handler
// returns false, so the events reach all their subscribers.
//
// The engine owns one scene manager and hands it, through a SceneContext, what it needs of the
// engine: the world, the resource manager, the two editor flags and the time scale. While it is
// initialised it is the active scene manager, through which the scene, sub-scene and prefab
// resources (made by the resource manager's factories, without arguments) reach the world.
#pragma once
#include <memory>
#include <string>

#include "core/Event.h"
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
  f32* timeScale = nullptr;                 // the engine's time scale, reset to 1 by play and switches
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

  // Becomes the active scene manager, subscribes its nine handlers in this order: entity
  // created, entity destroyed, Zolt::MasterPrefab added and removed, Zolt::MasterPrefabChild
  // added and removed, PlayScene, PauseScene, StopScene; then makes `scene` current and loads
  // it. Called once by the engine with the starting scene, after the systems' Init.
  void Init(u64 scene);
  // Unsubscribes every handler and stops being the active scene manager. Called by the engine's
  // shutdown after the systems' Shutdown.
  void Shutdown();

  // The end-of-frame step, called by the engine's frame after the systems ran and the queued
  // entities were destroyed. When a scene is pending: StopInit (while playing); `switching` on;
  // the current scene is unloaded and its queued entities destroyed at once; the pending scene
  // becomes current and the time scale 1; it is loaded; `switching` off; the registry loads and
  // unloads the count-managed resources by use (on this thread); nothing is pending any more;
  // PlayInit (while playing). A pending scene equal to the current one reloads it from its
  // files; one that is not a registered scene leaves the world without scene entities.
  void ProcessSceneChange();

  // The current scene, or null when there is none or it is not a registered scene (with the
  // handle's warning "Failed to fill up resource with guid: {0}").
  std::shared_ptr<Scene> GetCurrentScene() const;
  // Saves the current scene's file and all its sub-scene files (Scene::Save). False when a file
  // was not written or the current scene is not a registered scene; true when there is none.
  bool SaveCurrentScene();

  // Makes the scene kSceneFolder + name + ".scene" with one new sub-scene of the same name,
  // active, and writes both files (and their ".meta" files); the scene is not loaded and does
  // not become current. When a file exists at the scene's path: the GUID registered for it (0
  // when none), nothing written. 0 (with a warning), nothing written, when `name` fails the
  // file-name check (Core::IsValidFileName) or a sub-scene of that name exists already (its
  // entities would otherwise be read into the wrong scene or lost).
  u64 CreateScene(const std::string& name);
  // Makes the sub-scene kSceneFolder + name + ".subscene" and writes its file with an empty
  // "Entities" array; it is added to no scene. 0 (with a warning) when `name` fails the
  // file-name check, the path is registered, or a file exists there (which is never replaced).
  u64 CreateSubscene(const std::string& name);
  // Moves `entity` out of the first sub-scene of the current scene that lists it and appends it
  // to `subscene` (also when no sub-scene listed it, and also when `subscene` is that one). The
  // GUID of the sub-scene that listed it before; 0 when none. A `subscene` that is not a
  // registered sub-scene is refused (a warning): the entity stays where it is, and the result
  // is the sub-scene that lists it.
  u64 MoveEntityToSubscene(u64 entity, u64 subscene);
  // Writes the current scene as it is in the world as the scene kSceneFolder + name + ".scene"
  // (the editor's Save Scene As): each of its sub-scenes, edits included, goes to a new sub-scene
  // file, the active one named `name`, each other one `name` + "_" + its own name, with "_2",
  // "_3", ... appended while a name is taken (no sub-scene file is ever written over); the scene
  // file lists them with their disabled flags and the active one. A scene file already at that
  // path is replaced (the caller asks first; its own sub-scene files stay as they are). The
  // current scene and its files are not changed. The GUID of the scene written (registered, not
  // loaded); 0 (logged) when `name` fails the file-name check, there is no current scene or a
  // file could not be written. A name that is the current scene's own saves it
  // (SaveCurrentScene) and gives its GUID.
  u64 SaveCurrentSceneAs(const std::string& name);

  // Appends `entity` to the active sub-scene of the current scene (no duplicate check). Nothing
  // when there is no current scene or its active sub-scene is 0 or not registered.
  void AddEntityToActiveSubscene(u64 entity);
  // Removes the first occurrence of `entity` from the first sub-scene of the current scene, in
  // the set's order, that lists it.
  void RemoveEntityFromSubscenes(u64 entity);
  // The first sub-scene of the current scene, in the set's order, that lists `entity`; 0 when
  // none does.
  u64 SubsceneOf(u64 entity) const;

  // The play-control handlers (see above).
  // Enters play mode unless playing: playing on, time scale 1, the save while the editor is
  // enabled (shown or not), the current scene remembered, then FirstPlay, PlayInit and
  // PauseScene(false). A failed save leaves edit mode on, with an error, and publishes nothing.
  void OnPlayScene();
  // paused := `paused_`.
  void OnPauseScene(bool paused_);
  // Leaves play mode unless not playing: playing off, PauseScene(true), StopInit, LastStop; the
  // scene remembered at play becomes pending, and none is remembered.
  void OnStopScene();

  u64 currentScene = 0;      // the loaded scene
  u64 pendingScene = 0;      // the scene to switch to at the end of the frame; 0 for none
  u64 savedScene = 0;        // the scene that was current when play began; 0 outside play
  bool playing = false;      // play mode is on
  bool paused = true;        // the simulation is paused (edit mode counts as paused)
  bool stepRequest = false;  // one fixed step is asked for while paused (the editor's Step)
  bool stepping = false;     // this frame runs a requested single step (set by the engine's frame)
  bool switching = false;    // true only while ProcessSceneChange unloads and loads scenes
  SceneContext context;      // what the engine gives

private:
  bool m_Initialised = false;             // between Init and Shutdown: subscribed and active
  Core::Event::Subscriptions m_Subscriptions;  // the nine handlers, from Init to Shutdown
};
