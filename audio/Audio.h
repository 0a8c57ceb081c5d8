// The sound bank: one streamed sound for every ".ogg" file below "Assets/Audio/", in the
// process-wide SoundTable keyed by the file's stem, filled by the Audio resource (the resource
// class of ".ogg" files: loading any one of them walks the whole folder). Sounds are started by
// name on a slot's channel with PlaySoundByName.
//
// Names: the table is keyed by the stem (the file name without its folder and its last
// extension, so "door.open.ogg" is "door.open"). A name is looked up as given, then without its
// last extension, then cut at its first "." (StripExtension): "walk", "walk.ogg" and "walk.wav"
// all find walk.ogg, and "door.open" and "door.open.ogg" find door.open.ogg.
//
// The walk goes through the folder and its sub-folders depth first, each folder's entries in
// sorted order, so the file that keeps a stem met twice does not depend on the file system. A
// missing folder is an info line; an entry that cannot be read is a warning and is skipped; a file
// the sound layer refuses gets its warning and no entry. Several loads may walk at once (load
// jobs on workers): a stem is entered once, by the first walk to finish its sound; the others
// release theirs.
//
// The sounds belong to the audio system's FmodSystem: AudioSystem::Shutdown empties the table
// with the system, so an engine started again fills it anew.
#pragma once
#include <mutex>
#include <string>
#include <unordered_map>

#include "audio/layer/Aural.h"
#include "resources/Resource.h"

namespace Quor {

struct AudioBase;

// A sound file: its Load walks the whole audio folder into the bank.
class Audio : public Resource {
public:
  // PreloadAudioClips; true whatever the walk found.
  bool Load() override;
  // Changes nothing and returns true: the bank outlives the resources and scenes that filled it.
  bool Unload() override;

  RTTR_ENABLE(Resource)
};

// The process-wide map from name (file stem, case-sensitive) to sound, with its own mutex.
struct SoundTableType {
  std::mutex mutex;                                     // held by every access
  std::unordered_map<std::string, Aural::Sound> sounds;  // stem -> sound of FmodSystem
};
extern SoundTableType SoundTable;

// The folder the bank is filled from.
inline constexpr const char* kAudioFolder = "Assets/Audio/";

// The name up to, not including, its first "."; the whole name when it holds none.
std::string StripExtension(const std::string& name);
// Walks the audio folder and enters every ".ogg" file whose stem is not in the table yet.
void PreloadAudioClips();
// The sound entered under exactly `key`, or an empty handle.
Aural::Sound LookupSound(const std::string& key);
// The sound `name` finds by the naming rule above, or an empty handle.
Aural::Sound FindSoundByName(const std::string& name);
// Plays the sound `name` finds on a new channel in `group` and makes it the slot's channel,
// switched to 3D or 2D by the slot's "3D" and at volume 0 (3D: the audio system's next update
// gives it its distance volume) or the slot's Volume. No sound: "Sound is not found!" (info,
// "APP") and the slot keeps its channel. A channel the slot had before is not stopped.
void PlaySoundByName(const std::string& name, AudioBase& slot, Aural::ChannelGroup group);
// Releases every sound of the table and empties it (AudioSystem::Shutdown).
void ClearSoundTable();

}  // namespace Quor
