// Test helper: small source files for the converter, made by the tests themselves.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "core/Types.h"

namespace TestSupport {

// Writes a PNG of `width` x `height` pixels with `channels` bytes each, rows top first.
bool WritePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::vector<u8>& pixels);
// A unit cube centred on the origin as an OBJ file (6 quads with texture coordinates).
std::string CubeObj();
// Writes `name`.gltf and `name`.bin: one triangle "Body" skinned to the joints "Hip"
// (at y = 1) and its child "Knee" (at y = 2). Vertex (0,0,0) is all Hip, (1,0,0) half Hip and
// half Knee, (0,1,0) all Knee. Three animations over keys at 0, 1 and 2 seconds: "Walk" turns
// the Knee 90 degrees about z and back and moves the Hip to x = 1 and back; "Flip" turns the Knee
// 90 degrees in the first second and holds it, its middle key's sign flipped (the same rotation
// on the other hemisphere); the third, unnamed, moves the Hip as Walk does.
void WriteSkinnedGltf(const std::filesystem::path& folder, const std::string& name);
// The skinned triangle of WriteSkinnedGltf with one animation per entry of `animations`, named by
// it (none for kNoName), each holding the Hip at its bind place with one key at time 0.
inline const char* const kNoName = "<no name>";
void WriteNamedAnimationsGltf(const std::filesystem::path& folder, const std::string& name,
                              const std::vector<std::string>& animations);
// Writes `name`.gltf and `name`.bin: one triangle without bones drawn by two nodes moved to
// x = +10 and x = -10.
void WriteTwoNodeGltf(const std::filesystem::path& folder, const std::string& name);

// Writes `name`.gltf and `name`.bin: a chain of `depth` nodes, each the only child of the one
// before, the last drawing one triangle (deep enough, it overflows the importer's stack).
void WriteDeepGltf(const std::filesystem::path& folder, const std::string& name, int depth);
// Writes `name`.gltf and `name`.bin: a skinned triangle whose skin names a joint node that does
// not exist (node 7 of 2).
void WriteMissingJointGltf(const std::filesystem::path& folder, const std::string& name);

}  // namespace TestSupport
