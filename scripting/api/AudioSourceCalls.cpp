// The 17 internal calls of the C# class AudioSource: play, pause, stop, delayed play, the slot's
// volume, pitch, priority, mute and loop, fades, and whether any slot plays.
//
// The first argument is the wrapper's `native_handle` (the entity id, resolved at every call);
// every call but GetIsPlaying_Internal names a slot by its clip name: the first slot of the
// list whose clip name equals it byte for byte. No slot (or the null wrapper) does nothing and
// gives 0 or false; a gone entity or component does the same after one warning per entity and
// call. The setters are the slot's own (AudioBase), so they reach the live channel as the
// inspector's do. A channel that ended is a stale handle to the sound layer: pausing, stopping
// or fading it does nothing and it counts as not playing.
#include "scripting/api/AudioSourceCalls.h"

#include <string>

#include <mono/metadata/object.h>

#include "audio/Audio.h"
#include "audio/AudioSource.h"
#include "audio/layer/Aural.h"
#include "core/Log.h"
#include "scripting/MonoWrapper.h"
#include "scripting/ScriptingLink.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

f32 DelayedPlayTimer = 0.0f;

namespace {

// The wrapper's source and its first slot named `name`; false when either is missing.
bool Find(void* handle, MonoString* name, const char* call, AudioSource*& source, AudioBase*& slot) {
  source = ResolveHandle<AudioSource>(handle, call);
  if (source == nullptr || name == nullptr) return false;
  const std::string clip = MonoWrapper::ToStdString(name);
  for (AudioBase& s : source->sounds) {
    if (s.clipName == clip) {
      slot = &s;
      return true;
    }
  }
  return false;
}

AudioBase* Slot(void* handle, MonoString* name, const char* call) {
  AudioSource* source = nullptr;
  AudioBase* slot = nullptr;
  return Find(handle, name, call, source, slot) ? slot : nullptr;
}

// Starts the slot in the group its "Loop" picks; its "Active" flag is not asked.
void Start(const AudioSource& source, AudioBase& slot) { PlaySoundByName(slot.clipName, slot, source.GroupFor(slot)); }

void PlayAudio(void* h, MonoString* name) {
  AudioSource* source = nullptr;
  AudioBase* slot = nullptr;
  if (Find(h, name, "PlayAudio_Internal", source, slot)) Start(*source, *slot);
}
void PauseAudio(void* h, MonoString* name, bool paused) {
  if (AudioBase* slot = Slot(h, name, "PauseAudio_Internal")) slot->channel.setPaused(paused);
}
void StopAudio(void* h, MonoString* name) {
  if (AudioBase* slot = Slot(h, name, "StopAudio_Internal")) slot->channel.stop();
}
// Advances the shared timer by this frame's delta; once it reaches `delay`, resets it and starts
// the slot (the timer is reset even when no slot matches).
void PlayAudioDelayed(void* h, MonoString* name, f32 delay) {
  const f32* delta = ScriptLink().deltaTime;
  DelayedPlayTimer += delta != nullptr ? *delta : 0.0f;
  if (delay > DelayedPlayTimer) return;
  DelayedPlayTimer = 0.0f;
  AudioSource* source = nullptr;
  AudioBase* slot = nullptr;
  if (Find(h, name, "PlayAudioDelayed_Internal", source, slot)) Start(*source, *slot);
}
void SetVolume(void* h, MonoString* name, f32 v) {
  if (AudioBase* slot = Slot(h, name, "SetVolume_Internal")) slot->SetVolume(v);
}
f32 GetVolume(void* h, MonoString* name) {
  const AudioBase* slot = Slot(h, name, "GetVolume_Internal");
  return slot != nullptr ? slot->Volume : 0.0f;
}
void SetPitch(void* h, MonoString* name, f32 v) {
  if (AudioBase* slot = Slot(h, name, "SetPitch_Internal")) slot->SetPitch(v);
}
f32 GetPitch(void* h, MonoString* name) {
  const AudioBase* slot = Slot(h, name, "GetPitch_Internal");
  return slot != nullptr ? slot->Pitch : 0.0f;
}
// Stored unsigned, as the slot keeps it; the layer refuses a channel priority above 256.
void SetPriority(void* h, MonoString* name, i32 v) {
  if (AudioBase* slot = Slot(h, name, "SetPriority_Internal")) slot->SetPriority(static_cast<u32>(v));
}
i32 GetPriority(void* h, MonoString* name) {
  const AudioBase* slot = Slot(h, name, "GetPriority_Internal");
  return slot != nullptr ? static_cast<i32>(slot->Priority) : 0;
}
void SetMute(void* h, MonoString* name, bool v) {
  if (AudioBase* slot = Slot(h, name, "SetMute_Internal")) slot->SetMute(v);
}
bool GetMute(void* h, MonoString* name) {
  const AudioBase* slot = Slot(h, name, "GetMute_Internal");
  return slot != nullptr && slot->Mute;
}
void SetLoop(void* h, MonoString* name, bool v) {
  if (AudioBase* slot = Slot(h, name, "SetLoop_Internal")) slot->SetLoop(v);
}
bool GetLoop(void* h, MonoString* name) {
  const AudioBase* slot = Slot(h, name, "GetLoop_Internal");
  return slot != nullptr && slot->Loop;
}

// Two fade points on the slot's channel: `from` at the parent clock and `to` `seconds` of mix
// samples later. A slot never started warns with `warning`; an ended channel does nothing.
void Fade(void* h, MonoString* name, f32 seconds, bool in, const char* call, const char* warning) {
  AudioBase* slot = Slot(h, name, call);
  if (slot == nullptr) return;
  if (!slot->channel) {
    Core::Log::App()->warn("{0}", warning);
    return;
  }
  Aural::System* system = nullptr;
  int rate = 0;
  u64 now = 0;
  if (slot->channel.getSystemObject(&system) != Aural::Result::OK || system == nullptr) return;
  if (system->getSoftwareFormat(&rate, nullptr, nullptr) != Aural::Result::OK) return;
  if (slot->channel.getDSPClock(nullptr, &now) != Aural::Result::OK) return;
  const f32 span = static_cast<f32>(rate) * seconds;
  const u64 length = span > 0.0f ? static_cast<u64>(span) : 0;  // a negative or NaN time: at once
  slot->channel.addFadePoint(now, in ? 0.0f : slot->Volume);
  slot->channel.addFadePoint(now + length, in ? slot->Volume : 0.0f);
}
void FadeIn(void* h, MonoString* name, f32 seconds) {
  Fade(h, name, seconds, true, "FadeIn_Internal", "Audio channel is null, make sure to call Play first before FadeIn");
}
void FadeOut(void* h, MonoString* name, f32 seconds) {
  Fade(h, name, seconds, false, "FadeOut_Internal", "Audio channel is null, make sure to call Play first before FadeOut");
}

bool GetIsPlaying(void* h) {
  const AudioSource* source = ResolveHandle<AudioSource>(h, "GetIsPlaying_Internal");
  if (source == nullptr) return false;
  for (const AudioBase& slot : source->sounds) {
    bool playing = false;
    if (slot.channel.isPlaying(&playing) == Aural::Result::OK && playing) return true;
  }
  return false;
}

}  // namespace

void RegisterAudioSourceCalls() {
  AddInternalCall<&PlayAudio>("PlayAudio_Internal", "AudioSource");
  AddInternalCall<&PauseAudio>("PauseAudio_Internal", "AudioSource");
  AddInternalCall<&StopAudio>("StopAudio_Internal", "AudioSource");
  AddInternalCall<&PlayAudioDelayed>("PlayAudioDelayed_Internal", "AudioSource");
  AddInternalCall<&SetVolume>("SetVolume_Internal", "AudioSource");
  AddInternalCall<&GetVolume>("GetVolume_Internal", "AudioSource");
  AddInternalCall<&SetPitch>("SetPitch_Internal", "AudioSource");
  AddInternalCall<&GetPitch>("GetPitch_Internal", "AudioSource");
  AddInternalCall<&SetPriority>("SetPriority_Internal", "AudioSource");
  AddInternalCall<&GetPriority>("GetPriority_Internal", "AudioSource");
  AddInternalCall<&SetMute>("SetMute_Internal", "AudioSource");
  AddInternalCall<&GetMute>("GetMute_Internal", "AudioSource");
  AddInternalCall<&SetLoop>("SetLoop_Internal", "AudioSource");
  AddInternalCall<&GetLoop>("GetLoop_Internal", "AudioSource");
  AddInternalCall<&FadeIn>("FadeIn_Internal", "AudioSource");
  AddInternalCall<&FadeOut>("FadeOut_Internal", "AudioSource");
  AddInternalCall<&GetIsPlaying>("GetIsPlaying_Internal", "AudioSource");
}

}  // namespace Quor
