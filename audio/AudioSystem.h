// Quor::AudioSystem ("AudioSystem", frame group, after ScriptingSystem): the one place where the
// sound layer is started, updated and shut down, with the process-wide objects every game sound
// passes through:
//
//   FmodSystem           the sound system; every sound is made and played through it
//   MasterChannelGroup   a group of ours under the system's own master: paused, resumed,
//                        stopped and muted for all game audio
//   BGMChannelGroup      under the master: parent of every AudioSource's loop group
//   SFXChannelGroup      under the master: parent of every AudioSource's one-shot group
//
// Each frame, unless the simulation is paused (and not stepping), it places every slot that has
// a channel at its entity's world position, hands the layer each active listener's position and
// orientation (then update(), once per active listener: the last one visited wins; no update at
// all without one), and attenuates every 3D slot linearly with its distance from that listener
// in parallel jobs: Volume x (1 - d / MaxDistance), 0 beyond MaxDistance. Positions and vectors go
// to the layer as they are (right-handed, as OpenAL; see AudioListener.h for which ear hears
// what).
//
// Events (each handler returns false, so later subscribers still run):
//   PlayInit                      PlayOnAwakeSources over every AudioSource
//   StopInit                      MasterChannelGroup stopped
//   PauseScene                    MasterChannelGroup paused as the event says
//   WindowActiveEvent             MasterChannelGroup resumed (also while the game is paused)
//   WindowInactiveEvent           MasterChannelGroup paused
//   ComponentAdded<Disabled>      the entity's slots stopped (not while paused)
//   ComponentRemoved<Disabled>    its active PlayOnAwake slots started again (not while paused,
//                                 and only with a loaded current scene)
//
// Settings: Init ends by applying the link's AudioSettings through ApplyAudioSettings, the
// function the settings' setters use. The master is muted while MasterMute is set or the last
// AudioListener::SetActive was false.
#pragma once
#include "audio/AudioSettings.h"
#include "audio/AudioSystemLink.h"
#include "audio/layer/Aural.h"
#include "core/Event.h"
#include "core/Math.h"
#include "core/WindowEvents.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "ecs/Tags.h"
#include "ecs/WorldEvents.h"
#include "scene/PlayEvents.h"

namespace Quor {

struct AudioSource;
struct AudioListener;
struct Transform;

// The process-wide audio objects, made by AudioSystem::Init and released by Shutdown (null and
// empty handles outside).
extern Aural::System* FmodSystem;
extern Aural::ChannelGroup MasterChannelGroup;
extern Aural::ChannelGroup BGMChannelGroup;
extern Aural::ChannelGroup SFXChannelGroup;

// The six settings onto the groups: master volume, BGM and SFX volume and mute, and the
// master's mute (with the listener's, below).
void ApplyAudioSettings(const AudioSettings& settings);
// One setting at a time, as the settings window and the C# calls change them.
void SetMasterVolume(f32 volume);
void SetMasterMute(bool mute);
void SetBGMVolume(f32 volume);
void SetBGMMute(bool mute);
void SetSFXVolume(f32 volume);
void SetSFXMute(bool mute);
// The listener's part of the master's mute (AudioListener::SetActive).
void SetListenerMute(bool mute);

using AudioSourceQuery = Zolt::Query<Zolt::Components<Transform, AudioSource>>;
using AudioListenerQuery = Zolt::Query<Zolt::Components<Transform, AudioListener>>;
using AllAudioSourcesQuery = Zolt::Query<Zolt::Components<AudioSource>>;

// Starts every slot of every source of `query` (archetype and row order, slots in list order)
// whose "Active" and "PlayOnAwake" are set, in the group its "Loop" picks.
void PlayOnAwakeSources(AllAudioSourcesQuery* query);
// Sets the volume of every 3D slot of the row that has a channel from its distance to
// `listener` (both engine world positions).
void AttenuateVolumes(const Transform& transform, AudioSource& source, const Core::Math::Vec3& listener);

class AudioSystem final : public Zolt::System {
public:
  explicit AudioSystem(AudioSystemLink link = {});

  // Starts FmodSystem (32 channels) and makes the three groups, BGM and SFX under the master;
  // subscribes the seven handlers in the order above; applies the settings.
  void Init() override;
  // Unsubscribes, empties the sound bank and releases the groups and the system.
  void Shutdown() override;
  // The frame's pass (above).
  void Update() override;

  // The listener pass for one listener: its position, forward (+Z) and up (+Y) to the layer,
  // then the layer's update; `position` takes the listener's position.
  void UpdateListener(Transform& transform, AudioListener& listener, Core::Math::Vec3& position);

  static bool OnPlayInit(void* self, PlayInit event);
  static bool OnStopInit(void* self, StopInit event);
  static bool OnPauseScene(void* self, PauseScene event);
  static bool OnWindowActive(void* self, WindowActiveEvent event);
  static bool OnWindowInactive(void* self, WindowInactiveEvent event);
  static bool OnDisabledAdded(void* self, Zolt::ComponentAdded<Zolt::Disabled> event);
  static bool OnDisabledRemoved(void* self, Zolt::ComponentRemoved<Zolt::Disabled> event);

  const AudioSystemLink& Link() const { return m_Link; }

private:
  AudioSystemLink m_Link;                       // what the engine gives
  Core::Event::Subscriptions m_Subscriptions;  // the seven handlers, from Init to Shutdown
};

}  // namespace Quor
