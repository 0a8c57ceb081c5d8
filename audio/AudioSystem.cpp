// The audio system: the process-wide sound objects, the settings onto the groups, the frame's
// placement, listener and attenuation passes, and the play, pause, focus and enable handlers.
#include "audio/AudioSystem.h"

#include <cmath>

#include "audio/Audio.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "core/Event.h"
#include "core/Log.h"
#include "resources/ResourceHandle.h"
#include "scene/Transform.h"

namespace Quor {

Aural::System* FmodSystem = nullptr;
Aural::ChannelGroup MasterChannelGroup;
Aural::ChannelGroup BGMChannelGroup;
Aural::ChannelGroup SFXChannelGroup;

namespace {

constexpr int kChannels = 32;

// Two separate reasons to mute are kept apart and combined in ApplyMasterMute, so lifting one does
// not undo the other: with MasterMute set, reactivating the listener leaves the master muted.
bool g_SettingsMute = false;  // MasterMute
bool g_ListenerMute = false;  // the last AudioListener::SetActive was false

void ApplyMasterMute() { MasterChannelGroup.setMute(g_SettingsMute || g_ListenerMute); }

Aural::Vector ToLayer(const Core::Math::Vec3& v) { return Aural::Vector{v.x, v.y, v.z}; }

// Starts the slots of `source` whose "Active" and "PlayOnAwake" are set.
void PlayOnAwake(AudioSource& source) {
  for (AudioBase& slot : source.sounds) {
    // The group is chosen at each start from the slot's current Loop value, so a slot whose Loop
    // changed moves to the other group only when it is started again.
    if (slot.Active && slot.PlayOnAwake) PlaySoundByName(slot.clipName, slot, source.GroupFor(slot));
  }
}

}  // namespace

void ApplyAudioSettings(const AudioSettings& settings) {
  SetMasterVolume(settings.MasterVolume);
  SetBGMVolume(settings.BGMVolume);
  SetBGMMute(settings.BGMMute);
  SetSFXVolume(settings.SFXVolume);
  SetSFXMute(settings.SFXMute);
  // This goes through g_SettingsMute rather than straight to the group, so applying the settings
  // keeps a mute that came from the listener.
  SetMasterMute(settings.MasterMute);
}

void SetMasterVolume(f32 volume) { MasterChannelGroup.setVolume(volume); }
void SetMasterMute(bool mute) {
  g_SettingsMute = mute;
  ApplyMasterMute();
}
void SetBGMVolume(f32 volume) { BGMChannelGroup.setVolume(volume); }
void SetBGMMute(bool mute) { BGMChannelGroup.setMute(mute); }
void SetSFXVolume(f32 volume) { SFXChannelGroup.setVolume(volume); }
void SetSFXMute(bool mute) { SFXChannelGroup.setMute(mute); }
void SetListenerMute(bool mute) {
  g_ListenerMute = mute;
  ApplyMasterMute();
}

void PlayOnAwakeSources(AllAudioSourcesQuery* query) {
  if (query == nullptr) return;
  query->ForEach([](AudioSource& source) { PlayOnAwake(source); });
}

// The result goes to the channel only and slot.Volume stays as the base, so the attenuation does
// not build up from frame to frame. With Volume 0.8 and MaxDistance 500, a distance of 125 gives
// 0.8 x 0.75 = 0.6, and 500 or more gives 0.
void AttenuateVolumes(const Transform& transform, AudioSource& source, const Core::Math::Vec3& listener) {
  const Core::Math::Vec3& at = transform.GetPosition();
  const float dx = at.x - listener.x, dy = at.y - listener.y, dz = at.z - listener.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  for (AudioBase& slot : source.sounds) {
    if (!slot.Is3D || !slot.channel) continue;
    // A MaxDistance of 0 gives 0 / 0 at the listener; the layer takes the NaN as silence.
    slot.channel.setVolume(d <= slot.MaxDistance ? slot.Volume * (1.0f - d / slot.MaxDistance) : 0.0f);
  }
}

AudioSystem::AudioSystem(AudioSystemLink link) : m_Link(std::move(link)) {}

void AudioSystem::Init() {
  // A second Init while the system runs keeps the existing system and groups and goes on to the
  // subscriptions and settings.
  if (FmodSystem == nullptr) {
    Aural::System* system = nullptr;
    Aural::System_Create(&system);
    // The output has to be chosen before init; the layer refuses the setting afterwards.
    system->setOutput(m_Link.output);
    if (system->init(kChannels, 0, nullptr) != Aural::Result::OK) {
      Core::Log::App()->error("Audio: the sound system could not be started; the game plays without sound");
      // FmodSystem stays null and the three groups stay empty handles. The handlers are still
      // subscribed and the settings still applied, but calls on empty handles change nothing, so
      // the rest of the game needs no special case.
      system->release();
    } else {
      FmodSystem = system;
      FmodSystem->createChannelGroup(nullptr, &BGMChannelGroup);
      FmodSystem->createChannelGroup(nullptr, &SFXChannelGroup);
      FmodSystem->createChannelGroup(nullptr, &MasterChannelGroup);
      // BGM and SFX are created beside the master group and moved below it here. Without this,
      // stopping, pausing or muting MasterChannelGroup would not reach the source groups under
      // them.
      MasterChannelGroup.addGroup(BGMChannelGroup, true, nullptr);
      MasterChannelGroup.addGroup(SFXChannelGroup, true, nullptr);
    }
  }
  // Guards against subscribing twice, which would make one event run each handler two times.
  if (m_Subscriptions.Empty()) {
    m_Subscriptions.Add<PlayInit>(&AudioSystem::OnPlayInit, this);
    m_Subscriptions.Add<StopInit>(&AudioSystem::OnStopInit, this);
    m_Subscriptions.Add<PauseScene>(&AudioSystem::OnPauseScene, this);
    m_Subscriptions.Add<WindowActiveEvent>(&AudioSystem::OnWindowActive, this);
    m_Subscriptions.Add<WindowInactiveEvent>(&AudioSystem::OnWindowInactive, this);
    m_Subscriptions.Add<Zolt::ComponentAdded<Zolt::Disabled>>(&AudioSystem::OnDisabledAdded, this);
    m_Subscriptions.Add<Zolt::ComponentRemoved<Zolt::Disabled>>(&AudioSystem::OnDisabledRemoved, this);
  }
  // Cleared before the settings are applied, so that the SetMasterMute call at their end works out
  // the master's mute from MasterMute alone.
  g_ListenerMute = false;
  ApplyAudioSettings(m_Link.audioSettings != nullptr ? *m_Link.audioSettings : AudioSettings());
}

void AudioSystem::Shutdown() {
  // Handlers go first, so no event reaches the groups during the teardown, and they go even when
  // the sound system never started.
  m_Subscriptions.Clear();
  if (FmodSystem == nullptr) return;
  // The bank is emptied while the system is still open, because closing it makes every sound
  // handle stale.
  ClearSoundTable();
  BGMChannelGroup.release();
  SFXChannelGroup.release();
  MasterChannelGroup.release();
  FmodSystem->close();
  FmodSystem->release();
  // Null again, this makes Update return early, new AudioSource objects go without groups, and a
  // later Init start afresh.
  FmodSystem = nullptr;
  // A stale handle still tests true as a bool, so the globals are reset to empty ones rather than
  // left as they are.
  BGMChannelGroup = Aural::ChannelGroup();
  SFXChannelGroup = Aural::ChannelGroup();
  MasterChannelGroup = Aural::ChannelGroup();
  g_SettingsMute = false;
  g_ListenerMute = false;
}

// FmodSystem must not be null here; Update checks it before visiting the listeners. The position
// is also handed back to the caller, which needs it for the attenuation pass.
void AudioSystem::UpdateListener(Transform& transform, AudioListener&, Core::Math::Vec3& position) {
  position = transform.GetPosition();
  const Core::Math::Quaternion& rotation = transform.GetRotation();
  // The local +Z and +Y axes are turned into world space; an identity rotation gives forward (0,
  // 0, 1) and up (0, 1, 0).
  Core::Math::Vec3 forward = rotation.Rotate(Core::Math::Vec3{0.0f, 0.0f, 1.0f});
  Core::Math::Vec3 up = rotation.Rotate(Core::Math::Vec3{0.0f, 1.0f, 0.0f});
  forward.Normalize();
  up.Normalize();
  const Aural::Vector at = ToLayer(position), f = ToLayer(forward), u = ToLayer(up);
  FmodSystem->set3DListenerAttributes(0, &at, nullptr, &f, &u);
  // This is the call that carries the listener and the channel positions to the output, which is
  // why Update places the sources before it visits the listeners.
  FmodSystem->update();
}

void AudioSystem::Update() {
  if (m_Link.SimulationPaused() || FmodSystem == nullptr || m_Link.world == nullptr) return;
  Zolt::EntityManager& entities = m_Link.world->entityManager;
  AudioSourceQuery* sources = entities.GetQuery<AudioSourceQuery>();
  AudioListenerQuery* listeners = entities.GetQuery<AudioListenerQuery>();
  if (sources == nullptr || listeners == nullptr) return;

  sources->ForEach([](Transform& transform, AudioSource& source) {
    const Aural::Vector at = ToLayer(transform.GetPosition());
    for (AudioBase& slot : source.sounds) {
      // An ended channel still passes this test, but its handle is stale and the layer ignores the
      // call.
      if (slot.channel) slot.channel.set3DAttributes(&at, nullptr);
    }
  });

  // With no active listener this stays at the origin, and the 3D slots are then attenuated by
  // their distance from there. With several, it ends as the position of the last one visited.
  Core::Math::Vec3 listener{0.0f, 0.0f, 0.0f};
  listeners->ForEach([this, &listener](Transform& transform, AudioListener& l) {
    if (l.Active) UpdateListener(transform, l, listener);
  });

  // The listener position is final by now, so the jobs only read it. Each job writes to the
  // channels of its own row, and the layer accepts setVolume from any thread.
  const Core::Math::Vec3* at = &listener;
  sources->ParallelForEach(
      [at](Transform& transform, AudioSource& source) { AttenuateVolumes(transform, source, *at); }, {1, 2, 2});
}

bool AudioSystem::OnPlayInit(void* self, PlayInit) {
  const AudioSystem& system = *static_cast<AudioSystem*>(self);
  if (system.m_Link.world != nullptr) {
    PlayOnAwakeSources(system.m_Link.world->entityManager.GetQuery<AllAudioSourcesQuery>());
  }
  return false;
}

bool AudioSystem::OnStopInit(void*, StopInit) {
  // This ends every channel below the master. The slots keep their handles, now stale, until their
  // next start.
  MasterChannelGroup.stop();
  return false;
}

bool AudioSystem::OnPauseScene(void*, PauseScene event) {
  // The window handlers below write this same pause flag, so whichever event came last decides it.
  MasterChannelGroup.setPaused(event.paused);
  return false;
}

bool AudioSystem::OnWindowActive(void*, WindowActiveEvent) {
  MasterChannelGroup.setPaused(false);
  return false;
}

bool AudioSystem::OnWindowInactive(void*, WindowInactiveEvent) {
  MasterChannelGroup.setPaused(true);
  return false;
}

bool AudioSystem::OnDisabledAdded(void* self, Zolt::ComponentAdded<Zolt::Disabled> event) {
  const AudioSystem& system = *static_cast<AudioSystem*>(self);
  Zolt::World* world = system.m_Link.world;
  if (system.m_Link.SimulationPaused() || world == nullptr) return false;
  if (AudioSource* source = Zolt::World::GetComponent<AudioSource>(world, event.entity)) {
    for (AudioBase& slot : source->sounds) {
      // Stopping ends the channel rather than pausing it, so removing Disabled later starts the
      // sound from its beginning. Slots are stopped whatever their Active and PlayOnAwake say.
      if (slot.channel) slot.channel.stop();
    }
  }
  return false;
}

bool AudioSystem::OnDisabledRemoved(void* self, Zolt::ComponentRemoved<Zolt::Disabled> event) {
  const AudioSystem& system = *static_cast<AudioSystem*>(self);
  Zolt::World* world = system.m_Link.world;
  if (system.m_Link.SimulationPaused() || world == nullptr) return false;
  const u64 guid = system.m_Link.CurrentScene();
  // A GUID of 0 means no current scene. Together with the loaded check below, this keeps entities
  // from starting sounds when Disabled is removed before their scene is ready.
  if (guid == 0) return false;
  const ResourceHandle scene = ResourceHandle::ConstructFromGUID(guid);
  const std::shared_ptr<Resource> resource = scene.Get<Resource>();
  if (resource == nullptr || !resource->loaded) return false;
  if (AudioSource* source = Zolt::World::GetComponent<AudioSource>(world, event.entity)) PlayOnAwake(*source);
  return false;
}

}  // namespace Quor
