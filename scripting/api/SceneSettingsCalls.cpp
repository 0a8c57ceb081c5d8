// The internal calls of the C# classes SceneManager (3: switch scene, add and remove a sub-scene
// of the current scene) and Settings (14: full screen, and the master, BGM and SFX volumes and
// mutes).
//
// A scene or sub-scene arrives as an object whose `_id` holds the asset's GUID; 0, or a null
// object, names none: the call warns and changes nothing. A GUID that is not 0 is taken as it
// is: the end-of-frame switch deals with one that names no scene. A switch is only asked for
// here (the scene manager's pending scene), so the last LoadScene of a frame wins and one switch
// happens.
//
// The Settings setters store into the engine's AudioSettings (written to "Audio.ini" at
// shutdown) and then set the group's volume or mute through the audio system's own setters (the
// master's mute joins the audio listener's there); the getters read the stored value. Volumes
// and mutes are stored as given.
#include <mono/metadata/object.h>

#include "audio/AudioSettings.h"
#include "audio/AudioSystem.h"
#include "core/Log.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scripting/Marshalling.h"
#include "scripting/ScriptingLink.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

// ---- SceneManager ----

// The scene's GUID; 0 for a null object or an unset one (warned with `warning`).
u64 SceneId(MonoObject* scene, const char* warning) {
  const u64 id = MonoWrapper::GetIdField(scene);
  if (id == 0) Core::Log::App()->warn("{0}", warning);
  return id;
}

// The current scene, or null (no scene manager or no current scene).
std::shared_ptr<Scene> CurrentScene() {
  const SceneManager* scenes = ScriptLink().sceneManager;
  return scenes != nullptr ? scenes->GetCurrentScene() : nullptr;
}

void LoadScene(MonoObject* scene) {
  const u64 id = SceneId(scene, "LoadScene referenced scene is Null");
  SceneManager* scenes = ScriptLink().sceneManager;
  if (id != 0 && scenes != nullptr) scenes->pendingScene = id;
}
void AddSubScene(MonoObject* subscene) {
  const u64 id = SceneId(subscene, "AddSubScene referenced scene is Null");
  if (id == 0) return;
  const std::shared_ptr<Scene> current = CurrentScene();
  if (current == nullptr) return;
  current->subscenes.insert(id);
  if (current->activeSubscene == 0) current->activeSubscene = id;
}
void RemoveSubScene(MonoObject* subscene) {
  const u64 id = SceneId(subscene, "RemoveSubScene referenced scene is Null");
  if (id == 0) return;
  if (const std::shared_ptr<Scene> current = CurrentScene()) current->RemoveSubscene(id);
}

}  // namespace

// The Settings calls; their own namespace keeps them apart from the audio system's functions of
// the same names.
namespace SettingsCalls {
namespace {

// The engine's audio settings; a scratch value when the link has none, so the calls stay safe.
AudioSettings& Audio() {
  static AudioSettings unlinked;
  AudioSettings* settings = ScriptLink().audioSettings;
  return settings != nullptr ? *settings : unlinked;
}

void SetFullscreen(bool on) {
  if (ScriptLink().setFullscreen) ScriptLink().setFullscreen(on);
}
bool GetFullscreen() { return ScriptLink().fullscreen && ScriptLink().fullscreen(); }

void SetMasterVolume(f32 v) {
  Audio().MasterVolume = v;
  Quor::SetMasterVolume(v);
}
f32 GetMasterVolume() { return Audio().MasterVolume; }
void SetBGMVolume(f32 v) {
  Audio().BGMVolume = v;
  Quor::SetBGMVolume(v);
}
f32 GetBGMVolume() { return Audio().BGMVolume; }
f32 GetSFXVolume() { return Audio().SFXVolume; }
void SetSFXVolume(f32 v) {
  Audio().SFXVolume = v;
  Quor::SetSFXVolume(v);
}
void SetMasterMute(bool mute) {
  Audio().MasterMute = mute;
  Quor::SetMasterMute(mute);
}
bool GetMasterMute() { return Audio().MasterMute; }
void SetBGMMute(bool mute) {
  Audio().BGMMute = mute;
  Quor::SetBGMMute(mute);
}
bool GetBGMMute() { return Audio().BGMMute; }
void SetSFXMute(bool mute) {
  Audio().SFXMute = mute;
  Quor::SetSFXMute(mute);
}
bool GetSFXMute() { return Audio().SFXMute; }

}  // namespace
}  // namespace SettingsCalls

void RegisterSceneManagerCalls() {
  AddInternalCall<&LoadScene>("LoadScene", "SceneManager");
  AddInternalCall<&AddSubScene>("AddSubScene", "SceneManager");
  AddInternalCall<&RemoveSubScene>("RemoveSubScene", "SceneManager");
}

void RegisterSettingsCalls() {
  AddInternalCall<&SettingsCalls::SetFullscreen>("SetFullscreen", "Settings");
  AddInternalCall<&SettingsCalls::GetFullscreen>("GetFullscreen", "Settings");
  AddInternalCall<&SettingsCalls::SetMasterVolume>("SetMasterVolume", "Settings");
  AddInternalCall<&SettingsCalls::GetMasterVolume>("GetMasterVolume", "Settings");
  AddInternalCall<&SettingsCalls::SetBGMVolume>("SetBGMVolume", "Settings");
  AddInternalCall<&SettingsCalls::GetBGMVolume>("GetBGMVolume", "Settings");
  AddInternalCall<&SettingsCalls::GetSFXVolume>("GetSFXVolume", "Settings");
  AddInternalCall<&SettingsCalls::SetSFXVolume>("SetSFXVolume", "Settings");
  AddInternalCall<&SettingsCalls::SetMasterMute>("SetMasterMute", "Settings");
  AddInternalCall<&SettingsCalls::GetMasterMute>("GetMasterMute", "Settings");
  AddInternalCall<&SettingsCalls::SetBGMMute>("SetBGMMute", "Settings");
  AddInternalCall<&SettingsCalls::GetBGMMute>("GetBGMMute", "Settings");
  AddInternalCall<&SettingsCalls::SetSFXMute>("SetSFXMute", "Settings");
  AddInternalCall<&SettingsCalls::GetSFXMute>("GetSFXMute", "Settings");
}

}  // namespace Quor
