// Child processes of the test program and the WAV files OpenAL's wave driver writes.
#include "tests/audio/support/WaveOutput.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/Process.h"

namespace TestSupport {

// Captures what a test plays through OpenAL's wave driver and finds where it is audible.
// WaveDriver writes a driver configuration and returns the variables that select it;
// RunTestInChild sets them here for the child to inherit, runs the filtered test from this same
// executable, and reports the child's output if it fails. ReadFloatWav then loads the recording as
// a Mix, which AudibleStretches cuts into timed intervals. The variables are removed afterwards,
// not restored to earlier values.
int RunTestInChild(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& env) {
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  const Platform::ProcessResult result = Platform::RunProcess(
      {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter}, true);
  for (const auto& entry : env) unsetenv(entry.first.c_str());
  EXPECT_TRUE(result.started);
  if (result.exitCode != 0) ADD_FAILURE() << result.output;
  return result.exitCode;
}

std::vector<std::pair<std::string, std::string>> WaveDriver(const std::string& conf, const std::string& wav) {
  WriteBytes(conf, "[general]\ndrivers=wave\n[wave]\nfile=" + wav + "\n");
  return {{"ALSOFT_CONF", conf}, {"ALSOFT_DRIVERS", "wave"}};
}

Mix ReadFloatWav(const std::string& path) {
  Mix mix;
  const std::string bytes = ReadBytes(path);
  // Each rejection returns the empty mix, with no samples and rate 0, so callers can tell it by
  // its frame count.
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return mix;
  size_t at = 12;
  u16 format = 0, channels = 0, bits = 0;
  u32 rate = 0;
  while (at + 8 <= bytes.size()) {
    u32 size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    const std::string id = bytes.substr(at, 4);
    if (id == "fmt " && at + 8 + 16 <= bytes.size()) {
      std::memcpy(&format, bytes.data() + at + 8, 2);
      std::memcpy(&channels, bytes.data() + at + 10, 2);
      std::memcpy(&rate, bytes.data() + at + 12, 4);
      std::memcpy(&bits, bytes.data() + at + 22, 2);
      // An extensible header keeps the real format tag in the first two bytes of its sub-format,
      // 24 bytes into the chunk body.
      if (format == 0xFFFE && size >= 40 && at + 8 + 26 <= bytes.size()) {
        std::memcpy(&format, bytes.data() + at + 8 + 24, 2);  // extensible: the sub-format's tag
      }
    } else if (id == "data") {
      // Tag 3 is IEEE float. The fields start at zero, so a data chunk that comes before any
      // format chunk is turned down as well.
      if (format != 3 || channels != 2 || bits != 32) return mix;
      // Takes the smaller of the declared size and the bytes present, so a cut-off file isn't read
      // past its end: 4000 declared with 1000 left gives 250 samples.
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 4;
      mix.samples.resize(n);
      std::memcpy(mix.samples.data(), bytes.data() + at + 8, n * 4);
      mix.rate = static_cast<int>(rate);
      return mix;
    }
    // RIFF pads chunks to an even length, so a body of 5 bytes advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return mix;
}

std::vector<std::pair<double, double>> AudibleStretches(const Mix& mix, double gap, float threshold) {
  std::vector<std::pair<double, double>> stretches;
  const int gapFrames = static_cast<int>(gap * mix.rate);
  int start = -1, last = -1;
  for (int i = 0; i < mix.Frames(); ++i) {
    if (std::fabs(mix.samples[2 * i]) <= threshold && std::fabs(mix.samples[2 * i + 1]) <= threshold) continue;
    // Short quiet spots, such as a sine's own zero crossings, stay inside a stretch. With a gap of
    // 0.25 s at 48000, or 12000 frames, and the last loud frame at 100, sound at frame 12100
    // continues the stretch and sound at 12101 opens a new one.
    if (start >= 0 && i - last > gapFrames) {
      stretches.push_back({static_cast<double>(start) / mix.rate, static_cast<double>(last + 1) / mix.rate});
      start = -1;
    }
    if (start < 0) start = i;
    last = i;
  }
  // No later sound closes the final stretch, so it is added here; a silent mix returns an empty
  // list.
  if (start >= 0) stretches.push_back({static_cast<double>(start) / mix.rate, static_cast<double>(last + 1) / mix.rate});
  return stretches;
}

}  // namespace TestSupport
