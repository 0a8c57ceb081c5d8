// SEAM (scene manager): the scene manager, the scenes, sub-scenes and prefabs are being built in
// scene/. Until they land, the engine holds this stand-in, which has the calls the engine makes
// (Init with the starting scene, ProcessSceneChange at the end of every active frame, Shutdown)
// and the play flags the frame reads and writes, and the prefab library's two calls
// (LoadAllPrefabs, SaveAllPrefabs). When the real ones are merged: include scene/SceneManager.h
// (and the prefab header) in engine/Engine.h, make EngineSceneManager the real SceneManager,
// call the real LoadAllPrefabs and SaveAllPrefabs, and delete this file and its .cpp.
//
// What the stand-in does: Init files the starting scene as current and loads it through the
// active resource manager; the play requests (PlayScene, PauseScene, StopScene) set the play
// flags and publish the play-control events in their order; a pending scene is switched to at
// the end of the frame (the old scene unloaded, the new one loaded). Entities are filed into no
// sub-scene, nothing is saved when play begins, and stopping does not reload anything.
#pragma once
#include "core/Types.h"
#include "scene/PlayEvents.h"

namespace SceneSeam {

// STUB: the scene manager stand-in.
class SceneManager {
public:
  SceneManager() = default;
  // Unsubscribes the handlers when Shutdown has not.
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // Subscribes the play-control handlers, makes `scene` current and loads it (an unregistered
  // GUID, 0 included, loads nothing).
  void Init(u64 scene);
  // Unsubscribes the handlers.
  void Shutdown();
  // The end-of-frame step: when a scene is pending, unloads the current one and loads the
  // pending one, then forgets the request.
  void ProcessSceneChange();

  // Play requests; each returns false so that later subscribers still run.
  static bool OnPlayScene(void* context, PlayScene event);
  static bool OnPauseScene(void* context, PauseScene event);
  static bool OnStopScene(void* context, StopScene event);

  u64 currentScene = 0;      // the loaded scene
  u64 pendingScene = 0;      // the scene to switch to at the end of the frame; 0: none
  u64 savedScene = 0;        // the scene current when play began; 0 outside play
  bool playing = false;      // play mode is on
  bool paused = true;        // the simulation is paused (edit mode counts as paused)
  bool stepRequest = false;  // one fixed step is requested while paused
  bool stepping = false;     // the current frame runs a requested single step
  bool switching = false;    // true only while ProcessSceneChange unloads and loads

private:
  bool m_Subscribed = false;  // the handlers are subscribed
};

// Loads every prefab (STUB: the prefab library is not built yet; nothing to load).
void LoadAllPrefabs();
// Saves every prefab (STUB: nothing to save).
void SaveAllPrefabs();

}  // namespace SceneSeam

// The engine's scene manager type.
using EngineSceneManager = SceneSeam::SceneManager;
