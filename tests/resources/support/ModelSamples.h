// Test helper: small models and textures built in memory, and their files' bytes.
#pragma once
#include <string>

#include "resources/ConvertedFiles.h"
#include "resources/ModelData.h"

namespace TestSupport {

// A matrix whose elements are start, start + 1, ..., start + 15 (no two alike, not symmetric).
Core::Math::Mat4x4 CountingMatrix(f32 start);
// Sets a fixed name field.
void SetName(char (&field)[kModelNameSize], const std::string& name);

// Two meshes that share the bone "Shared" (offset CountingMatrix(100) in the first mesh,
// CountingMatrix(200) in the second):
//   mesh 0: 3 vertices, 3 indices, bones "Shared" (vertex 0: 0.25, vertex 1: 1) and "OnlyFirst";
//   mesh 1: 4 vertices, 6 indices, bones "OnlySecond" and "Shared" (vertex 3: 0.5).
// Root "Root" with the children "$AssimpFbx$_Translation" and "Body" (which has a child "Hand").
ModelData TwoMeshModel();

// The bytes of a ".model" or ".tex" file written by the converter's writer.
std::string ModelBytes(const ModelData& model, u32 version = ConvertedFiles::kWrittenVersion);
std::string TextureBytes(const ConvertedFiles::TextureImage& image,
                         u32 version = ConvertedFiles::kWrittenVersion);

// A 2 x 2 texture with 4 channels whose pixel bytes are 1, 2, ..., 16.
ConvertedFiles::TextureImage SmallTexture();

}  // namespace TestSupport
