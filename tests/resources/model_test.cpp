// The Model resource: loading by version, refusing damaged files without losing the loaded
// data, and the renderer meshes, root transform and skeleton built from a loaded model.
#include "resources/Model.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/resources/support/ModelSamples.h"

namespace fs = std::filesystem;
using TestSupport::CountingMatrix;
using TestSupport::ModelBytes;

namespace {

// The tests come in two kinds. Loading tests write model bytes into a folder of their own and call
// Load on that path; the others put ModelData straight into a Model through FromData, so the mesh,
// transform and skeleton builders are tested without the file reader.
class ModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quor_model_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path file = folder / name;
    // Binary mode keeps the bytes free of newline translation, and the temporary stream closes the
    // file before the caller loads it.
    std::ofstream(file, std::ios::binary) << bytes;
    return file.generic_string();
  }

  static std::unique_ptr<Model> FromData(ModelData data) {
    auto model = std::make_unique<Model>();
    model->data = std::move(data);
    return model;
  }

  fs::path folder;
};

TEST_F(ModelTest, LoadAcceptsVersion11AndNewerAndWarnsOnOlder) {
  struct Case {
    u32 version;
    bool loads;
  };
  // The versions lie on both sides of the limit, 11. Each case has a fresh Model, so a refused
  // file must leave zero meshes.
  for (const Case c : {Case{10, false}, Case{11, true}, Case{12, true}}) {
    SCOPED_TRACE(c.version);
    Model model;
    model.path = Write("m.model", ModelBytes(TestSupport::TwoMeshModel(), c.version));
    TestSupport::LogCapture core(Core::Log::Core());
    EXPECT_EQ(model.Load(), c.loads);
    EXPECT_EQ(model.data.meshes.size(), c.loads ? 2u : 0u);
    EXPECT_EQ(core.Has(spdlog::level::warn,
                       "Mellifer.exe version different, try rebuild Mellifer.exe in Releasex64"),
              !c.loads);
  }
}

TEST_F(ModelTest, MissingFileTakesTheVersionPath) {
  Model model;
  model.path = (folder / "absent.model").generic_string();
  TestSupport::LogCapture core(Core::Log::Core());
  // A file that can't be opened is reported with the same warning as one that is too old, so the
  // log alone doesn't tell the two apart.
  EXPECT_FALSE(model.Load());
  EXPECT_TRUE(core.Has(spdlog::level::warn, "Mellifer.exe version different"));
}

TEST_F(ModelTest, DamagedFileIsRefusedAndKeepsTheLoadedData) {
  Model model;
  model.path = Write("m.model", ModelBytes(TestSupport::TwoMeshModel()));
  ASSERT_TRUE(model.Load());
  // The serialized bytes serve as the measure of equality: writing the model's data again must
  // give this same string.
  const std::string good = ModelBytes(TestSupport::TwoMeshModel());
  // Only the last 10 bytes are missing, so the version is still acceptable and the refusal has to
  // come from reading the contents.
  model.path = Write("cut.model", good.substr(0, good.size() - 10));
  TestSupport::LogCapture app(Core::Log::App());
  EXPECT_FALSE(model.Load());
  EXPECT_TRUE(app.Has(spdlog::level::warn, "cut.model"));
  EXPECT_EQ(ModelBytes(model.data), good);
}

TEST_F(ModelTest, UnloadEmptiesTheWholeModel) {
  const std::unique_ptr<Model> model = FromData(TestSupport::TwoMeshModel());
  EXPECT_TRUE(model->Unload());
  EXPECT_EQ(ModelBytes(model->data), ModelBytes(ModelData()));
}

TEST_F(ModelTest, RenderMeshesShareBoneIndicesAcrossMeshes) {
  const std::unique_ptr<Model> model = FromData(TestSupport::TwoMeshModel());
  // Bones are numbered by name across the whole model, not afresh for each mesh, because the
  // vertices of all meshes index one shared skeleton.
  const std::vector<RenderMesh> meshes = model->BuildRenderMeshes();
  ASSERT_EQ(meshes.size(), 2u);
  // First appearance: Shared 0, OnlyFirst 1 (mesh 0), OnlySecond 2 (mesh 1).
  EXPECT_EQ(meshes[0].vertices[0].boneIds[0], 0);
  EXPECT_EQ(meshes[0].vertices[0].boneWeights[0], 0.25f);
  EXPECT_EQ(meshes[0].vertices[2].boneIds[0], 1);
  EXPECT_EQ(meshes[1].vertices[0].boneIds[0], 2);
  // Vertex 3 of mesh 1: OnlySecond then Shared, which keeps index 0 from mesh 0.
  EXPECT_EQ(meshes[1].vertices[3].boneIds[0], 2);
  EXPECT_EQ(meshes[1].vertices[3].boneIds[1], 0);
  EXPECT_EQ(meshes[1].vertices[3].boneWeights[1], 0.5f);
  // An untouched vertex keeps zero influences, the identity matrix and white.
  const RenderVertex& plain = meshes[1].vertices[1];
  EXPECT_EQ(plain.boneWeights[0], 0.0f);
  // Two diagonal elements and one off the diagonal stand for the whole identity matrix.
  EXPECT_EQ(plain.matrix[0], 1.0f);
  EXPECT_EQ(plain.matrix[1], 0.0f);
  EXPECT_EQ(plain.matrix[15], 1.0f);
  EXPECT_EQ(plain.color[3], 1.0f);
  // Position, normal and texture coordinate come from the file's vertex.
  EXPECT_EQ(plain.position[2], 402.0f);
  EXPECT_EQ(plain.normal[0], 410.0f);
  EXPECT_EQ(plain.texCoord[1], 421.0f);
}

TEST_F(ModelTest, RenderMeshCountsAndIndices) {
  // The model is a temporary that is gone after this statement, so the returned meshes must own
  // their vertices and indices.
  const std::vector<RenderMesh> meshes = FromData(TestSupport::TwoMeshModel())->BuildRenderMeshes();
  EXPECT_EQ(meshes[0].maxInstances, 1000u);
  EXPECT_EQ(meshes[0].vertexCount, 3u);
  EXPECT_EQ(meshes[0].indexCount, 3u);
  EXPECT_EQ(meshes[0].triangleCount, 1u);  // 3 indices: one triangle
  EXPECT_EQ(meshes[1].triangleCount, 2u);
  // Six indices over four vertices: two triangles that share the edge from 0 to 2.
  EXPECT_EQ(meshes[1].indices, (std::vector<u32>{0, 1, 2, 0, 2, 3}));
}

TEST_F(ModelTest, FiveInfluencesKeepTheFirstFourAndZeroWeightsLeaveTheirSlotFree) {
  ModelData data;
  MeshData mesh;
  mesh.vertices.resize(1);
  // A slot counts as free while its weight is 0. B0 takes slot 0, B1 writes its zero into slot 1,
  // B2 replaces it there, B3 and B4 take slots 2 and 3, and B5 is dropped. Weights are kept in
  // bone order, not by size, so the largest one, 0.5, is the one lost.
  const f32 weights[] = {0.1f, 0.0f, 0.2f, 0.3f, 0.4f, 0.5f};  // six bones on vertex 0
  for (int b = 0; b < 6; ++b) {
    BoneData bone;
    // Distinct names give each bone its own index, so the number in the name equals the expected
    // bone id.
    TestSupport::SetName(bone.name, "B" + std::to_string(b));
    bone.weights.push_back({0, weights[b]});
    mesh.bones.push_back(bone);
  }
  data.meshes.push_back(mesh);
  const RenderVertex v = FromData(data)->BuildRenderMeshes()[0].vertices[0];
  // B1's zero weight took slot 1 but left it free, so B2 overwrote it; B5 found no slot.
  EXPECT_EQ(v.boneIds[0], 0);
  EXPECT_EQ(v.boneIds[1], 2);
  EXPECT_EQ(v.boneIds[2], 3);
  EXPECT_EQ(v.boneIds[3], 4);
  EXPECT_EQ(v.boneWeights[1], 0.2f);
  EXPECT_EQ(v.boneWeights[3], 0.4f);
}

TEST_F(ModelTest, RootTransformSkipsAssimpHelperNodes) {
  struct Case {
    const char* what;
    std::vector<std::string> children;
    int expected;  // index of the child whose transposed transform is returned; -1: identity
  };
  // A child is passed over when "$AssimpFbx$" occurs anywhere in its name, at the start or after a
  // prefix. The first child left supplies the transform; with none left, the result is the
  // identity.
  const Case cases[] = {
      {"helper first, then Body", {"Arm_$AssimpFbx$_Translation", "Body"}, 1},
      {"plain first child", {"Body", "Other"}, 0},
      {"no children", {}, -1},
      {"only helpers", {"$AssimpFbx$_Rotation", "X_$AssimpFbx$_Scaling"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelData data;
    for (std::size_t i = 0; i < c.children.size(); ++i) {
      ModelNode child;
      TestSupport::SetName(child.name, c.children[i]);
      // Each child's matrix counts from its own base, 100 for the first and 200 for the second, so
      // the result shows which child was chosen.
      child.transform = CountingMatrix(100.0f * static_cast<f32>(i + 1));
      data.rootNode.children.push_back(child);
    }
    const Core::Math::Mat4x4 expected =
        c.expected < 0 ? Core::Math::Mat4x4::Identity()
                       : Core::Math::Transposed(CountingMatrix(100.0f * (c.expected + 1)));
    const Core::Math::Mat4x4 got = FromData(data)->GetRootNodeTransform();
    EXPECT_EQ(got, expected);
  }
  // Transposed: element (row 0, column 1) comes from (row 1, column 0).
  EXPECT_EQ(Core::Math::Transposed(CountingMatrix(0)).m[1], 4.0f);
}

TEST_F(ModelTest, SkeletonHasOneBonePerNameAndTheFirstOffsetWins) {
  ModelSkeleton skeleton;
  // The skeleton starts with wrong contents on purpose: BuildSkeleton must replace the count of 42
  // and drop "Stale" instead of adding to them.
  skeleton.boneCount = 42;
  skeleton.boneIndices["Stale"] = 7;
  FromData(TestSupport::TwoMeshModel())->BuildSkeleton(skeleton);
  EXPECT_EQ(skeleton.boneCount, 3);
  ASSERT_EQ(skeleton.bones.size(), 3u);
  EXPECT_EQ(skeleton.boneIndices.size(), 3u);  // built afresh
  EXPECT_EQ(skeleton.boneIndices.at("Shared"), 0);
  EXPECT_EQ(skeleton.boneIndices.at("OnlyFirst"), 1);
  EXPECT_EQ(skeleton.boneIndices.at("OnlySecond"), 2);
  // "Shared" is a bone of both meshes with different offsets, 100 and 200; the second appearance
  // adds no bone and changes nothing.
  EXPECT_EQ(skeleton.bones[0].offsetMatrix, CountingMatrix(100));  // not mesh 1's 200
  EXPECT_EQ(skeleton.bones[2].finalMatrix, Core::Math::Mat4x4::Identity());
  EXPECT_EQ(skeleton.globalInverse, CountingMatrix(5000));
  // The node tree is copied as it is, not transposed.
  EXPECT_EQ(skeleton.rootNode.name, "Root");
  ASSERT_EQ(skeleton.rootNode.children.size(), 2u);
  EXPECT_EQ(skeleton.rootNode.children[1].name, "Body");
  EXPECT_EQ(skeleton.rootNode.children[1].transform, CountingMatrix(3000));
  // "Hand" lies two levels below the root, so the copy has to descend through the whole tree.
  ASSERT_EQ(skeleton.rootNode.children[1].children.size(), 1u);
  EXPECT_EQ(skeleton.rootNode.children[1].children[0].name, "Hand");
}

// BuildSkeleton and BuildRenderMeshes each give out bone indices, and both must number names by
// first appearance. If one changed its order alone, vertices would follow the wrong bones.
TEST_F(ModelTest, SkeletonIndicesMatchTheRenderVertices) {
  const std::unique_ptr<Model> model = FromData(TestSupport::TwoMeshModel());
  ModelSkeleton skeleton;
  model->BuildSkeleton(skeleton);
  const std::vector<RenderMesh> meshes = model->BuildRenderMeshes();
  for (std::size_t m = 0; m < model->data.meshes.size(); ++m) {
    for (const BoneData& bone : model->data.meshes[m].bones) {
      const i32 index = skeleton.boneIndices.at(bone.name);
      // The first weight is enough to find a vertex the bone influences; this relies on every bone
      // of the sample having at least one weight.
      const RenderVertex& v = meshes[m].vertices[bone.weights[0].vertexIndex];
      // The bone may sit in either slot: vertex 3 of mesh 1 holds OnlySecond in slot 0 and Shared
      // in slot 1.
      EXPECT_TRUE(v.boneIds[0] == index || v.boneIds[1] == index) << bone.name;
    }
  }
}

}  // namespace
