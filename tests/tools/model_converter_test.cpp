// Models to ".model" files: a skinned glTF keeps its bones, weights, offsets and node tree; a
// model without bones has its node transforms baked into the vertices; the converted files
// load as Model resources.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

#include "resources/ConvertedFiles.h"
#include "resources/Model.h"
#include "tests/tools/support/ToolSamples.h"
#include "tools/Mellifer.h"

namespace fs = std::filesystem;

namespace {

class ModelConverterTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quor_modelconv_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Index of the vertex at (x, y, 0) in `mesh`, or -1.
  static int VertexAt(const MeshData& mesh, f32 x, f32 y) {
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
      if (mesh.vertices[i].position[0] == x && mesh.vertices[i].position[1] == y)
        return static_cast<int>(i);
    return -1;
  }

  static const BoneData* FindBone(const MeshData& mesh, const std::string& name) {
    for (const BoneData& bone : mesh.bones)
      if (name == bone.name) return &bone;
    return nullptr;
  }

  static f32 WeightOf(const BoneData& bone, int vertex) {
    for (const VertexWeight& w : bone.weights)
      if (static_cast<int>(w.vertexIndex) == vertex) return w.weight;
    return 0.0f;
  }

  static const ModelNode* FindNode(const ModelNode& node, const std::string& name) {
    if (name == node.name) return &node;
    for (const ModelNode& child : node.children)
      if (const ModelNode* found = FindNode(child, name)) return found;
    return nullptr;
  }

  fs::path folder;
};

TEST_F(ModelConverterTest, CubeBecomesOneMeshOfTwelveTriangles) {
  std::ofstream(folder / "cube.obj") << TestSupport::CubeObj();
  ModelData model;
  std::string error;
  ASSERT_TRUE(Mellifer::LoadModelFile(folder / "cube.obj", model, error)) << error;
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.meshes[0].indices.size(), 36u);
  EXPECT_EQ(model.meshes[0].vertices.size(), 24u);  // four corners per face, each with its normal
  EXPECT_TRUE(model.meshes[0].bones.empty());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(model.maxCorner[k], 0.5f);
    EXPECT_EQ(model.minCorner[k], -0.5f);
  }
  EXPECT_NEAR(model.boundsScalar, 0.866f, 1e-3f);  // half the diagonal
  for (const ModelVertex& v : model.meshes[0].vertices) {
    const f32 length =
        v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
    EXPECT_NEAR(length, 1.0f, 1e-4f);
  }
}

TEST_F(ModelConverterTest, SkinnedModelKeepsBonesWeightsAndNodeTree) {
  TestSupport::WriteSkinnedGltf(folder, "leg");
  std::string error;
  ASSERT_TRUE(Mellifer::ConvertModel(folder / "leg.gltf", folder / "leg.model", error)) << error;
  Model model;
  model.path = (folder / "leg.model").generic_string();
  ASSERT_TRUE(model.Load());
  ASSERT_EQ(model.data.meshes.size(), 1u);
  const MeshData& mesh = model.data.meshes[0];
  const int allHip = VertexAt(mesh, 0, 0), half = VertexAt(mesh, 1, 0),
            allKnee = VertexAt(mesh, 0, 1);
  ASSERT_GE(allHip, 0);
  ASSERT_GE(half, 0);
  ASSERT_GE(allKnee, 0);
  const BoneData* hip = FindBone(mesh, "Hip");
  const BoneData* knee = FindBone(mesh, "Knee");
  ASSERT_NE(hip, nullptr);
  ASSERT_NE(knee, nullptr);
  EXPECT_FLOAT_EQ(WeightOf(*hip, allHip), 1.0f);
  EXPECT_FLOAT_EQ(WeightOf(*hip, half), 0.5f);
  EXPECT_FLOAT_EQ(WeightOf(*knee, half), 0.5f);
  EXPECT_FLOAT_EQ(WeightOf(*knee, allKnee), 1.0f);
  // Offsets are inverse bind matrices in the engine's order: translation in elements 3, 7, 11.
  EXPECT_FLOAT_EQ(hip->offset.m[7], -1.0f);
  EXPECT_FLOAT_EQ(knee->offset.m[7], -2.0f);
  EXPECT_FLOAT_EQ(knee->offset.m[13], 0.0f);
  // The node tree keeps the joints, the Knee under the Hip with its own translation.
  const ModelNode* hipNode = FindNode(model.data.rootNode, "Hip");
  ASSERT_NE(hipNode, nullptr);
  ASSERT_NE(FindNode(*hipNode, "Knee"), nullptr);
  EXPECT_FLOAT_EQ(FindNode(*hipNode, "Knee")->transform.m[7], 1.0f);
  // The skeleton and the render vertices agree on the bone indices.
  ModelSkeleton skeleton;
  model.BuildSkeleton(skeleton);
  EXPECT_EQ(skeleton.boneCount, 2);
  const RenderVertex v = model.BuildRenderMeshes()[0].vertices[half];
  const std::vector<i32> ids = {v.boneIds[0], v.boneIds[1]};
  EXPECT_NE(std::find(ids.begin(), ids.end(), skeleton.boneIndices.at("Hip")), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), skeleton.boneIndices.at("Knee")), ids.end());
  EXPECT_FLOAT_EQ(v.boneWeights[0] + v.boneWeights[1], 1.0f);
}

TEST_F(ModelConverterTest, ModelWithoutBonesHasItsNodeTransformsBaked) {
  TestSupport::WriteTwoNodeGltf(folder, "pair");
  std::string error;
  ASSERT_TRUE(Mellifer::ConvertModel(folder / "pair.gltf", folder / "pair.model", error)) << error;
  Model model;
  model.path = (folder / "pair.model").generic_string();
  ASSERT_TRUE(model.Load());
  // Both placements are in the vertices, and the renderer's root transform adds nothing.
  EXPECT_FLOAT_EQ(model.data.minCorner[0], -10.0f);
  EXPECT_FLOAT_EQ(model.data.maxCorner[0], 11.0f);
  EXPECT_EQ(model.GetRootNodeTransform(), Core::Math::Mat4x4::Identity());
  std::size_t triangles = 0;
  for (const MeshData& mesh : model.data.meshes) triangles += mesh.indices.size() / 3;
  EXPECT_EQ(triangles, 2u);
}

TEST_F(ModelConverterTest, FilesWithoutTrianglesOrUnreadableFail) {
  std::ofstream(folder / "lines.obj") << "v 0 0 0\nv 1 0 0\nl 1 2\n";
  std::ofstream(folder / "junk.fbx") << "this is not a model";
  for (const char* name : {"lines.obj", "junk.fbx"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(Mellifer::ConvertModel(folder / name, folder / "out.model", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(folder / "out.model"));
  }
}

}  // namespace

namespace {

AnimationClip ReadClipFile(const fs::path& file) {
  AnimationClip clip;
  std::ifstream in(file, std::ios::binary);
  const ConvertedFiles::ReadResult result = ConvertedFiles::ReadAnimationFile(in, clip);
  EXPECT_EQ(result.status, ConvertedFiles::ReadStatus::Ok) << file << ": " << result.problem;
  return clip;
}

// The sample's three animations become three clips beside it, read back by the engine's reader:
// unique names, keys in ticks, one hemisphere, the bind values as filler; a second run converts
// nothing.
TEST_F(ModelConverterTest, AnimationsBecomeClipsBesideTheSource) {
  TestSupport::WriteSkinnedGltf(folder, "leg");
  const Mellifer::ConvertReport report = Mellifer::ConvertAssets(folder);
  EXPECT_EQ(report.converted, 1);
  EXPECT_EQ(report.failed, 0);
  std::set<std::string> clips;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".modelanim") clips.insert(entry.path().filename().string());
  EXPECT_EQ(clips, (std::set<std::string>{"leg_Walk.modelanim", "leg_Flip.modelanim", "leg_2.modelanim"}));

  const AnimationClip walk = ReadClipFile(folder / "leg_Walk.modelanim");
  EXPECT_EQ(walk.name, "leg_Walk");  // the clip's own name is its file's
  EXPECT_EQ(walk.ticksPerSecond, 1000.0);
  EXPECT_EQ(walk.duration, 2000.0);
  ASSERT_EQ(walk.channels.size(), 2u);
  const AnimationChannel& knee = walk.channels.at("Knee");
  ASSERT_EQ(knee.rotationKeys.size(), 3u);
  EXPECT_EQ(knee.rotationKeys[1].time, 1000.0);
  EXPECT_NEAR(knee.rotationKeys[1].value.w, 0.7071068f, 1e-6f);
  EXPECT_NEAR(knee.rotationKeys[1].value.z, 0.7071068f, 1e-6f);
  // The kinds the channel does not animate hold the node's bind values.
  ASSERT_EQ(knee.positionKeys.size(), 1u);
  EXPECT_EQ(knee.positionKeys[0].value, Core::Math::Vec3(0, 1, 0));
  ASSERT_EQ(knee.scaleKeys.size(), 1u);
  EXPECT_EQ(knee.scaleKeys[0].value, Core::Math::Vec3(1, 1, 1));
  const AnimationChannel& hip = walk.channels.at("Hip");
  ASSERT_EQ(hip.positionKeys.size(), 3u);
  EXPECT_EQ(hip.positionKeys[1].value, Core::Math::Vec3(1, 1, 0));
  ASSERT_EQ(hip.rotationKeys.size(), 1u);
  EXPECT_EQ(hip.rotationKeys[0].value.w, 1.0f);

  // The flipped key is put on its neighbours' hemisphere: Walk's middle key, then held.
  const AnimationClip flip = ReadClipFile(folder / "leg_Flip.modelanim");
  EXPECT_EQ(flip.name, "leg_Flip");
  const std::vector<QuaternionKey>& turned = flip.channels.at("Knee").rotationKeys;
  ASSERT_EQ(turned.size(), 3u);
  for (std::size_t k = 1; k < turned.size(); ++k) {
    const Core::Math::Quaternion &q = turned[k].value, &w = knee.rotationKeys[1].value;
    EXPECT_NEAR(q.w, w.w, 1e-6f);
    EXPECT_NEAR(q.z, w.z, 1e-6f);
    const Core::Math::Quaternion& p = turned[k - 1].value;
    EXPECT_GE(p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z, 0.0f);
  }

  // The unnamed animation is named by its index.
  const AnimationClip unnamed = ReadClipFile(folder / "leg_2.modelanim");
  EXPECT_EQ(unnamed.name, "leg_2");
  EXPECT_EQ(unnamed.channels.count("Hip"), 1u);

  const Mellifer::ConvertReport again = Mellifer::ConvertAssets(folder);
  EXPECT_EQ(again.converted, 0);
  EXPECT_EQ(again.upToDate, 1);
}

// Clip names are unique in any letter case, valid file names and at most 63 bytes; a clip whose
// keys all sit at time 0 lasts one tick.
TEST_F(ModelConverterTest, ClipNamesAreUniqueValidAndShort) {
  TestSupport::WriteNamedAnimationsGltf(folder, "leg",
                                        {"Run", "RUN", "a/b", std::string(70, 'x'), TestSupport::kNoName, "4"});
  const std::string longStem(62, 's');
  TestSupport::WriteNamedAnimationsGltf(folder, longStem, {TestSupport::kNoName});
  const Mellifer::ConvertReport report = Mellifer::ConvertAssets(folder);
  EXPECT_EQ(report.converted, 2);
  const std::vector<std::string> expected = {"leg_Run", "leg_1", "leg_2", "leg_3", "leg_4", "leg_5",
                                             std::string(61, 's') + "_0"};
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".modelanim") written.insert(entry.path().stem().string());
  EXPECT_EQ(written, std::set<std::string>(expected.begin(), expected.end()));
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    if (!fs::exists(folder / (name + ".modelanim"))) continue;
    const AnimationClip clip = ReadClipFile(folder / (name + ".modelanim"));
    EXPECT_EQ(clip.name, name);
    EXPECT_LE(clip.name.size(), 63u);
    EXPECT_EQ(clip.duration, 1.0);
  }
}

}  // namespace
