// SEAM (scene manager): the stand-in's play flags and scene switch; see engine/SceneManagerSeam.h.
#include "engine/SceneManagerSeam.h"

#include "core/Event.h"
#include "resources/ResourceManager.h"

namespace SceneSeam {

// Subscribe was given this object's address, so the handlers have to be gone before the object is.
SceneManager::~SceneManager() { Shutdown(); }

void SceneManager::Init(u64 scene) {
  // A second Init changes and loads the scene but doesn't subscribe the handlers again.
  if (!m_Subscribed) {
    Core::Event::Subscribe<PlayScene>(&SceneManager::OnPlayScene, this);
    Core::Event::Subscribe<PauseScene>(&SceneManager::OnPauseScene, this);
    Core::Event::Subscribe<StopScene>(&SceneManager::OnStopScene, this);
    m_Subscribed = true;
  }
  currentScene = scene;
  if (ResourceManager* resources = ResourceManager::Active()) resources->LoadResource(scene, false);
}

void SceneManager::Shutdown() {
  // Makes a repeated call harmless, such as the destructor's after an explicit Shutdown.
  if (!m_Subscribed) return;
  Core::Event::Unsubscribe<PlayScene>(&SceneManager::OnPlayScene, this);
  Core::Event::Unsubscribe<PauseScene>(&SceneManager::OnPauseScene, this);
  Core::Event::Unsubscribe<StopScene>(&SceneManager::OnStopScene, this);
  m_Subscribed = false;
}

void SceneManager::ProcessSceneChange() {
  if (pendingScene == 0) return;
  // In play mode the switch is bracketed by StopInit before the old scene is unloaded and PlayInit
  // after the new one is loaded. Outside play neither is published.
  if (playing) Core::Event::Publish(StopInit{});
  switching = true;
  ResourceManager* resources = ResourceManager::Active();
  if (resources != nullptr) resources->UnloadResource(currentScene, false);
  currentScene = pendingScene;
  if (resources != nullptr) resources->LoadResource(currentScene, false);
  switching = false;
  if (resources != nullptr) resources->LoadAllResources(false);
  pendingScene = 0;
  if (playing) Core::Event::Publish(PlayInit{});
}

bool SceneManager::OnPlayScene(void* context, PlayScene) {
  auto* self = static_cast<SceneManager*>(context);
  // A repeated play request must not overwrite savedScene, which holds the scene that was current
  // when play began.
  if (self->playing) return false;
  self->playing = true;
  self->savedScene = self->currentScene;
  Core::Event::Publish(FirstPlay{});
  Core::Event::Publish(PlayInit{});
  // Published rather than assigned, so OnPauseScene clears the flag and any other subscriber hears
  // of it too.
  Core::Event::Publish(PauseScene{false});
  return false;
}

bool SceneManager::OnPauseScene(void* context, PauseScene event) {
  static_cast<SceneManager*>(context)->paused = event.paused;
  return false;
}

bool SceneManager::OnStopScene(void* context, StopScene) {
  auto* self = static_cast<SceneManager*>(context);
  if (!self->playing) return false;
  // Cleared before the events go out, so a further StopScene finds play already off and publishes
  // nothing.
  self->playing = false;
  Core::Event::Publish(PauseScene{true});
  Core::Event::Publish(StopInit{});
  Core::Event::Publish(LastStop{});
  self->savedScene = 0;
  return false;
}

void LoadAllPrefabs() {}

void SaveAllPrefabs() {}

}  // namespace SceneSeam
