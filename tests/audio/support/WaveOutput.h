// Test helper for OpenAL's own outputs, which it chooses once per process: a test runs one of
// this program's disabled tests in a new process with extra environment variables (for the
// "wave" driver: ALSOFT_CONF naming a file that holds "[general] drivers=wave" and
// "[wave] file=<path>"), then reads the WAV file the driver wrote.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/audio/support/AuralFixture.h"

namespace TestSupport {

// Runs this program with --gtest_also_run_disabled_tests and `filter`, the variables `env`
// added; its exit code (0 when the child test passed; its output is reported otherwise).
int RunTestInChild(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& env);
// The variables that send OpenAL's default output to the WAV file `wav`, through a
// configuration file written at `conf`.
std::vector<std::pair<std::string, std::string>> WaveDriver(const std::string& conf, const std::string& wav);
// The samples of a 32-bit float stereo WAV file with its rate; an empty mix when it is not one.
Mix ReadFloatWav(const std::string& path);
// The [start, end) seconds of each stretch of `mix` louder than `threshold`, gaps of at least
// `gap` seconds apart.
std::vector<std::pair<double, double>> AudibleStretches(const Mix& mix, double gap = 0.05, float threshold = 1e-3f);

}  // namespace TestSupport
