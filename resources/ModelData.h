// The CPU-side records of converted models: what a ".model" file holds (ModelData and its
// parts, laid out as the file stores them), the skeleton the renderer keeps per skinned
// instance (ModelSkeleton), and the meshes handed to the renderer for upload (RenderMesh).
// Nothing here touches the GPU.
//
// Matrices are the engine's 4x4 matrices (Core::Math::Mat4x4): row r, column c at index
// r * 4 + c, translation in elements 3, 7 and 11. The files store them in this order and are
// copied as they are.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"

// Length of the fixed name fields of bones and nodes, terminating zero included.
inline constexpr std::size_t kModelNameSize = 64;

// One vertex as the file stores it (56 bytes).
struct ModelVertex {
  f32 position[3] = {};   // bytes 0 to 11
  f32 normal[3] = {};     // bytes 12 to 23
  f32 texCoord[2] = {};   // bytes 24 to 31
  f32 tangent[3] = {};    // bytes 32 to 43: written by the converter, not used by the engine
  f32 bitangent[3] = {};  // bytes 44 to 55: written by the converter, not used by the engine
};
static_assert(sizeof(ModelVertex) == 56, "the file's vertex record is 56 bytes");

// One influence of a bone: a vertex of the bone's mesh and its weight (8 bytes in the file).
struct VertexWeight {
  u32 vertexIndex = 0;  // index into the mesh's vertices
  f32 weight = 0.0f;    // the influence
};
static_assert(sizeof(VertexWeight) == 8, "the file's weight record is 8 bytes");

// One bone of a mesh.
struct BoneData {
  char name[kModelNameSize] = {};     // zero-terminated, padded with zeros
  std::vector<VertexWeight> weights;  // the vertices it moves
  Core::Math::Mat4x4 offset;          // mesh space to bone space
};

// One node of the model's node tree.
struct ModelNode {
  char name[kModelNameSize] = {};   // zero-terminated, padded with zeros
  Core::Math::Mat4x4 transform;     // relative to the parent node
  std::vector<ModelNode> children;  // in file order
};

// One mesh: its vertices, triangles (three indices each) and bones.
struct MeshData {
  std::vector<ModelVertex> vertices;  // in file order
  std::vector<u32> indices;           // vertex indices, three per triangle
  std::vector<BoneData> bones;        // in file order
};

// The content of a loaded model.
struct ModelData {
  std::vector<MeshData> meshes;      // in file order
  f32 boundsVector[3] = {};          // the converter writes the bounding sphere's centre; not used
  f32 boundsScalar = 0.0f;           // the converter writes the bounding sphere's radius; not used
  f32 maxCorner[3] = {};             // the bounding box's maximum corner (x, y, z)
  f32 minCorner[3] = {};             // the bounding box's minimum corner (x, y, z)
  ModelNode rootNode;                // the node tree
  Core::Math::Mat4x4 globalInverse;  // the inverse of the root node's transform
};

// A node of the renderer-side skeleton: a copy of a ModelNode.
struct SkeletonNode {
  std::string name;                    // the node's name
  Core::Math::Mat4x4 transform;        // as in the file, not transposed
  std::vector<SkeletonNode> children;  // in file order
};

// One bone of a skeleton.
struct BoneInfo {
  Core::Math::Mat4x4 offsetMatrix;  // the bone's offset (the first one met for the name)
  Core::Math::Mat4x4 finalMatrix;  // written every frame by the skinning of the animation subsystem
};

// The skeleton of one render instance of a skinned model.
struct ModelSkeleton {
  i32 boneCount = 0;                                 // number of distinct bones
  SkeletonNode rootNode;                             // a copy of the model's node tree
  Core::Math::Mat4x4 globalInverse;                  // the model's global inverse transform
  std::unordered_map<std::string, i32> boneIndices;  // bone name -> index into `bones`
  std::vector<BoneInfo> bones;                       // indexed by bone index
};

// One vertex of a renderer mesh, laid out as the renderer's 144-byte GPU vertex.
struct RenderVertex {
  f32 position[3] = {};                                               // offset 0
  f32 normal[3] = {};                                                 // offset 12
  f32 texCoord[2] = {};                                               // offset 24
  i32 boneIds[4] = {};                                                // offset 32: bone indices
  f32 boneWeights[4] = {};                                            // offset 48: 0 = free slot
  f32 matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // offset 64: identity
  f32 color[4] = {1, 1, 1, 1};                                        // offset 128: white
};
static_assert(sizeof(RenderVertex) == 144, "the renderer's vertex is 144 bytes");

// One mesh ready for the renderer (still on the CPU, registered with no renderer yet).
struct RenderMesh {
  u32 maxInstances = 1000;             // capacity of its instance buffer
  u32 vertexCount = 0;                 // length of `vertices`
  u32 indexCount = 0;                  // length of `indices`
  u32 triangleCount = 0;               // indexCount / 3, rounded down
  std::vector<RenderVertex> vertices;  // with their bone influences
  std::vector<u32> indices;            // three per triangle
};
