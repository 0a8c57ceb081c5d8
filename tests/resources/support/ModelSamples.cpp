// Small models and textures for the resource tests.
#include "tests/resources/support/ModelSamples.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace TestSupport {

// Builds models and textures whose numbers tell where each value came from, and turns them into
// file bytes through the converter's own writers. CountingMatrix, Vertex, Bone and Node fill the
// parts from a start number, and TwoMeshModel assembles them with well separated starts, so a
// swapped or shifted value shows up in a comparison. ModelBytes and TextureBytes write to memory,
// so no file is needed.
Core::Math::Mat4x4 CountingMatrix(f32 start) {
  Core::Math::Mat4x4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = start + static_cast<f32>(i);
  return m;
}

void SetName(char (&field)[kModelNameSize], const std::string& name) {
  std::memset(field, 0, kModelNameSize);
  // Copies at most kModelNameSize - 1 bytes: a longer name is cut, and the last byte stays the
  // zero set above.
  std::memcpy(field, name.data(), std::min(name.size(), kModelNameSize - 1));
}

namespace {

// Vertex(100) has position 100, 101, 102, normal 110, 111, 112, texture coordinates 120, 121,
// tangent x 130 and bitangent z 140. The other tangent and bitangent elements are not set here.
ModelVertex Vertex(f32 base) {
  ModelVertex v;
  for (int k = 0; k < 3; ++k) v.position[k] = base + static_cast<f32>(k);
  for (int k = 0; k < 3; ++k) v.normal[k] = base + 10.0f + static_cast<f32>(k);
  v.texCoord[0] = base + 20.0f;
  v.texCoord[1] = base + 21.0f;
  v.tangent[0] = base + 30.0f;
  v.bitangent[2] = base + 40.0f;
  return v;
}

BoneData Bone(const std::string& name, Core::Math::Mat4x4 offset,
              std::vector<VertexWeight> weights) {
  BoneData bone;
  SetName(bone.name, name);
  bone.offset = offset;
  bone.weights = std::move(weights);
  return bone;
}

ModelNode Node(const std::string& name, Core::Math::Mat4x4 transform) {
  ModelNode node;
  SetName(node.name, name);
  node.transform = transform;
  return node;
}

}  // namespace

ModelData TwoMeshModel() {
  ModelData model;
  MeshData first;
  first.vertices = {Vertex(0), Vertex(100), Vertex(200)};
  first.indices = {0, 1, 2};
  first.bones.push_back(Bone("Shared", CountingMatrix(100), {{0, 0.25f}, {1, 1.0f}}));
  first.bones.push_back(Bone("OnlyFirst", CountingMatrix(150), {{2, 1.0f}}));
  MeshData second;
  second.vertices = {Vertex(300), Vertex(400), Vertex(500), Vertex(600)};
  second.indices = {0, 1, 2, 0, 2, 3};
  second.bones.push_back(Bone("OnlySecond", CountingMatrix(250), {{0, 1.0f}, {3, 0.5f}}));
  // The same name as in the first mesh but another offset and another place in the list, so a test
  // can tell which mesh an offset was taken from.
  second.bones.push_back(Bone("Shared", CountingMatrix(200), {{3, 0.5f}}));
  model.meshes = {first, second};
  model.boundsVector[0] = 1.0f;
  model.boundsVector[1] = 2.0f;
  model.boundsVector[2] = 3.0f;
  model.boundsScalar = 4.0f;
  model.maxCorner[0] = model.maxCorner[1] = model.maxCorner[2] = 5.0f;
  model.minCorner[0] = model.minCorner[1] = model.minCorner[2] = -5.0f;
  model.rootNode = Node("Root", CountingMatrix(1000));
  model.rootNode.children.push_back(Node("$AssimpFbx$_Translation", CountingMatrix(2000)));
  ModelNode body = Node("Body", CountingMatrix(3000));
  body.children.push_back(Node("Hand", CountingMatrix(4000)));
  // Copies body, so "Hand" has to be attached before this line.
  model.rootNode.children.push_back(body);
  model.globalInverse = CountingMatrix(5000);
  return model;
}

std::string ModelBytes(const ModelData& model, u32 version) {
  std::ostringstream out;
  ConvertedFiles::WriteModelFile(out, model, version);
  return out.str();
}

std::string TextureBytes(const ConvertedFiles::TextureImage& image, u32 version) {
  std::ostringstream out;
  ConvertedFiles::WriteTextureFile(out, image, version);
  return out.str();
}

ConvertedFiles::TextureImage SmallTexture() {
  ConvertedFiles::TextureImage image;
  image.width = 2;
  image.height = 2;
  image.channels = 4;
  // 2 x 2 pixels of 4 channels make 16 bytes; counting from 1 keeps each of them different from a
  // zeroed buffer.
  for (u8 i = 1; i <= 16; ++i) image.pixels.push_back(i);
  return image;
}

}  // namespace TestSupport
