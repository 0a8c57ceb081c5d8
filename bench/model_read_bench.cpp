// Reading a converted model of 100,000 vertices, against reading the same file's bytes raw:
// the model reader should run close to the raw read, since it reads each block in one go and
// only walks the indices and weights to check them.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Log.h"
#include "resources/ConvertedFiles.h"
#include "resources/Model.h"

namespace fs = std::filesystem;

namespace {

// Sizes the vertex array, bounds the indices and bone weights of the sample model, and is the item
// count per pass of BuildRenderMeshes.
constexpr u32 kVertices = 100000;

ModelData BigModel() {
  ModelData model;
  MeshData mesh;
  mesh.vertices.resize(kVertices);
  for (u32 i = 0; i < kVertices; ++i) {
    mesh.vertices[i].position[0] = static_cast<f32>(i);
    mesh.vertices[i].normal[1] = 1.0f;
  }
  mesh.indices.resize(static_cast<std::size_t>(kVertices) * 6);
  // The modulo keeps each of the 600,000 indices below kVertices: i = 14,285 gives 99,995, and i =
  // 14,286 wraps from 100,002 to 2.
  for (std::size_t i = 0; i < mesh.indices.size(); ++i)
    mesh.indices[i] = static_cast<u32>((i * 7) % kVertices);
  for (int b = 0; b < 4; ++b) {
    BoneData bone;
    bone.name[0] = static_cast<char>('A' + b);
    // Bone b takes every fourth vertex starting at b (bone 1: 1, 5, 9, ...), so each vertex
    // belongs to exactly one bone at full weight and each bone holds 25,000 weights.
    for (u32 v = static_cast<u32>(b); v < kVertices; v += 4) bone.weights.push_back({v, 1.0f});
    mesh.bones.push_back(bone);
  }
  model.meshes.push_back(std::move(mesh));
  model.rootNode.children.resize(4);
  return model;
}

// The benchmark file, written once.
const std::string& ModelPath() {
  // The static's initializer runs on the first call only, and the stream closes as the lambda
  // returns, so callers measure and read a complete file. The process id in the name keeps
  // concurrent runs apart.
  static const std::string path = [] {
    const fs::path file =
        fs::temp_directory_path() / ("quor_bench_" + std::to_string(::getpid()) + ".model");
    std::ofstream out(file, std::ios::binary);
    ConvertedFiles::WriteModelFile(out, BigModel());
    return file.string();
  }();
  return path;
}

void RawFileRead(benchmark::State& state) {
  const std::string& path = ModelPath();
  const std::size_t size = fs::file_size(path);
  // Allocated once outside the loop, so the baseline times opening, reading and closing, not
  // memory allocation.
  std::vector<char> buffer(size);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    in.read(buffer.data(), static_cast<std::streamsize>(size));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void ReadModelFile(benchmark::State& state) {
  const std::string& path = ModelPath();
  const std::size_t size = fs::file_size(path);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    // A fresh ModelData per pass puts its allocation and release inside the time, unlike the raw
    // read's reused buffer.
    ModelData data;
    if (ConvertedFiles::ReadModelFile(in, data).status != ConvertedFiles::ReadStatus::Ok) {
      state.SkipWithError("the model was not read");
      // SkipWithError does not leave the loop by itself, so the break is needed.
      break;
    }
    benchmark::DoNotOptimize(data.meshes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void ModelLoad(benchmark::State& state) {
  // Logging stays off for the benchmarks that run after this one too.
  Core::Log::SetEnabled(false);
  const std::string& path = ModelPath();
  const std::size_t size = fs::file_size(path);
  for (auto _ : state) {
    Model model;
    model.path = path;
    if (!model.Load()) {
      state.SkipWithError("the model was not loaded");
      break;
    }
    benchmark::DoNotOptimize(model.data.meshes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BuildRenderMeshes(benchmark::State& state) {
  Model model;
  // Filled in memory, so no file reading enters this time.
  model.data = BigModel();
  for (auto _ : state) {
    std::vector<RenderMesh> meshes = model.BuildRenderMeshes();
    benchmark::DoNotOptimize(meshes.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));
}

}  // namespace

BENCHMARK(RawFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadModelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRenderMeshes)->Unit(benchmark::kMillisecond);
