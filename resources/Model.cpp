// Model loading and the records the renderer builds from a loaded model.
#include "resources/Model.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/UserFile.h"
#include "resources/ConvertedFiles.h"

namespace {

// The text of a fixed name field (which need not be terminated when built in memory).
std::string_view NameOf(const char (&name)[kModelNameSize]) {
  return std::string_view(name, strnlen(name, kModelNameSize));
}

void CopyNode(const ModelNode& from, SkeletonNode& to) {
  to.name = std::string(NameOf(from.name));
  to.transform = from.transform;
  to.children.resize(from.children.size());
  for (std::size_t i = 0; i < from.children.size(); ++i) CopyNode(from.children[i], to.children[i]);
}

}  // namespace

bool Model::Load() {
  bool read = false;
  const Core::UserFileRead file = Core::ReadUserFile(path, Core::FileKinds::Model, [&](std::istream& in, u64) {
    read = ReadModelFile(in);
    return read;
  });
  // A missing converted file means the converter has not made it: its warning says so.
  if (file.status == Core::FileReadStatus::Missing) {
    ConvertedFiles::ReportReadResult(ConvertedFiles::ReadResult{ConvertedFiles::ReadStatus::OldVersion, 0, {}}, path);
  }
  return read;
}

bool Model::Unload() {
  data = ModelData();
  return true;
}

bool Model::ReadModelFile(std::istream& in) {
  ModelData read;
  if (!ConvertedFiles::ReportReadResult(ConvertedFiles::ReadModelFile(in, read), path))
    return false;
  data = std::move(read);
  return true;
}

std::vector<RenderMesh> Model::BuildRenderMeshes() const {
  std::unordered_map<std::string, i32> boneIndices;  // model-wide, in order of first appearance
  i32 nextBone = 0;
  std::vector<RenderMesh> meshes;
  meshes.reserve(data.meshes.size());
  for (const MeshData& mesh : data.meshes) {
    RenderMesh out;
    out.vertexCount = static_cast<u32>(mesh.vertices.size());
    out.indexCount = static_cast<u32>(mesh.indices.size());
    out.triangleCount = out.indexCount / 3;
    out.vertices.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
      std::memcpy(out.vertices[i].position, mesh.vertices[i].position, sizeof(f32) * 3);
      std::memcpy(out.vertices[i].normal, mesh.vertices[i].normal, sizeof(f32) * 3);
      std::memcpy(out.vertices[i].texCoord, mesh.vertices[i].texCoord, sizeof(f32) * 2);
    }
    out.indices = mesh.indices;
    for (const BoneData& bone : mesh.bones) {
      auto [it, isNew] = boneIndices.try_emplace(std::string(NameOf(bone.name)), nextBone);
      if (isNew) ++nextBone;
      const i32 boneIndex = it->second;
      for (const VertexWeight& w : bone.weights) {
        if (w.vertexIndex >= out.vertices.size()) continue;  // only in data not read from a file
        RenderVertex& v = out.vertices[w.vertexIndex];
        // The first slot whose weight is exactly 0 takes the influence; a fifth one is dropped.
        for (int slot = 0; slot < 4; ++slot) {
          if (v.boneWeights[slot] == 0.0f) {
            v.boneIds[slot] = boneIndex;
            v.boneWeights[slot] = w.weight;
            break;
          }
        }
      }
    }
    meshes.push_back(std::move(out));
  }
  return meshes;
}

Core::Math::Mat4x4 Model::GetRootNodeTransform() const {
  for (const ModelNode& child : data.rootNode.children) {
    if (NameOf(child.name).find("$AssimpFbx$") == std::string_view::npos)
      return Core::Math::Transposed(child.transform);
  }
  return Core::Math::Mat4x4::Identity();
}

void Model::BuildSkeleton(ModelSkeleton& skeleton) const {
  skeleton = ModelSkeleton();
  skeleton.boneCount = 0;
  for (const MeshData& mesh : data.meshes) {
    for (const BoneData& bone : mesh.bones) {
      std::string name(NameOf(bone.name));
      if (skeleton.boneIndices.count(name) != 0) continue;  // the first offset stays
      BoneInfo info;
      info.offsetMatrix = bone.offset;
      info.finalMatrix = Core::Math::Mat4x4::Identity();
      skeleton.bones.push_back(info);
      skeleton.boneIndices.emplace(std::move(name), skeleton.boneCount);
      ++skeleton.boneCount;
    }
  }
  skeleton.globalInverse = data.globalInverse;
  CopyNode(data.rootNode, skeleton.rootNode);
}
