// Test helper: a sound system on a loopback output (rendered on demand, no device, no thread),
// a temporary folder of generated Ogg files, and the measures the tests read off the mix.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "audio/layer/Aural.h"
#include "tests/audio/support/OggFiles.h"

namespace TestSupport {

// A stretch of rendered stereo output.
struct Mix {
  std::vector<float> samples;  // interleaved left, right
  int rate = 0;

  int Frames() const { return static_cast<int>(samples.size() / 2); }
  // Root mean square of channel `channel` (0 left, 1 right) over [from, to) seconds (to < 0: the end).
  double Rms(int channel, double from = 0.0, double to = -1.0) const;
  // Seconds from the start to the last sample louder than `threshold` (0 when all are quieter).
  double AudibleUntil(double threshold = 1e-3) const;
  // True when every sample of [from, to) seconds is quieter than `threshold`.
  bool Silent(double from = 0.0, double to = -1.0, double threshold = 1e-4) const;
  // Upward zero crossings per second of the left channel over [from, to).
  double Frequency(double from, double to) const;
};

// A temporary folder removed with everything in it when the helper goes.
class SoundFolder {
public:
  SoundFolder();
  ~SoundFolder();
  SoundFolder(const SoundFolder&) = delete;
  SoundFolder& operator=(const SoundFolder&) = delete;

  // Writes a tone as `name` in the folder and returns its path.
  std::string Tone(const std::string& name, const ToneSpec& spec = {}) const;
  // The path of `name` in the folder.
  std::string Path(const std::string& name) const { return (root / name).string(); }

  std::filesystem::path root;
};

// A started system with Output::Loopback at `rate`; released when the helper goes.
class LoopbackSystem {
public:
  explicit LoopbackSystem(int rate = 48000, int maxChannels = 32);
  ~LoopbackSystem();
  LoopbackSystem(const LoopbackSystem&) = delete;
  LoopbackSystem& operator=(const LoopbackSystem&) = delete;

  // createSound with `mode` (an empty handle when it fails).
  Aural::Sound Load(const std::string& path, Aural::Mode mode = Aural::LOOP_OFF | Aural::MODE_2D);
  // playSound in `group` (the master when empty); an empty handle when it fails.
  Aural::Channel Play(Aural::Sound sound, Aural::ChannelGroup group = {}, bool paused = false);
  // A new group under `parent` (under the master when empty).
  Aural::ChannelGroup Group(Aural::ChannelGroup parent = {});
  // Renders the next `seconds` of output.
  Mix Render(double seconds);
  // isPlaying of `channel` (false for a stale one).
  static bool Playing(const Aural::ChannelControl& channel);

  Aural::System* system = nullptr;
  int rate = 0;
};

}  // namespace TestSupport
