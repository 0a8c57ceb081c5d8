// Reading a converted clip of 60 channels with 300 keys in each of their three lists, against
// reading the same file's bytes raw: the clip reader reads each key list in one go and walks it
// once to check its times and values, so it should stay close to the raw read.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "resources/ConvertedFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 60;
constexpr int kKeys = 300;

AnimationClip BigClip() {
  AnimationClip clip;
  clip.name = "Bench";
  clip.duration = kKeys;
  clip.ticksPerSecond = 30.0;
  for (int c = 0; c < kChannels; ++c) {
    AnimationChannel& channel = clip.channels["Bone" + std::to_string(c)];
    for (int k = 0; k < kKeys; ++k) {
      const f64 t = k;
      const f32 v = static_cast<f32>(k) * 0.01f;
      channel.positionKeys.push_back({t, {v, 1.0f, 2.0f}});
      QuaternionKey rotation;
      rotation.time = t;
      rotation.value.z = v;
      channel.rotationKeys.push_back(rotation);
      channel.scaleKeys.push_back({t, {1.0f, 1.0f, v}});
    }
  }
  return clip;
}

// The benchmark file, written once.
const std::string& ClipPath() {
  static const std::string path = [] {
    const fs::path file = fs::temp_directory_path() / ("quor_bench_" + std::to_string(::getpid()) + ".modelanim");
    std::ofstream out(file, std::ios::binary);
    ConvertedFiles::WriteAnimationFile(out, BigClip());
    return file.string();
  }();
  return path;
}

void RawFileRead(benchmark::State& state) {
  const std::string& path = ClipPath();
  const std::size_t size = fs::file_size(path);
  std::vector<char> buffer(size);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    in.read(buffer.data(), static_cast<std::streamsize>(size));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The same read into a buffer made for each read, as a reader that hands back what it read must
// do: this one pays for fresh memory too.
void RawFileReadIntoNewBuffer(benchmark::State& state) {
  const std::string& path = ClipPath();
  const std::size_t size = fs::file_size(path);
  for (auto _ : state) {
    std::unique_ptr<char[]> buffer(new char[size]);
    std::ifstream in(path, std::ios::binary);
    in.read(buffer.get(), static_cast<std::streamsize>(size));
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void ReadAnimationFile(benchmark::State& state) {
  const std::string& path = ClipPath();
  const std::size_t size = fs::file_size(path);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    AnimationClip clip;
    if (ConvertedFiles::ReadAnimationFile(in, clip).status != ConvertedFiles::ReadStatus::Ok ||
        clip.channels.size() != kChannels) {
      state.SkipWithError("the clip was not read");
      break;
    }
    benchmark::DoNotOptimize(clip.channels.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(RawFileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawFileReadIntoNewBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadAnimationFile)->Unit(benchmark::kMicrosecond);
