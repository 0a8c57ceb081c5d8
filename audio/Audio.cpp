// The sound bank: the folder walk, the table, lookups by name and starting a slot's sound.
#include "audio/Audio.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/AudioSystem.h"
#include "core/Log.h"

namespace Quor {

// Fills a process-wide table of streamed sounds from the audio folder and starts them by name.
// Loading an Audio resource runs the whole walk: PreloadAudioClips lists the files first, then
// opens those whose stem is not entered yet. PlaySoundByName finds a handle through the lookups
// and puts the new channel into the caller's slot. Filling and playing both need FmodSystem to be
// set. The mutex is held for single table operations, not while a file is opened or a sound
// started.
SoundTableType SoundTable;

namespace {

namespace fs = std::filesystem;

// Every ".ogg" file below `folder`, depth first, each folder's entries sorted by name; entries
// that cannot be read are reported and skipped.
void CollectSoundFiles(const fs::path& folder, std::vector<fs::path>& files, int depth) {
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    Core::Log::App()->warn("Audio: the folder \"{0}\" cannot be read: {1}", folder.generic_string(), ec.message());
    return;
  }
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      Core::Log::App()->warn("Audio: the folder \"{0}\" cannot be read to its end: {1}", folder.generic_string(),
                             ec.message());
      break;
    }
    entries.push_back(it->path());
  }
  // Names compare by character code, so "B.ogg" comes before "a.ogg".
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  for (const fs::path& entry : entries) {
    // This follows links, so a linked folder is walked like a real one, and the depth limit below
    // is what ends a cycle.
    const fs::file_status status = fs::status(entry, ec);
    if (ec) {
      Core::Log::App()->warn("Audio: \"{0}\" cannot be examined: {1}", entry.generic_string(), ec.message());
      continue;
    }
    if (fs::is_directory(status)) {
      if (depth < 64) CollectSoundFiles(entry, files, depth + 1);  // a loop of links ends here
    } else if (fs::is_regular_file(status) && entry.extension().string() == ".ogg") {
      files.push_back(entry);
    }
  }
}

bool Has(const std::string& key) {
  // The answer can be out of date once the lock is dropped. It only saves opening a file
  // needlessly; the emplace in PreloadAudioClips decides who enters the stem.
  std::lock_guard<std::mutex> guard(SoundTable.mutex);
  return SoundTable.sounds.count(key) != 0;
}

}  // namespace

bool Audio::Load() {
  PreloadAudioClips();
  return true;
}

bool Audio::Unload() { return true; }

// Without a dot, find returns npos, which substr takes as "to the end".
std::string StripExtension(const std::string& name) { return name.substr(0, name.find('.')); }

void PreloadAudioClips() {
  std::error_code ec;
  if (!fs::is_directory(kAudioFolder, ec)) {
    Core::Log::App()->info("Audio: there is no folder \"{0}\"; the sound bank stays as it is", kAudioFolder);
    return;
  }
  Aural::System* system = FmodSystem;
  if (system == nullptr) {
    Core::Log::App()->info("Audio: the audio system is not running; the sound bank stays as it is");
    return;
  }
  std::vector<fs::path> files;
  CollectSoundFiles(fs::path(kAudioFolder), files, 0);
  for (const fs::path& file : files) {
    const std::string key = file.stem().string();
    if (Has(key)) continue;
    // Made outside the lock (it opens the file); entered only if no other walk got there first.
    Aural::Sound sound;
    if (system->createSound(file.generic_string().c_str(), Aural::CREATESTREAM, nullptr, &sound) != Aural::Result::OK) {
      continue;
    }
    bool entered = false;
    {
      std::lock_guard<std::mutex> guard(SoundTable.mutex);
      // emplace leaves an existing entry alone and reports false, so the sound made here is then a
      // duplicate that this walk must release.
      entered = SoundTable.sounds.emplace(key, sound).second;
    }
    if (!entered) sound.release();
  }
}

Aural::Sound LookupSound(const std::string& key) {
  std::lock_guard<std::mutex> guard(SoundTable.mutex);
  const auto it = SoundTable.sounds.find(key);
  return it != SoundTable.sounds.end() ? it->second : Aural::Sound();
}

Aural::Sound FindSoundByName(const std::string& name) {
  // The fullest name goes first, so "door.open" is preferred over "door" when both are entered.
  // With only "walk" entered, "walk.loud.ogg" misses as given and as "walk.loud", then is found by
  // the cut at the first dot.
  if (Aural::Sound sound = LookupSound(name)) return sound;
  const std::string::size_type lastDot = name.rfind('.');
  if (lastDot != std::string::npos) {
    if (Aural::Sound sound = LookupSound(name.substr(0, lastDot))) return sound;
  }
  return LookupSound(StripExtension(name));
}

void PlaySoundByName(const std::string& name, AudioBase& slot, Aural::ChannelGroup group) {
  const Aural::Sound sound = FindSoundByName(name);
  if (!sound || FmodSystem == nullptr) {
    Core::Log::App()->info("Sound is not found!");
    return;
  }
  Aural::Channel channel;
  if (FmodSystem->playSound(sound, group, false, &channel) != Aural::Result::OK) return;
  // Reached only after a successful start, so a refused one leaves the slot's earlier channel in
  // place.
  slot.channel = channel;
  ApplyMode3D(channel, slot.Is3D);
  channel.setVolume(slot.Is3D ? 0.0f : slot.Volume);
}

void ClearSoundTable() {
  // One lock spans the releases and the clear, so no lookup can fetch a handle that has just been
  // released.
  std::lock_guard<std::mutex> guard(SoundTable.mutex);
  for (auto& entry : SoundTable.sounds) entry.second.release();
  SoundTable.sounds.clear();
}

}  // namespace Quor
