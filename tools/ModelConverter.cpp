// Models to ".model" files and their animations to ".modelanim" clips, through assimp. assimp's
// 4x4 matrices are stored row by row with the translation in the last column, the engine's
// element order, so they are copied as they are; its quaternions are stored w first, as the
// engine's are.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fmt/format.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "tools/Mellifer.h"

namespace Mellifer {
namespace {

static_assert(sizeof(ai_real) == sizeof(f32), "assimp must be built with single precision");
static_assert(sizeof(aiMatrix4x4) == sizeof(Core::Math::Mat4x4), "a 4x4 matrix is 16 floats");

Core::Math::Mat4x4 ToMatrix(const aiMatrix4x4& m) {
  Core::Math::Mat4x4 out;
  std::memcpy(out.m, &m, sizeof(out.m));
  return out;
}

// Copies a name into a fixed field, cut to 63 bytes; says so when it had to cut.
void CopyName(const aiString& from, char (&to)[kModelNameSize], const char* what) {
  const std::size_t length = std::min<std::size_t>(from.length, kModelNameSize - 1);
  std::memset(to, 0, kModelNameSize);
  std::memcpy(to, from.C_Str(), length);
  if (from.length > length)
    Core::Log::App()->warn("The {0} name \"{1}\" is longer than {2} bytes and was cut to \"{3}\"",
                           what, from.C_Str(), kModelNameSize - 1, to);
}

bool CopyNode(const aiNode& from, ModelNode& to, u32 depth, std::string& error) {
  if (depth > ConvertedFiles::kMaxNodeDepth) {
    error = fmt::format("the node tree is deeper than {0}", ConvertedFiles::kMaxNodeDepth);
    return false;
  }
  CopyName(from.mName, to.name, "node");
  to.transform = ToMatrix(from.mTransformation);
  to.children.resize(from.mNumChildren);
  for (unsigned i = 0; i < from.mNumChildren; ++i)
    if (!CopyNode(*from.mChildren[i], to.children[i], depth + 1, error)) return false;
  return true;
}

void CopyMesh(const aiMesh& from, MeshData& to) {
  to.vertices.resize(from.mNumVertices);
  const aiVector3D* uvs = from.mTextureCoords[0];
  for (unsigned v = 0; v < from.mNumVertices; ++v) {
    ModelVertex& out = to.vertices[v];
    const aiVector3D& p = from.mVertices[v];
    out.position[0] = p.x, out.position[1] = p.y, out.position[2] = p.z;
    if (from.mNormals != nullptr) {
      const aiVector3D& n = from.mNormals[v];
      out.normal[0] = n.x, out.normal[1] = n.y, out.normal[2] = n.z;
    }
    if (uvs != nullptr) out.texCoord[0] = uvs[v].x, out.texCoord[1] = uvs[v].y;
    if (from.mTangents != nullptr && from.mBitangents != nullptr) {
      const aiVector3D& t = from.mTangents[v];
      const aiVector3D& b = from.mBitangents[v];
      out.tangent[0] = t.x, out.tangent[1] = t.y, out.tangent[2] = t.z;
      out.bitangent[0] = b.x, out.bitangent[1] = b.y, out.bitangent[2] = b.z;
    }
  }
  to.indices.reserve(static_cast<std::size_t>(from.mNumFaces) * 3);
  for (unsigned f = 0; f < from.mNumFaces; ++f) {
    const aiFace& face = from.mFaces[f];
    if (face.mNumIndices != 3) continue;  // points and lines left in a mixed mesh
    to.indices.insert(to.indices.end(), face.mIndices, face.mIndices + 3);
  }
  to.bones.resize(from.mNumBones);
  for (unsigned b = 0; b < from.mNumBones; ++b) {
    const aiBone& bone = *from.mBones[b];
    BoneData& out = to.bones[b];
    CopyName(bone.mName, out.name, "bone");
    out.offset = ToMatrix(bone.mOffsetMatrix);
    out.weights.reserve(bone.mNumWeights);
    for (unsigned w = 0; w < bone.mNumWeights; ++w) {
      VertexWeight weight;
      weight.vertexIndex = bone.mWeights[w].mVertexId;
      weight.weight = bone.mWeights[w].mWeight;
      out.weights.push_back(weight);
    }
  }
}

// Box and sphere around every vertex of the model.
void ComputeBounds(ModelData& model) {
  f32 lo[3] = {std::numeric_limits<f32>::max(), std::numeric_limits<f32>::max(),
               std::numeric_limits<f32>::max()};
  f32 hi[3] = {std::numeric_limits<f32>::lowest(), std::numeric_limits<f32>::lowest(),
               std::numeric_limits<f32>::lowest()};
  bool any = false;
  for (const MeshData& mesh : model.meshes) {
    for (const ModelVertex& v : mesh.vertices) {
      any = true;
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], v.position[k]);
        hi[k] = std::max(hi[k], v.position[k]);
      }
    }
  }
  if (!any) return;  // no vertices: everything stays 0
  f32 squared = 0.0f;
  for (int k = 0; k < 3; ++k) {
    model.minCorner[k] = lo[k];
    model.maxCorner[k] = hi[k];
    model.boundsVector[k] = (lo[k] + hi[k]) * 0.5f;
    squared += (hi[k] - lo[k]) * (hi[k] - lo[k]);
  }
  model.boundsScalar = std::sqrt(squared) * 0.5f;
}

const aiScene* ImportScene(Assimp::Importer& importer, const std::filesystem::path& source,
                           std::string& error) {
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                              aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
  const unsigned flags = aiProcess_Triangulate | aiProcess_SortByPType |
                         aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace |
                         aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights |
                         aiProcess_ValidateDataStructure;
  const aiScene* scene = importer.ReadFile(source.string(), flags);
  if (scene == nullptr || scene->mRootNode == nullptr ||
      (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
    error = fmt::format("cannot import the model: {0}", importer.GetErrorString());
    return nullptr;
  }
  return scene;
}

// The engine draws every mesh of a model with the one root transform, so a model without a
// skeleton gets its node transforms baked into its vertices (which also drops its animations).
// A skinned model keeps its node tree: the skinning walks it.
const aiScene* FlattenIfUnskinned(Assimp::Importer& importer, const aiScene* scene,
                                  std::string& error) {
  bool skinned = false;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    skinned = skinned || scene->mMeshes[m]->HasBones();
  if (skinned) return scene;
  scene = importer.ApplyPostProcessing(aiProcess_PreTransformVertices);
  if (scene == nullptr)
    error = fmt::format("cannot flatten the model: {0}", importer.GetErrorString());
  return scene;
}

// ---- Clips ----

// The longest clip name the clip format holds.
constexpr std::size_t kMaxClipName = kModelNameSize - 1;

// `text` cut to at most `limit` bytes, never inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The name of clip `index`: "<stem>_<animation>" when the animation's name makes a valid file name
// and the result fits and is new, else "<stem>_<index>" (the stem cut to fit), with a further
// "_<n>" until it is new. `taken` holds the lowered names given so far (file systems may ignore
// letter case).
std::string ClipName(const std::string& stem, const aiString& animation, unsigned index,
                     std::set<std::string>& taken) {
  const std::string own(animation.C_Str(), animation.length);
  std::string name;
  if (Core::IsValidFileName(own)) name = stem + "_" + own;
  for (unsigned n = 0; name.empty() || name.size() > kMaxClipName || taken.count(Lowered(name)) != 0; ++n) {
    const std::string suffix = "_" + std::to_string(index) + (n == 0 ? "" : "_" + std::to_string(n));
    name = CutUtf8(stem, kMaxClipName - suffix.size()) + suffix;
  }
  taken.insert(Lowered(name));
  return name;
}

bool IsFiniteKey(double time, const aiVector3D& v) {
  return std::isfinite(time) && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFiniteKey(double time, const aiQuaternion& q) {
  return std::isfinite(time) && std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) &&
         std::isfinite(q.z);
}

template <typename Key>
void SortByTime(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The keys of one assimp list, without the keys that are not finite (counted in `dropped`), in
// ascending time; `filler` alone when none is left.
std::vector<VectorKey> VectorKeys(const aiVectorKey* keys, unsigned count, const aiVector3D& filler, int& dropped) {
  std::vector<VectorKey> out;
  out.reserve(count);
  for (unsigned k = 0; k < count; ++k) {
    if (!IsFiniteKey(keys[k].mTime, keys[k].mValue)) {
      ++dropped;
      continue;
    }
    const aiVector3D& v = keys[k].mValue;
    out.push_back(VectorKey{keys[k].mTime, Core::Math::Vec3(v.x, v.y, v.z)});
  }
  if (out.empty()) out.push_back(VectorKey{0.0, Core::Math::Vec3(filler.x, filler.y, filler.z)});
  SortByTime(out);
  return out;
}

// As VectorKeys, and each rotation put on the hemisphere of the one before it (q and -q are one
// rotation; blending between keys then takes the short way).
std::vector<QuaternionKey> RotationKeys(const aiQuatKey* keys, unsigned count, const aiQuaternion& filler,
                                        int& dropped) {
  std::vector<QuaternionKey> out;
  out.reserve(count);
  const auto make = [](double time, const aiQuaternion& q) {
    QuaternionKey key;
    key.time = time;
    key.value.w = q.w, key.value.x = q.x, key.value.y = q.y, key.value.z = q.z;
    return key;
  };
  for (unsigned k = 0; k < count; ++k) {
    if (!IsFiniteKey(keys[k].mTime, keys[k].mValue)) {
      ++dropped;
      continue;
    }
    out.push_back(make(keys[k].mTime, keys[k].mValue));
  }
  if (out.empty()) out.push_back(make(0.0, filler));
  SortByTime(out);
  for (std::size_t k = 1; k < out.size(); ++k) {
    Core::Math::Quaternion& q = out[k].value;
    const Core::Math::Quaternion& p = out[k - 1].value;
    if (p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z < 0.0f) {
      q.w = -q.w, q.x = -q.x, q.y = -q.y, q.z = -q.z;
    }
  }
  return out;
}

template <typename Key>
double LastTime(const std::vector<Key>& keys) {
  return keys.empty() ? 0.0 : keys.back().time;
}

// The clip record of one assimp animation.
AnimationClip BuildClip(const aiScene& scene, const aiAnimation& animation, const std::string& name) {
  AnimationClip clip;
  clip.name = name;
  clip.ticksPerSecond = animation.mTicksPerSecond;
  if (!(std::isfinite(clip.ticksPerSecond) && clip.ticksPerSecond >= 0.0)) {
    Core::Log::App()->warn("Clip \"{0}\": the rate {1} ticks per second is replaced by the default (25)", name,
                           clip.ticksPerSecond);
    clip.ticksPerSecond = 0.0;
  }
  double lastKey = 0.0;
  for (unsigned c = 0; c < animation.mNumChannels; ++c) {
    const aiNodeAnim& channel = *animation.mChannels[c];
    char field[kModelNameSize];
    CopyName(channel.mNodeName, field, "channel");
    const std::string node(field);
    if (clip.channels.count(node) != 0) {
      Core::Log::App()->warn("Clip \"{0}\": a second channel of node \"{1}\" is dropped", name, node);
      continue;
    }
    // A kind of key the channel lacks holds the node's bind value.
    aiVector3D bindScale(1.0f, 1.0f, 1.0f), bindPosition(0.0f, 0.0f, 0.0f);
    aiQuaternion bindRotation;
    if (const aiNode* bound = scene.mRootNode->FindNode(channel.mNodeName))
      bound->mTransformation.Decompose(bindScale, bindRotation, bindPosition);
    int dropped = 0;
    AnimationChannel keys;
    keys.positionKeys = VectorKeys(channel.mPositionKeys, channel.mNumPositionKeys, bindPosition, dropped);
    keys.rotationKeys = RotationKeys(channel.mRotationKeys, channel.mNumRotationKeys, bindRotation, dropped);
    keys.scaleKeys = VectorKeys(channel.mScalingKeys, channel.mNumScalingKeys, bindScale, dropped);
    if (dropped > 0)
      Core::Log::App()->warn("Clip \"{0}\": {1} keys of node \"{2}\" that are not finite numbers are dropped", name,
                             dropped, node);
    lastKey = std::max({lastKey, LastTime(keys.positionKeys), LastTime(keys.rotationKeys), LastTime(keys.scaleKeys)});
    clip.channels.emplace(node, std::move(keys));
  }
  clip.duration = animation.mDuration;
  if (!(std::isfinite(clip.duration) && clip.duration > 0.0)) clip.duration = lastKey > 0.0 ? lastKey : 1.0;
  return clip;
}

}  // namespace

bool BuildModelData(const aiScene& scene, ModelData& out, std::string& error) {
  ModelData model;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[m];
    if ((mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) == 0) continue;
    model.meshes.emplace_back();
    CopyMesh(mesh, model.meshes.back());
  }
  if (model.meshes.empty()) {
    error = "the model has no triangles";
    return false;
  }
  if (!CopyNode(*scene.mRootNode, model.rootNode, 1, error)) return false;
  aiMatrix4x4 inverse = scene.mRootNode->mTransformation;
  inverse.Inverse();
  model.globalInverse = ToMatrix(inverse);
  ComputeBounds(model);
  out = std::move(model);
  return true;
}

bool LoadModelFile(const std::filesystem::path& source, ModelData& out, std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = ImportScene(importer, source, error);
  if (scene != nullptr) scene = FlattenIfUnskinned(importer, scene, error);
  return scene != nullptr && BuildModelData(*scene, out, error);
}

bool ConvertModelAnimations(const aiScene& scene, const std::filesystem::path& source, std::string& error) {
  const std::string stem = source.stem().string();
  std::set<std::string> taken;
  for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
    const aiAnimation& animation = *scene.mAnimations[a];
    const std::string name = ClipName(stem, animation.mName, a, taken);
    const AnimationClip clip = BuildClip(scene, animation, name);
    std::ostringstream bytes;
    if (!ConvertedFiles::WriteAnimationFile(bytes, clip)) {
      error = fmt::format("the animation \"{0}\" cannot be written in the clip format", animation.mName.C_Str());
      return false;
    }
    const std::filesystem::path target = source.parent_path() / (name + ".modelanim");
    if (!SaveConvertedFile(target, bytes.str(), error)) return false;
    Core::Log::App()->info("Wrote {0}", Core::ToEnginePath(target));
  }
  return true;
}

bool ConvertModel(const std::filesystem::path& source, const std::filesystem::path& target,
                  std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = ImportScene(importer, source, error);
  if (scene == nullptr) return false;
  // The clips are taken from the scene as imported, before flattening drops them.
  if (!ConvertModelAnimations(*scene, source, error)) return false;
  scene = FlattenIfUnskinned(importer, scene, error);
  if (scene == nullptr) return false;
  ModelData model;
  if (!BuildModelData(*scene, model, error)) return false;
  std::ostringstream bytes;
  if (!ConvertedFiles::WriteModelFile(bytes, model)) {
    error = "the model cannot be written in the model format (too large or too deep)";
    return false;
  }
  return SaveConvertedFile(target, bytes.str(), error);
}

}  // namespace Mellifer
