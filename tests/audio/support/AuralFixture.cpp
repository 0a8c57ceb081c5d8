// Loopback systems, generated sound folders and measures of the mix.
#include "tests/audio/support/AuralFixture.h"

#include <cmath>
#include <unistd.h>

#include <gtest/gtest.h>

namespace TestSupport {

namespace {

// Measures rendered sound and supplies the loopback system and folder that produce it. The Mix
// measures turn seconds into a half-open frame range through FrameAt and EndFrame, then read the
// interleaved samples at 2 * frame + channel. FrameAt rounds to the nearest frame and clamps to
// the mix, so times past either end can't index outside the buffer: 0.5 s at 48000 is frame 24000,
// or the frame count if the mix is shorter.
int FrameAt(const Mix& mix, double seconds) {
  const int frame = static_cast<int>(std::lround(seconds * mix.rate));
  return std::max(0, std::min(frame, mix.Frames()));
}

int EndFrame(const Mix& mix, double seconds) { return seconds < 0.0 ? mix.Frames() : FrameAt(mix, seconds); }

}  // namespace

double Mix::Rms(int channel, double from, double to) const {
  const int a = FrameAt(*this, from), b = EndFrame(*this, to);
  // An empty or reversed range measures 0 and avoids dividing by zero. For scale, a steady sine of
  // peak 0.4 measures about 0.283.
  if (b <= a) return 0.0;
  double sum = 0.0;
  for (int i = a; i < b; ++i) sum += static_cast<double>(samples[2 * i + channel]) * samples[2 * i + channel];
  return std::sqrt(sum / (b - a));
}

double Mix::AudibleUntil(double threshold) const {
  for (int i = Frames() - 1; i >= 0; --i) {
    if (std::fabs(samples[2 * i]) > threshold || std::fabs(samples[2 * i + 1]) > threshold) {
      // The scan runs backwards, so the first hit is the last loud frame, and + 1 gives the moment
      // it ends: frame 23999 at 48000 returns 0.5.
      return static_cast<double>(i + 1) / rate;
    }
  }
  return 0.0;
}

bool Mix::Silent(double from, double to, double threshold) const {
  const int a = FrameAt(*this, from), b = EndFrame(*this, to);
  // Doubling both bounds walks left and right samples alike. A sample equal to the threshold
  // counts as sound, and an empty range counts as silent.
  for (int i = 2 * a; i < 2 * b; ++i) {
    if (std::fabs(samples[i]) >= threshold) return false;
  }
  return true;
}

double Mix::Frequency(double from, double to) const {
  const int a = FrameAt(*this, from), b = EndFrame(*this, to);
  int crossings = 0;
  // Starts one frame in because each step looks at the frame before it. A sine crosses upwards
  // once per cycle: about 220 crossings in 24000 frames at 48000 give 440 Hz, and one crossing
  // more or less moves that by 2 Hz.
  for (int i = a + 1; i < b; ++i) {
    if (samples[2 * (i - 1)] < 0.0f && samples[2 * i] >= 0.0f) ++crossings;
  }
  return b > a ? crossings * static_cast<double>(rate) / (b - a) : 0.0;
}

SoundFolder::SoundFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr ? std::string(test->test_suite_name()) + "_" + test->name() : "sounds";
  for (char& c : name) {
    // Parameterised tests have slashes in their names, which would otherwise become nested
    // folders.
    if (c == '/') c = '_';
  }
  root = std::filesystem::temp_directory_path() / ("quor_sounds_" + std::to_string(getpid()) + "_" + name);
  // The process id separates test programs running at once, but two helpers in one test share this
  // path, and the second would empty the first one's folder.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
}

SoundFolder::~SoundFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root, ec);
}

std::string SoundFolder::Tone(const std::string& name, const ToneSpec& spec) const {
  const std::string path = Path(name);
  EXPECT_TRUE(WriteOggTone(path, spec)) << path;
  return path;
}

LoopbackSystem::LoopbackSystem(int sampleRate, int maxChannels) : rate(sampleRate) {
  EXPECT_EQ(Aural::System_Create(&system), Aural::Result::OK);
  EXPECT_EQ(system->setOutput(Aural::Output::Loopback), Aural::Result::OK);
  EXPECT_EQ(system->setSoftwareFormat(sampleRate, Aural::SpeakerMode::STEREO, 2), Aural::Result::OK);
  EXPECT_EQ(system->init(maxChannels, 0, nullptr), Aural::Result::OK);
}

LoopbackSystem::~LoopbackSystem() { system->release(); }

Aural::Sound LoopbackSystem::Load(const std::string& path, Aural::Mode mode) {
  Aural::Sound sound;
  // The result is not checked here, so a test that needs the sound has to check the handle.
  // Streaming is added to whatever mode the caller passes.
  system->createSound(path.c_str(), mode | Aural::CREATESTREAM, nullptr, &sound);
  return sound;
}

Aural::Channel LoopbackSystem::Play(Aural::Sound sound, Aural::ChannelGroup group, bool paused) {
  Aural::Channel channel;
  system->playSound(sound, group, paused, &channel);
  return channel;
}

Aural::ChannelGroup LoopbackSystem::Group(Aural::ChannelGroup parent) {
  Aural::ChannelGroup group;
  system->createChannelGroup(nullptr, &group);
  if (parent) parent.addGroup(group, true, nullptr);
  return group;
}

Mix LoopbackSystem::Render(double seconds) {
  Mix mix;
  mix.rate = rate;
  // Rounded to whole frames before doubling, so the buffer always holds complete left and right
  // pairs.
  mix.samples.assign(static_cast<size_t>(std::lround(seconds * rate)) * 2, 0.0f);
  system->renderLoopback(mix.samples.data(), mix.Frames());
  return mix;
}

bool LoopbackSystem::Playing(const Aural::ChannelControl& channel) {
  bool playing = false;
  channel.isPlaying(&playing);
  return playing;
}

}  // namespace TestSupport
