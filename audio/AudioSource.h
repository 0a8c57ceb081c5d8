// The sound slots of an entity: Quor::AudioBase, one slot (a sound file of the bank with its
// playback settings and the channel of its last start), and Quor::AudioSource, the component
// (type id 15, serialized and reflected "AudioSource") holding a list of slots and two mixing
// groups of its own: a loop group under BGMChannelGroup for the slots that loop and a one-shot
// group under SFXChannelGroup for the others.
//
// The setters act on what plays: volume, pitch, priority, mute and 3D reach the slot's live
// channel (the layer ignores a channel that has ended), and "Loop" changes the shared sound in
// the bank, so it reaches every later start of that file from any slot. They run whenever a
// property is set through the reflection: the inspector, undo and redo, scene and prefab reads
// (in registration order: "Audio" first resets six fields, the later properties restore them),
// and the C# calls.
//
// The two groups are shared by count: a copy of a source (prefab instance, duplicate, the
// world's row copies) plays into the same groups, and the last copy to go releases them; the
// channels still playing in them pass to BGMChannelGroup and SFXChannelGroup and play on to
// their end. A source made while the audio system does not run has no groups; its slots then
// play straight into BGMChannelGroup and SFXChannelGroup.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <rttr/rttr_enable.h>

#include "audio/layer/Aural.h"
#include "core/Types.h"
#include "ecs/ComponentFamily.h"
#include "resources/ResourceHandle.h"

namespace Quor {

// One sound slot.
struct AudioBase {
  bool Active = true;                     // takes part in the automatic starts (PlayOnAwake)
  ResourceHandle clip{".ogg"};            // "Audio": the Audio resource, the sound file
  std::string clipName;                   // stem of the clip's file name: its name in the bank
  bool Mute = false;                      // channel muted
  bool PlayOnAwake = true;                // started when play begins and when re-enabled in play
  bool Loop = false;                      // the bank's sound loops; the slot plays in the loop group
  u32 Priority = Aural::kDefaultPriority;  // channel priority (0 most important, 256 least)
  f32 Volume = 1.0f;                      // linear volume; for a 3D slot the value at distance 0
  f32 Pitch = 1.0f;                       // pitch factor
  bool Is3D = false;                      // "3D": placed in 3D and attenuated by distance
  f32 MaxDistance = 500.0f;               // distance at which a 3D slot falls silent
  Aural::Channel channel;                 // the channel of the last start; kept after it ends

  // Copies and moves take every field, the channel too: two copies control the same channel.

  // --- Getters (the reflected properties read through these) ---

  const ResourceHandle& GetAudio() const { return clip; }
  bool GetMute() const { return Mute; }
  bool GetLoop() const { return Loop; }
  u32 GetPriority() const { return Priority; }
  f32 GetVolume() const { return Volume; }
  f32 GetPitch() const { return Pitch; }
  bool Get3D() const { return Is3D; }

  // --- Setters: each stores the value first ---

  // Copies the handle; when its resource exists, clipName := the stem of its path and Mute,
  // Loop, Volume, Pitch, Priority and 3D go back to their defaults (fields only: the live
  // channel and the bank's sound are not touched). Active, PlayOnAwake and MaxDistance stay.
  void SetAudio(const ResourceHandle& handle);
  // Live channel muted or not.
  void SetMute(bool value);
  // Live channel volume.
  void SetVolume(f32 value);
  // Live channel pitch.
  void SetPitch(f32 value);
  // Live channel priority (as a signed number; the layer refuses one above 256).
  void SetPriority(u32 value);
  // Live channel switched to 3D or 2D (mode bits 0x10 and 0x8).
  void Set3D(bool value);
  // The bank's sound under clipName (exactly, no extension cut): true sets it looping forever
  // (mode 0x2, loop count -1), false playing once (mode 0x1). Nothing else when the bank does
  // not hold it yet; the live channel is not touched.
  void SetLoop(bool value);

  RTTR_ENABLE()
};

// Switches `channel` to 3D or 2D as AudioBase::Set3D does: its mode with the 2D and 3D bits
// cleared, then the one wanted set.
void ApplyMode3D(const Aural::Channel& channel, bool is3D);

// The two groups of a source, released when the last source sharing them goes.
struct AudioSourceGroups {
  Aural::ChannelGroup loop;     // child of BGMChannelGroup
  Aural::ChannelGroup oneShot;  // child of SFXChannelGroup
  AudioSourceGroups() = default;
  AudioSourceGroups(const AudioSourceGroups&) = delete;
  AudioSourceGroups& operator=(const AudioSourceGroups&) = delete;
  // Releases both; their channels pass to BGMChannelGroup and SFXChannelGroup.
  ~AudioSourceGroups();
};

struct AudioSource {
  std::vector<AudioBase> sounds;             // "AudioSource": the slots, in inspector order
  std::shared_ptr<AudioSourceGroups> groups;  // shared with the copies; null without a system

  // An empty list and two new groups under BGMChannelGroup and SFXChannelGroup, the loop group
  // first; no groups while the audio system does not run.
  AudioSource();

  // The group a slot's start plays in: the loop group when its "Loop" is set, the one-shot
  // group otherwise (BGMChannelGroup or SFXChannelGroup for a source without groups).
  Aural::ChannelGroup GroupFor(const AudioBase& slot) const;
  Aural::ChannelGroup LoopGroup() const;
  Aural::ChannelGroup OneShotGroup() const;
};

// Registers AudioBase ("AudioBase", ten properties), AudioSource ("AudioSource", display name
// U+F028 " Audio Source") and AudioListener ("AudioListener", display name U+F025
// " Audio Listener"), the Audio resource class and the settings; later calls do nothing.
void RegisterAudioReflection();

}  // namespace Quor

namespace Zolt {

// Moving a source copies it (the list and the shared groups), as copying does.
template <>
struct ComponentOps<Quor::AudioSource> : DefaultComponentOps<Quor::AudioSource> {
  static constexpr bool kMoveIsCopy = true;
};

}  // namespace Zolt
