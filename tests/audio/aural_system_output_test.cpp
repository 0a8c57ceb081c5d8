// The sound layer on OpenAL's own outputs, each run in a process of its own (OpenAL reads its
// driver settings once per process): a tone played on the default output with the "wave"
// driver lands in the WAV file; with no usable driver the default output warns, falls back to
// the silent real-time mix and still ends the tone on time.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "tests/audio/support/AuralFixture.h"
#include "tests/audio/support/WaveOutput.h"
#include "tests/resources/support/LogCapture.h"

namespace {

using namespace Aural;
using TestSupport::LoopbackSystem;
using TestSupport::SoundFolder;
using TestSupport::ToneSpec;

constexpr const char* kChild = "AuralOutputChild.DISABLED_PlaysATone";

TEST(AuralOutput, ToneReachesTheWaveFile) {
  SoundFolder folder;
  const std::string tone = folder.Tone("tone.ogg", ToneSpec{2, 44100, 0.5, 440.0, 0.4f});
  const std::string wav = folder.Path("out.wav");
  std::vector<std::pair<std::string, std::string>> env = TestSupport::WaveDriver(folder.Path("alsoft.conf"), wav);
  env.insert(env.end(), {{"QUOR_AURAL_TONE", tone}, {"QUOR_AURAL_EXPECT", "device"}});
  ASSERT_EQ(TestSupport::RunTestInChild(kChild, env), 0);
  const TestSupport::Mix mix = TestSupport::ReadFloatWav(wav);
  ASSERT_FALSE(mix.samples.empty()) << wav;
  EXPECT_EQ(mix.rate, 44100);
  // Find the tone, then measure it.
  int start = 0;
  while (start < mix.Frames() && std::fabs(mix.samples[2 * start]) < 1e-3) ++start;
  const double from = static_cast<double>(start) / mix.rate;
  EXPECT_NEAR(mix.AudibleUntil() - from, 0.5, 0.02);
  EXPECT_NEAR(mix.Rms(0, from + 0.05, from + 0.45), 0.4 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(mix.Rms(1, from + 0.05, from + 0.45), 0.4 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(mix.Frequency(from + 0.05, from + 0.45), 440.0, 10.0);
}

TEST(AuralOutput, WithoutADeviceTheDefaultOutputWarnsAndStillEndsSoundsOnTime) {
  SoundFolder folder;
  const std::string tone = folder.Tone("tone.ogg", ToneSpec{1, 48000, 0.5});
  ASSERT_EQ(TestSupport::RunTestInChild(kChild, {{"ALSOFT_DRIVERS", "no-such-driver"}, {"QUOR_AURAL_TONE", tone},
                                                 {"QUOR_AURAL_EXPECT", "fallback"}}),
            0);
}

// Run only by the tests above, in a process of its own.
TEST(AuralOutputChild, DISABLED_PlaysATone) {
  const char* tone = std::getenv("QUOR_AURAL_TONE");
  const char* expect = std::getenv("QUOR_AURAL_EXPECT");
  ASSERT_NE(tone, nullptr);
  ASSERT_NE(expect, nullptr);
  const bool fallback = std::string(expect) == "fallback";
  TestSupport::LogCapture log(Core::Log::App());
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), Result::OK);
  ASSERT_EQ(system->init(32, 0, nullptr), Result::OK);
  Output output = Output::Loopback;
  ASSERT_EQ(system->getOutput(&output), Result::OK);
  EXPECT_EQ(output, fallback ? Output::NoSound : Output::Auto);
  EXPECT_EQ(log.Has(spdlog::level::warn, "no output device"), fallback);
  Sound sound;
  ASSERT_EQ(system->createSound(tone, CREATESTREAM, nullptr, &sound), Result::OK);
  Channel channel;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(system->playSound(sound, ChannelGroup(), false, &channel), Result::OK);
  while (LoopbackSystem::Playing(channel) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(elapsed, 0.45);
  EXPECT_LT(elapsed, 2.5);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the device's own latency
  system->release();
}

}  // namespace
