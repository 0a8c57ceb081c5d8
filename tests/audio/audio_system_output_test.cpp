// The audio system on OpenAL's "wave" driver, in a process of its own: a 3D slot at half its
// MaxDistance from the listener is heard at half the level of a 2D slot of the same file.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "tests/audio/support/AudioScene.h"
#include "tests/audio/support/WaveOutput.h"

namespace {

using TestSupport::AudioScene;
using TestSupport::LoopbackSystem;
using TestSupport::SlotSpec;
using TestSupport::SoundFolder;
using TestSupport::ToneSpec;

constexpr const char* kChild = "AudioSystemOutputChild.DISABLED_PlaysA2DThenA3DSlot";

TEST(AudioSystemOutput, ThreeDSlotAtHalfItsMaxDistanceIsHalfAsLoudAsATwoDSlot) {
  SoundFolder folder;
  const std::string wav = folder.Path("out.wav");
  std::vector<std::pair<std::string, std::string>> env = TestSupport::WaveDriver(folder.Path("alsoft.conf"), wav);
  ASSERT_EQ(TestSupport::RunTestInChild(kChild, env), 0);
  const TestSupport::Mix mix = TestSupport::ReadFloatWav(wav);
  ASSERT_FALSE(mix.samples.empty()) << wav;
  const std::vector<std::pair<double, double>> stretches = TestSupport::AudibleStretches(mix);
  ASSERT_EQ(stretches.size(), 2u);
  for (const auto& [from, to] : stretches) EXPECT_NEAR(to - from, 0.4, 0.03);
  const double flat = mix.Rms(0, stretches[0].first + 0.05, stretches[0].second - 0.05);
  const double solid = mix.Rms(0, stretches[1].first + 0.05, stretches[1].second - 0.05);
  EXPECT_GT(flat, 0.1);
  EXPECT_NEAR(solid / flat, 0.5, 0.03);
  EXPECT_NEAR(mix.Rms(1, stretches[1].first + 0.05, stretches[1].second - 0.05), solid, 0.01 * solid);  // ahead
}

// Run only by the test above, in a process of its own.
TEST(AudioSystemOutputChild, DISABLED_PlaysA2DThenA3DSlot) {
  AudioScene scene(true, Aural::Output::Auto);
  Aural::Output output = Aural::Output::Loopback;
  ASSERT_NE(Quor::FmodSystem, nullptr);
  Quor::FmodSystem->getOutput(&output);
  ASSERT_EQ(output, Aural::Output::Auto);
  const std::string tone = scene.Tone("tone.ogg", ToneSpec{1, 44100, 0.4, 440.0, 0.4f});
  scene.LoadBank();
  scene.Listener({0, 0, 0});
  const u64 flat = scene.Source({0, 0, 5}, {SlotSpec{tone, true, false, false, false, 1.0f, 10.0f}});
  const u64 solid = scene.Source({0, 0, 5}, {SlotSpec{tone, true, false, false, true, 1.0f, 10.0f}});
  for (const u64 id : {flat, solid}) {
    Quor::AudioBase& slot = scene.Slot(id);
    Quor::PlaySoundByName(slot.clipName, slot, scene.Get<Quor::AudioSource>(id)->GroupFor(slot));
    const auto start = std::chrono::steady_clock::now();
    while (LoopbackSystem::Playing(slot.channel) && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
      scene.Update();  // as the frames would
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a gap, and the device's latency
  }
}

}  // namespace
