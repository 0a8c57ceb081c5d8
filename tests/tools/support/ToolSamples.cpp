// Small source files for the converter tests.
#include "tests/tools/support/ToolSamples.h"

#include <initializer_list>
#include <fstream>

#include <stb_image_write.h>

namespace TestSupport {
namespace {

// Builds the converter tests' source files from a few fixed parts. Append turns typed values into
// raw bytes, SampleBuffer and AnimationBuffer lay these out as one binary block, and WriteGltf
// saves the block beside a JSON text joined from the shared view and accessor lists and the
// caller's body. The public glTF writers differ in that body and in whether they ask for the
// animation data. Byte offsets and accessor numbers are written out by hand in the JSON, so a
// change to the buffers must be carried through to the lists and to each body that uses them.
template <typename T>
void Append(std::string& out, std::initializer_list<T> values) {
  // The bytes are copied in the machine's own order, while glTF buffers are little-endian, so the
  // samples rely on a little-endian host.
  for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// positions (0), joints (36), weights (48), indices (96), inverse bind matrices (104): 232 bytes.
std::string SampleBuffer() {
  std::string b;
  Append<f32>(b, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  // Four joint numbers per vertex, each a position in the skin's joint list: 0 is Hip, 1 is Knee.
  // The weights below follow the same slots, so the second vertex has joints 0 and 1 at 0.5 each.
  Append<u8>(b, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0});
  Append<f32>(b, {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0});
  // Three indices take 6 bytes and end at 102; the fourth value is padding that brings the
  // matrices to 104, a multiple of four as their floats need.
  Append<u16>(b, {0, 1, 2, 0});
  Append<f32>(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});  // column by column
  Append<f32>(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1});
  return b;
}

// The animation keys after the sample buffer: times 0, 1, 2 s (232), Knee rotations x, y, z, w
// (244), Hip translations (292), Knee rotations to 90 degrees, held, the middle key's sign flipped
// (328).
std::string AnimationBuffer() {
  const f32 h = 0.70710678f;  // 90 degrees about z: (0, 0, h, h)
  std::string b;
  Append<f32>(b, {0, 1, 2});
  Append<f32>(b, {0, 0, 0, 1, 0, 0, h, h, 0, 0, 0, 1});
  Append<f32>(b, {0, 1, 0, 1, 1, 0, 0, 1, 0});
  // The middle key's dot product with the first, (0, 0, 0, 1), is -0.707. A negative value means
  // opposite hemispheres, so this key makes the converter turn a sign.
  Append<f32>(b, {0, 0, 0, 1, 0, 0, -h, -h, 0, 0, h, h});
  return b;
}

// The list's closing bracket is left out here and in the accessors, so that WriteGltf can append
// the animation entries before it closes them.
const char* kViews = R"(
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 36},
    {"buffer": 0, "byteOffset": 36, "byteLength": 12},
    {"buffer": 0, "byteOffset": 48, "byteLength": 48},
    {"buffer": 0, "byteOffset": 96, "byteLength": 6},
    {"buffer": 0, "byteOffset": 104, "byteLength": 128})";
// Bodies refer to these by position, 0 to 4. The component types must match what SampleBuffer
// appends: 5126 for f32, 5121 for u8 and 5123 for u16.
const char* kAccessors = R"(
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5121, "count": 3, "type": "VEC4"},
    {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5123, "count": 3, "type": "SCALAR"},
    {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"})";
// The leading comma continues the open list, making these views 5 to 8. Each offset is the one
// before plus its length: 232 + 12 = 244, then 292 and 328, ending at 376.
const char* kAnimationViews = R"(,
    {"buffer": 0, "byteOffset": 232, "byteLength": 12},
    {"buffer": 0, "byteOffset": 244, "byteLength": 48},
    {"buffer": 0, "byteOffset": 292, "byteLength": 36},
    {"buffer": 0, "byteOffset": 328, "byteLength": 48})";
// These become accessors 5 to 10. The last two read the views of the times and the Hip
// translations again with a count of 1, which gives a single key at time 0 with the value (0, 1,
// 0).
const char* kAnimationAccessors = R"(,
    {"bufferView": 5, "componentType": 5126, "count": 3, "type": "SCALAR", "min": [0], "max": [2]},
    {"bufferView": 6, "componentType": 5126, "count": 3, "type": "VEC4"},
    {"bufferView": 7, "componentType": 5126, "count": 3, "type": "VEC3"},
    {"bufferView": 8, "componentType": 5126, "count": 3, "type": "VEC4"},
    {"bufferView": 5, "componentType": 5126, "count": 1, "type": "SCALAR", "min": [0], "max": [0]},
    {"bufferView": 7, "componentType": 5126, "count": 1, "type": "VEC3"})";

// Writes `name`.bin (the sample buffer, then the animation keys when `animated`) and `name`.gltf.
void WriteGltf(const std::filesystem::path& folder, const std::string& name, const std::string& body,
               bool animated) {
  const std::string buffer = SampleBuffer() + (animated ? AnimationBuffer() : std::string());
  // Binary mode keeps bytes that equal a newline from being translated, which would shift the
  // offsets. The JSON names this file without a folder, so the two must stay side by side.
  std::ofstream(folder / (name + ".bin"), std::ios::binary) << buffer;
  std::ofstream(folder / (name + ".gltf"))
      << "{\n  \"asset\": {\"version\": \"2.0\"},\n  \"buffers\": [{\"uri\": \"" << name
      << ".bin\", \"byteLength\": " << buffer.size() << "}]," << kViews << (animated ? kAnimationViews : "")
      << "\n  ]," << kAccessors << (animated ? kAnimationAccessors : "") << "\n  ]," << body << "\n}\n";
}

}  // namespace

bool WritePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::vector<u8>& pixels) {
  // The stride is width * channels, so rows lie without padding and pixels must hold at least
  // height times that many bytes. stb reports failure as 0.
  return stbi_write_png(file.c_str(), width, height, channels, pixels.data(), width * channels) !=
         0;
}

std::string CubeObj() {
  // Faces are listed counter-clockwise seen from outside, as corner/texture pairs counted from 1.
  // There are no normals in the file, so those in the converted model have to be computed.
  return "o Cube\n"
         "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n"
         "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
         "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\n"
         "f 4/1 8/4 7/3 3/2\nf 1/1 5/2 8/3 4/4\nf 2/1 3/2 7/3 6/4\n";
}

namespace {

// Node numbers are positions in the list: 1 is Hip, 2 is Knee. The Knee's own y of 1 adds to the
// Hip's 1, which matches the -2 in its inverse bind matrix. The text ends with a comma, so an
// "animations" entry must follow.
const char* kSkinnedMeshAndNodes = R"(
  "meshes": [{"name": "Body", "primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
  "skins": [{"joints": [1, 2], "inverseBindMatrices": 4}],
  "nodes": [
    {"name": "Body", "mesh": 0, "skin": 0},
    {"name": "Hip", "translation": [0, 1, 0], "children": [2]},
    {"name": "Knee", "translation": [0, 1, 0]}
  ],
  "scenes": [{"nodes": [0, 1]}],
  "scene": 0,)";

}  // namespace

void WriteNamedAnimationsGltf(const std::filesystem::path& folder, const std::string& name,
                              const std::vector<std::string>& animations) {
  std::string body = std::string(kSkinnedMeshAndNodes) + "\n  \"animations\": [";
  for (std::size_t a = 0; a < animations.size(); ++a) {
    body += a == 0 ? "\n" : ",\n";
    body += "    {";
    // The marker is compared by its text and leaves the "name" key out entirely. Other names go
    // into the JSON unescaped, so they must not hold quotes or backslashes.
    if (animations[a] != kNoName) body += "\"name\": \"" + animations[a] + "\", ";
    body += R"("samplers": [{"input": 9, "output": 10}], "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}]})";
  }
  WriteGltf(folder, name, body + "\n  ]", true);
}

void WriteSkinnedGltf(const std::filesystem::path& folder, const std::string& name) {
  WriteGltf(folder, name, std::string(kSkinnedMeshAndNodes) + R"(
  "animations": [
    {"name": "Walk", "samplers": [{"input": 5, "output": 6}, {"input": 5, "output": 7}],
     "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}},
                  {"sampler": 1, "target": {"node": 1, "path": "translation"}}]},
    {"name": "Flip", "samplers": [{"input": 5, "output": 8}],
     "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}]},
    {"samplers": [{"input": 5, "output": 7}],
     "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}]}
  ])", true);
}

// Both nodes draw the same mesh, whose x runs from 0 to 1, so the placed triangles span -10 to -9
// and 10 to 11. The buffer still carries the joints and weights, but no attribute refers to them.
void WriteTwoNodeGltf(const std::filesystem::path& folder, const std::string& name) {
  WriteGltf(folder, name, R"(
  "meshes": [{"name": "Tri", "primitives": [{"attributes": {"POSITION": 0}, "indices": 3}]}],
  "nodes": [
    {"name": "Right", "mesh": 0, "translation": [10, 0, 0]},
    {"name": "Left", "mesh": 0, "translation": [-10, 0, 0]}
  ],
  "scenes": [{"nodes": [0, 1]}],
  "scene": 0)", false);
}

void WriteDeepGltf(const std::filesystem::path& folder, const std::string& name, int depth) {
  std::string nodes = "\n  \"meshes\": [{\"name\": \"Tri\", \"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 3}]}],";
  nodes += "\n  \"nodes\": [";
  for (int i = 0; i < depth; ++i) {
    nodes += i == 0 ? "" : ",";
    // A depth of 3 gives nodes with children [1] and [2], then the one with the mesh. The nodes
    // form a flat list, so the JSON itself stays shallow and only the tree built from it is deep.
    nodes += i + 1 < depth ? "{\"children\": [" + std::to_string(i + 1) + "]}" : "{\"mesh\": 0}";
  }
  nodes += "],\n  \"scenes\": [{\"nodes\": [0]}],\n  \"scene\": 0";
  WriteGltf(folder, name, nodes, false);
}

// The skin still lists two joints for its two matrices, so the joint's node number is the one
// thing out of range, and the vertices weighted to the second joint depend on it.
void WriteMissingJointGltf(const std::filesystem::path& folder, const std::string& name) {
  WriteGltf(folder, name, R"(
  "meshes": [{"name": "Body", "primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
  "skins": [{"joints": [1, 7], "inverseBindMatrices": 4}],
  "nodes": [
    {"name": "Body", "mesh": 0, "skin": 0},
    {"name": "Hip", "translation": [0, 1, 0]}
  ],
  "scenes": [{"nodes": [0, 1]}],
  "scene": 0)", false);
}

}  // namespace TestSupport
