// Small source files for the converter tests.
#include "tests/tools/support/ToolSamples.h"

#include <initializer_list>
#include <fstream>

#include <stb_image_write.h>

namespace TestSupport {
namespace {

template <typename T>
void Append(std::string& out, std::initializer_list<T> values) {
  for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// positions (0), joints (36), weights (48), indices (96), inverse bind matrices (104): 232 bytes.
std::string SampleBuffer() {
  std::string b;
  Append<f32>(b, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  Append<u8>(b, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0});
  Append<f32>(b, {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0});
  Append<u16>(b, {0, 1, 2, 0});
  Append<f32>(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});  // column by column
  Append<f32>(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1});
  return b;
}

const char* kViewsAndAccessors = R"(
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 36},
    {"buffer": 0, "byteOffset": 36, "byteLength": 12},
    {"buffer": 0, "byteOffset": 48, "byteLength": 48},
    {"buffer": 0, "byteOffset": 96, "byteLength": 6},
    {"buffer": 0, "byteOffset": 104, "byteLength": 128}
  ],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5121, "count": 3, "type": "VEC4"},
    {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5123, "count": 3, "type": "SCALAR"},
    {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"}
  ],)";

void WriteGltf(const std::filesystem::path& folder, const std::string& name,
               const std::string& body) {
  std::ofstream(folder / (name + ".bin"), std::ios::binary) << SampleBuffer();
  std::ofstream(folder / (name + ".gltf"))
      << "{\n  \"asset\": {\"version\": \"2.0\"},\n  \"buffers\": [{\"uri\": \"" << name
      << ".bin\", \"byteLength\": 232}]," << kViewsAndAccessors << body << "\n}\n";
}

}  // namespace

bool WritePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::vector<u8>& pixels) {
  return stbi_write_png(file.c_str(), width, height, channels, pixels.data(), width * channels) !=
         0;
}

std::string CubeObj() {
  return "o Cube\n"
         "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n"
         "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
         "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\n"
         "f 4/1 8/4 7/3 3/2\nf 1/1 5/2 8/3 4/4\nf 2/1 3/2 7/3 6/4\n";
}

void WriteSkinnedGltf(const std::filesystem::path& folder, const std::string& name) {
  WriteGltf(folder, name, R"(
  "meshes": [{"name": "Body", "primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
  "skins": [{"joints": [1, 2], "inverseBindMatrices": 4}],
  "nodes": [
    {"name": "Body", "mesh": 0, "skin": 0},
    {"name": "Hip", "translation": [0, 1, 0], "children": [2]},
    {"name": "Knee", "translation": [0, 1, 0]}
  ],
  "scenes": [{"nodes": [0, 1]}],
  "scene": 0)");
}

void WriteTwoNodeGltf(const std::filesystem::path& folder, const std::string& name) {
  WriteGltf(folder, name, R"(
  "meshes": [{"name": "Tri", "primitives": [{"attributes": {"POSITION": 0}, "indices": 3}]}],
  "nodes": [
    {"name": "Right", "mesh": 0, "translation": [10, 0, 0]},
    {"name": "Left", "mesh": 0, "translation": [-10, 0, 0]}
  ],
  "scenes": [{"nodes": [0, 1]}],
  "scene": 0)");
}

void WriteDeepGltf(const std::filesystem::path& folder, const std::string& name, int depth) {
  std::string nodes = "\n  \"meshes\": [{\"name\": \"Tri\", \"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 3}]}],";
  nodes += "\n  \"nodes\": [";
  for (int i = 0; i < depth; ++i) {
    nodes += i == 0 ? "" : ",";
    nodes += i + 1 < depth ? "{\"children\": [" + std::to_string(i + 1) + "]}" : "{\"mesh\": 0}";
  }
  nodes += "],\n  \"scenes\": [{\"nodes\": [0]}],\n  \"scene\": 0";
  WriteGltf(folder, name, nodes);
}

void WriteMissingJointGltf(const std::filesystem::path& folder, const std::string& name) {
  WriteGltf(folder, name, R"(
  "meshes": [{"name": "Body", "primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
  "skins": [{"joints": [1, 7], "inverseBindMatrices": 4}],
  "nodes": [
    {"name": "Body", "mesh": 0, "skin": 0},
    {"name": "Hip", "translation": [0, 1, 0]}
  ],
  "scenes": [{"nodes": [0, 1]}],
  "scene": 0)");
}

}  // namespace TestSupport
