// The sound layer on OpenAL's own outputs, each run in a process of its own (OpenAL reads its
// driver settings once per process): a tone played on the default output with the "wave"
// driver lands in the WAV file; with no usable driver the default output warns, falls back to
// the silent real-time mix and still ends the tone on time.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "platform/Process.h"
#include "tests/audio/support/AuralFixture.h"
#include "tests/resources/support/LogCapture.h"

namespace {

using namespace Aural;
using TestSupport::LoopbackSystem;
using TestSupport::SoundFolder;
using TestSupport::ToneSpec;

// Runs the child test below in a new process of this program with `env` added; its exit code.
int RunChild(const std::vector<std::pair<std::string, std::string>>& env) {
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  const Platform::ProcessResult result = Platform::RunProcess(
      {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=AuralOutputChild.DISABLED_PlaysATone"},
      true);
  for (const auto& entry : env) unsetenv(entry.first.c_str());
  EXPECT_TRUE(result.started);
  if (result.exitCode != 0) ADD_FAILURE() << result.output;
  return result.exitCode;
}

// The floats of a 32-bit float stereo WAV file, with its rate; empty when it is not one.
std::vector<float> ReadFloatWav(const std::string& path, int* rate) {
  const std::string bytes = TestSupport::ReadBytes(path);
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return {};
  size_t at = 12;
  u16 format = 0, channels = 0, bits = 0;
  while (at + 8 <= bytes.size()) {
    u32 size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    const std::string id = bytes.substr(at, 4);
    if (id == "fmt " && at + 8 + 16 <= bytes.size()) {
      std::memcpy(&format, bytes.data() + at + 8, 2);
      std::memcpy(&channels, bytes.data() + at + 10, 2);
      std::memcpy(rate, bytes.data() + at + 12, 4);
      std::memcpy(&bits, bytes.data() + at + 22, 2);
      if (format == 0xFFFE && size >= 40) std::memcpy(&format, bytes.data() + at + 8 + 24, 2);  // extensible
    } else if (id == "data") {
      if (format != 3 || channels != 2 || bits != 32) return {};
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 4;
      std::vector<float> samples(n);
      std::memcpy(samples.data(), bytes.data() + at + 8, n * 4);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

TEST(AuralOutput, ToneReachesTheWaveFile) {
  SoundFolder folder;
  const std::string tone = folder.Tone("tone.ogg", ToneSpec{2, 44100, 0.5, 440.0, 0.4f});
  const std::string wav = folder.Path("out.wav");
  const std::string conf = folder.Path("alsoft.conf");
  TestSupport::WriteBytes(conf, "[general]\ndrivers=wave\n[wave]\nfile=" + wav + "\n");
  ASSERT_EQ(RunChild({{"ALSOFT_CONF", conf}, {"ALSOFT_DRIVERS", "wave"}, {"QUOR_AURAL_TONE", tone},
                      {"QUOR_AURAL_EXPECT", "device"}}),
            0);
  TestSupport::Mix mix;
  mix.samples = ReadFloatWav(wav, &mix.rate);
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
  ASSERT_EQ(RunChild({{"ALSOFT_DRIVERS", "no-such-driver"}, {"QUOR_AURAL_TONE", tone},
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
