// Sound slots and sources: the setters that reach the live channel and the bank, and the
// shared groups.
#include "audio/AudioSource.h"

#include <filesystem>

#include "audio/Audio.h"
#include "audio/AudioSystem.h"

namespace Quor {

void ApplyMode3D(const Aural::Channel& channel, bool is3D) {
  // The current mode is read first so that the loop bits survive: a looping 2D channel at 0xA
  // drops to 0x2 when both placement bits are cleared and becomes 0x12 with the 3D bit. An ended
  // channel fails getMode and is left alone.
  Aural::Mode mode = 0;
  if (channel.getMode(&mode) != Aural::Result::OK) return;
  mode &= ~(Aural::MODE_2D | Aural::MODE_3D);
  mode |= is3D ? Aural::MODE_3D : Aural::MODE_2D;
  channel.setMode(mode);
}

void AudioBase::SetAudio(const ResourceHandle& handle) {
  // The handle is stored even when its resource is missing; clipName and the playback fields then
  // keep their earlier values.
  clip = handle;
  const std::shared_ptr<Resource> resource = clip.Get<Resource>();
  if (resource == nullptr) return;
  // Only the last extension is cut, so "door.open.ogg" gives "door.open".
  clipName = std::filesystem::path(resource->path).stem().string();
  // These are direct field writes because SetLoop(false) here would change the bank's sound for
  // other slots using the same file.
  Mute = false;
  Loop = false;
  Volume = 1.0f;
  Pitch = 1.0f;
  Priority = Aural::kDefaultPriority;
  Is3D = false;
}

void AudioBase::SetMute(bool value) {
  Mute = value;
  if (channel) channel.setMute(value);
}

void AudioBase::SetVolume(f32 value) {
  // For a 3D slot this is the undistanced base; the next AttenuateVolumes pass replaces the
  // channel's volume with a scaled one.
  Volume = value;
  if (channel) channel.setVolume(value);
}

void AudioBase::SetPitch(f32 value) {
  Pitch = value;
  if (channel) channel.setPitch(value);
}

void AudioBase::SetPriority(u32 value) {
  Priority = value;
  if (channel) channel.setPriority(static_cast<i32>(value));
}

void AudioBase::Set3D(bool value) {
  Is3D = value;
  if (channel) ApplyMode3D(channel, value);
}

void AudioBase::SetLoop(bool value) {
  // Stored before the lookup, so GroupFor picks the right group at the next start even if the bank
  // has no such sound yet.
  Loop = value;
  const Aural::Sound sound = LookupSound(clipName);
  if (!sound) return;
  if (value) {
    // Both calls are needed: LOOP_NORMAL repeats by the loop count, and -1 makes that endless.
    sound.setMode(Aural::LOOP_NORMAL);
    sound.setLoopCount(-1);
  } else {
    sound.setMode(Aural::LOOP_OFF);
  }
}

AudioSourceGroups::~AudioSourceGroups() {
  // After the system has shut down these handles are stale or empty, and releasing them changes
  // nothing.
  loop.release();
  oneShot.release();
}

AudioSource::AudioSource() {
  if (FmodSystem == nullptr) return;
  auto made = std::make_shared<AudioSourceGroups>();
  // A new group starts under the layer's own master, so the addGroup calls below are what bring it
  // under the game's BGM and SFX volume and mute.
  FmodSystem->createChannelGroup(nullptr, &made->loop);
  FmodSystem->createChannelGroup(nullptr, &made->oneShot);
  BGMChannelGroup.addGroup(made->loop, true, nullptr);
  SFXChannelGroup.addGroup(made->oneShot, true, nullptr);
  groups = std::move(made);
}

Aural::ChannelGroup AudioSource::LoopGroup() const { return groups != nullptr ? groups->loop : BGMChannelGroup; }

Aural::ChannelGroup AudioSource::OneShotGroup() const {
  return groups != nullptr ? groups->oneShot : SFXChannelGroup;
}

Aural::ChannelGroup AudioSource::GroupFor(const AudioBase& slot) const {
  return slot.Loop ? LoopGroup() : OneShotGroup();
}

}  // namespace Quor
