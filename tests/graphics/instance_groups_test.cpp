// Grouped drawing: scenes drawn in groups and one by one give the same picture (a thousand cubes
// in 20 colours and 3 materials, transparent instances against their id order, every kind of
// instance together); which draws join a group, in which order, and which keep their own draws;
// the grouped records; bones sent only when they change; the grouped-draw switch set back.
#include "graphics/InstanceGroups.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/Frame.h"
#include "graphics/RendererInterface.h"
#include "graphics/Texture.h"
#include "support/DrawHelpers.h"
#include "support/FrameTest.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Vantor::RenderMode;
using VantorTest::AddLight;
using VantorTest::AddMesh;
using VantorTest::AddViewCamera;
using VantorTest::FrameSetup;
using VantorTest::FrameTest;
using VantorTest::MeshSpec;
using VantorTest::WorldMatrix;

class InstanceGroupsTest : public FrameTest {
protected:
  // Starts the renderer at 320 x 180.
  bool StartWide() {
    FrameSetup setup;
    setup.configWidth = setup.windowWidth = 320;
    setup.configHeight = setup.windowHeight = 180;
    return Start(setup);
  }

  // The game view drawn with the instances in groups, then each on its own.
  struct Pictures {
    VantorTest::Image grouped;
    VantorTest::Image oneByOne;
  };
  static Pictures DrawBothWays() {
    Pictures pictures;
    Vantor::groupedDrawing = true;
    Vantor::RenderFrame(false);
    pictures.grouped = ViewImage(Vantor::kGameViewFrameBuffer);
    Vantor::groupedDrawing = false;
    Vantor::RenderFrame(false);
    pictures.oneByOne = ViewImage(Vantor::kGameViewFrameBuffer);
    Vantor::groupedDrawing = true;
    return pictures;
  }

  // A 2 x 2 RGBA texture registered under `name`; its GL name.
  static i32 Texture(const std::string& name, u8 shade) {
    static std::map<std::string, std::vector<u8>> pixels;
    std::vector<u8>& data = pixels[name];
    data = {255, shade, 0, 255, shade, 255, 0, 255, 0, shade, 255, 255, 255, 255, shade, 255};
    Vantor::TextureDesc desc;
    desc.width = 2;
    desc.height = 2;
    desc.channels = 4;
    desc.pixels = data.data();
    desc.name = name;
    const i32 key = desc.Register(0);
    return key < 0 ? -1 : static_cast<i32>(Vantor::textureRegistry.at(key).glId);
  }
};

// A plane facing the camera at `position`, `side` wide, unlit.
MeshSpec Quad(const Vec3& position, f32 side, const Color4& color) {
  MeshSpec quad;
  quad.mesh = VT::MeshID::PLANE;
  quad.world = WorldMatrix(position, {0.0f, 0.0f, 0.0f}, {side, side, 1.0f});
  quad.color = color;
  quad.ignoreLight = true;
  quad.hasShadow = false;
  return quad;
}

struct SceneCase {
  const char* name;
  std::function<void()> build;
};

TEST_F(InstanceGroupsTest, ScenesDrawnInGroupsAndOneByOneGiveTheSamePicture) {
  ASSERT_TRUE(StartWide());
  const SceneCase cases[] = {
      {"a thousand cubes in 20 colours and 3 materials",
       [] {
         VantorTest::BuildDemoScene(320, 180);
         VantorTest::AddCubeField(1000);
       }},
      {"transparent quads whose ids run against their depth",
       [] {
         AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 320, 180);
         AddMesh(100, Quad({0.0f, 0.0f, -1.0f}, 6.0f, {0.2f, 0.2f, 0.9f, 1.0f}));  // opaque, behind them all
         // Nearest first in id order, the drawing order is the other way round; the textured
         // one in the middle breaks the run of equal draws.
         const Color4 colors[5] = {{1.0f, 0.0f, 0.0f, 0.5f},
                                   {0.0f, 1.0f, 0.0f, 0.5f},
                                   {1.0f, 1.0f, 1.0f, 0.5f},
                                   {1.0f, 1.0f, 0.0f, 0.6f},
                                   {0.0f, 1.0f, 1.0f, 0.4f}};
         for (u64 k = 0; k < 5; ++k) {
           const f32 step = static_cast<f32>(k);
           AddMesh(200 + k, Quad({0.3f * step - 0.6f, 0.2f * step - 0.4f, 3.0f - step}, 3.0f, colors[k]));
         }
         Vantor::geometryInstances.at(202)->renderInfo.textures.diffuse = Texture("tinted", 128);
       }},
      {"every kind of instance together",
       [] {
         VantorTest::BuildDemoScene(320, 180);
         const i32 first = Texture("first", 60);
         const i32 second = Texture("second", 200);
         u64 id = 300;
         auto add = [&](MeshSpec spec, const std::function<void(Vantor::GeometryInstance&)>& edit) {
           AddMesh(id, spec);
           edit(*Vantor::geometryInstances.at(id));
           ++id;
         };
         auto at = [](f32 x, f32 z) {
           MeshSpec spec;
           spec.world = WorldMatrix({x, 0.6f, z}, {0.0f, 35.0f, 0.0f}, {0.8f, 0.8f, 0.8f});
           spec.color = {0.9f, 0.7f, 0.5f, 1.0f};
           return spec;
         };
         add(at(-4.0f, -3.0f), [&](auto& i) { i.renderInfo.textures.diffuse = first; });
         add(at(-2.5f, -3.0f), [&](auto& i) { i.renderInfo.textures.diffuse = second; });
         add(at(-1.0f, -3.0f), [&](auto& i) {
           i.renderInfo.textures.diffuse = first;
           i.renderInfo.texParam = Vantor::TextureParam::CLAMP_TO_BORDER;
           i.renderInfo.flipX = true;
         });
         add(at(0.5f, -3.0f), [&](auto& i) { i.renderInfo.renderMode = RenderMode::NORMAL; });
         add(at(2.0f, -3.0f), [&](auto& i) { i.renderInfo.renderMode = RenderMode::WIREFRAME; });
         add(at(3.5f, -3.0f), [&](auto& i) {
           i.renderInfo.ignoreLight = true;
           i.renderInfo.emissiveIntensity = 0.6f;
         });
         add(at(-4.0f, -5.0f), [&](auto& i) { i.renderInfo.reverseNormals = true; });
         add(at(-2.5f, -5.0f), [&](auto& i) {
           // Skinned: one bone lifting every vertex by half a unit.
           i.renderInfo.skeleton.bones.resize(1);
           i.renderInfo.skeleton.bones[0].finalMatrix = Mat4x4::Identity();
           i.renderInfo.skeleton.bones[0].finalMatrix.m[13] = 0.5f;
         });
         add(at(-1.0f, -5.0f), [&](auto& i) {
           // Three records: the instance three times, each in its own colour.
           i.instanceData.resize(3);
           for (std::size_t k = 0; k < 3; ++k) {
             i.instanceData[k].matrix = WorldMatrix({0.0f, 0.9f * static_cast<f32>(k), 0.0f});
             i.instanceData[k].color = {1.0f - 0.3f * static_cast<f32>(k), 0.5f, 0.3f * static_cast<f32>(k), 1.0f};
           }
         });
         add(at(0.5f, -5.0f), [&](auto& i) { i.renderInfo.rootTransform.m[13] = 0.4f; });
         MeshSpec quad = Quad({2.0f, 1.0f, -5.0f}, 1.5f, {1.0f, 1.0f, 1.0f, 1.0f});
         add(quad, [&](auto& i) {
           // Edited texture coordinates: a quarter of the texture.
           i.renderInfo.textures.diffuse = second;
           i.renderInfo.editUV = true;
           i.renderInfo.minUV = {0.5f, 0.5f};
           i.renderInfo.maxUV = {1.0f, 1.0f};
         });
         add(Quad({3.5f, 1.0f, -5.0f}, 1.5f, {1.0f, 1.0f, 1.0f, 1.0f}), [&](auto& i) {
           i.renderInfo.textures.diffuse = second;  // the same quad unedited, after the edited one
           i.renderInfo.flipY = true;
         });
         add(Quad({-3.0f, 2.5f, 1.0f}, 1.0f, {1.0f, 0.5f, 0.2f, 1.0f}), [&](auto& i) { i.renderInfo.billboard = true; });
         MeshSpec glass = at(1.0f, 3.5f);
         glass.mesh = VT::MeshID::TORUS;
         glass.color = {0.9f, 0.9f, 0.2f, 0.5f};
         add(glass, [&](auto&) {});
       }},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    VantorTest::ClearScene();
    c.build();
    const Pictures pictures = DrawBothWays();
    EXPECT_EQ(VantorTest::CountDifferentPixels(pictures.grouped, pictures.oneByOne, 0), 0u);
    // Whoever draws with these programs next starts from the uniforms.
    for (const char* program : {"geometrypass", "forwardpass", "dirshadow"}) {
      const u32 id = Vantor::shaderLibrary.GetProgram(program);
      GLint grouped = -1;
      glGetUniformiv(id, glGetUniformLocation(id, "groupedDraw"), &grouped);
      EXPECT_EQ(grouped, 0) << program;
    }
  }
}

// Records a pass's draws: each instance drawn on its own, and each group with its first and last
// instance and how many instances it drew.
struct DrawLog {
  std::map<const Vantor::GeometryInstance*, u64> ids;
  std::vector<std::string> draws;

  Vantor::InstanceGroups::DrawSingle Single() {
    return [this](const Vantor::GeometryInstance& i) { draws.push_back("own " + std::to_string(ids.at(&i))); };
  }
  Vantor::InstanceGroups::BeginGroup Group() {
    return [this](const Vantor::GeometryInstance& first, const Vantor::GeometryInstance& last) {
      draws.push_back("group " + std::to_string(ids.at(&first)) + ".." + std::to_string(ids.at(&last)));
    };
  }
};

TEST_F(InstanceGroupsTest, DrawsJoinTheirPacketsGroupWhileSkinnedAndEditedInstancesKeepTheirOwn) {
  ASSERT_TRUE(Start());
  const i32 texture = Texture("map", 90);
  DrawLog log;
  auto add = [&](u64 id, VT::MeshID mesh, const std::function<void(Vantor::RenderInfo&)>& edit) {
    MeshSpec spec;
    spec.mesh = mesh;
    AddMesh(id, spec);
    const std::shared_ptr<Vantor::GeometryInstance>& instance = Vantor::geometryInstances.at(id);
    edit(instance->renderInfo);
    log.ids[instance.get()] = id;
    return instance;
  };
  const auto none = [](Vantor::RenderInfo&) {};
  const std::vector<std::shared_ptr<Vantor::GeometryInstance>> instances = {
      add(1, VT::MeshID::CUBE, none),
      add(2, VT::MeshID::CUBE, [](Vantor::RenderInfo& i) { i.skeleton.bones.resize(2); }),
      add(3, VT::MeshID::CUBE, [](Vantor::RenderInfo& i) { i.color = {0.1f, 0.2f, 0.3f, 1.0f}; }),
      add(4, VT::MeshID::PLANE, [](Vantor::RenderInfo& i) { i.editUV = true; }),
      add(5, VT::MeshID::PLANE, none),
      add(6, VT::MeshID::CUBE, [&](Vantor::RenderInfo& i) { i.textures.diffuse = texture; }),
      add(7, VT::MeshID::CUBE, [](Vantor::RenderInfo& i) { i.metallic = 0.9f; }),
      add(8, VT::MeshID::CUBE, [](Vantor::RenderInfo& i) { i.renderMode = RenderMode::WIREFRAME; }),
      add(9, VT::MeshID::PLANE, none),
  };
  Vantor::InstanceGroups groups;
  Vantor::shaderLibrary.UseProgram("geometrypass");

  // By group: each group where its first draw came, skinned and edited instances in their places.
  groups.Begin(Vantor::GroupOrder::kByGroup, true);
  for (const auto& instance : instances) groups.Add(instance);
  const u64 primitives = VantorTest::CountPrimitives(
      [&] { groups.Draw(Vantor::instanceStream, log.Single(), log.Group()); });
  EXPECT_EQ(log.draws, (std::vector<std::string>{"group 1..7", "own 2", "own 4", "group 5..9", "group 6..6",
                                                 "group 8..8"}));
  EXPECT_EQ(groups.counts.single, 2u);
  EXPECT_EQ(groups.counts.groups, 4u);
  EXPECT_EQ(groups.counts.grouped, 7u);
  EXPECT_EQ(primitives, 12u * 5 + 2u * 2) << "the groups' instances (the callbacks here draw nothing)";

  // Without materials (the shadow pass) only the packet counts.
  log.draws.clear();
  groups.Begin(Vantor::GroupOrder::kByGroup, false);
  for (const auto& instance : instances) groups.Add(instance);
  groups.Draw(Vantor::instanceStream, log.Single(), log.Group());
  EXPECT_EQ(log.draws, (std::vector<std::string>{"group 1..8", "own 2", "own 4", "group 5..9"}));

  // Consecutive: only neighbours join, so the order given stays.
  log.draws.clear();
  groups.Begin(Vantor::GroupOrder::kConsecutive, true);
  for (const std::size_t k : {0u, 2u, 6u, 4u, 8u, 1u, 0u}) groups.Add(instances[k]);
  groups.Draw(Vantor::instanceStream, log.Single(), log.Group());
  EXPECT_EQ(log.draws, (std::vector<std::string>{"group 1..7", "group 5..9", "own 2", "group 1..1"}));

  // With grouped drawing off every instance is drawn on its own.
  log.draws.clear();
  Vantor::groupedDrawing = false;
  groups.Begin(Vantor::GroupOrder::kByGroup, true);
  for (const auto& instance : instances) groups.Add(instance);
  groups.Draw(Vantor::instanceStream, log.Single(), log.Group());
  EXPECT_EQ(log.draws.size(), instances.size());
  EXPECT_EQ(log.draws.front(), "own 1");
}

TEST(StreamRecords, AGroupedRecordComposesTheMatricesRootFirstAndMultipliesTheColours) {
  Vantor::GeometryInstance instance;
  Vantor::RenderInfo& info = instance.renderInfo;
  // The model matrix (column-major) moves by (1, 2, 3); the root transform scales x by 2.
  info.modelMatrix.m[12] = 1.0f;
  info.modelMatrix.m[13] = 2.0f;
  info.modelMatrix.m[14] = 3.0f;
  info.rootTransform.m[0] = 2.0f;
  info.color = {0.5f, 0.25f, 1.0f, 0.5f};
  info.metallic = 0.1f;
  info.roughness = 0.2f;
  info.ao = 0.3f;
  info.emissiveIntensity = 4.0f;
  info.ignoreLight = info.flipY = info.isUI = true;

  Vantor::InstanceData own;  // the record's own matrix (engine order) moves by (0, 0, 10)
  own.matrix.m[11] = 10.0f;
  own.color = {0.5f, 1.0f, 0.5f, 1.0f};
  const Vantor::StreamRecord record = Vantor::MakeStreamRecord(instance, own);
  // Engine order: translation in elements 3, 7, 11; x scaled by the root transform.
  EXPECT_FLOAT_EQ(record.matrix.m[0], 2.0f);
  EXPECT_FLOAT_EQ(record.matrix.m[3], 1.0f);
  EXPECT_FLOAT_EQ(record.matrix.m[7], 2.0f);
  EXPECT_FLOAT_EQ(record.matrix.m[11], 13.0f);
  EXPECT_FLOAT_EQ(record.matrix.m[15], 1.0f);
  EXPECT_FLOAT_EQ(record.color.r, 0.25f);
  EXPECT_FLOAT_EQ(record.color.g, 0.25f);
  EXPECT_FLOAT_EQ(record.color.b, 0.5f);
  EXPECT_FLOAT_EQ(record.color.a, 0.5f);
  EXPECT_FLOAT_EQ(record.material[0], 0.1f);
  EXPECT_FLOAT_EQ(record.material[1], 0.2f);
  EXPECT_FLOAT_EQ(record.material[2], 0.3f);
  EXPECT_FLOAT_EQ(record.material[3], 4.0f);
  EXPECT_EQ(record.flags[0], Vantor::kStreamIgnoreLight | Vantor::kStreamFlipY | Vantor::kStreamUI);

  // An identity record gives the model matrix itself, element for element.
  const Vantor::StreamRecord plain = Vantor::MakeStreamRecord(instance, Vantor::InstanceData());
  const Mat4x4 model = Vantor::InstanceModelMatrix(info);
  for (i32 r = 0; r < 4; ++r) {
    for (i32 c = 0; c < 4; ++c) EXPECT_EQ(plain.matrix.m[r * 4 + c], model.m[c * 4 + r]) << r << c;
  }
}

TEST_F(InstanceGroupsTest, BonesAreSentOnlyWhenTheyChange) {
  ASSERT_TRUE(Start());
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  AddMesh(100, MeshSpec());
  AddMesh(101, MeshSpec());  // unskinned, drawn in a group after it
  Vantor::RenderInfo& skinned = Vantor::geometryInstances.at(100)->renderInfo;
  skinned.skeleton.bones.resize(3);
  for (auto& bone : skinned.skeleton.bones) bone.finalMatrix = Mat4x4::Identity();
  Vantor::RenderFrame(false);

  const u32 program = Vantor::shaderLibrary.GetProgram("geometrypass");
  const auto bone = [&](i32 i) {
    f32 m[16] = {};
    glGetUniformfv(program, glGetUniformLocation(program, ("allBones[" + std::to_string(i) + "]").c_str()), m);
    return m[12];
  };
  // A marker written behind the renderer's back stays while the bones stay as they are.
  Mat4x4 marker = Mat4x4::Identity();
  marker.m[12] = 42.0f;
  for (i32 i = 0; i < 3; ++i) {
    glProgramUniformMatrix4fv(program, glGetUniformLocation(program, ("allBones[" + std::to_string(i) + "]").c_str()),
                              1, GL_FALSE, marker.m);
  }
  Vantor::RenderFrame(false);
  EXPECT_FLOAT_EQ(bone(0), 42.0f) << "unchanged bones are not sent again";
  EXPECT_FLOAT_EQ(bone(2), 42.0f);

  skinned.skeleton.bones[1].finalMatrix.m[12] = 5.0f;
  Vantor::RenderFrame(false);
  EXPECT_FLOAT_EQ(bone(1), 5.0f) << "a changed bone is sent";
  EXPECT_FLOAT_EQ(bone(0), 42.0f) << "the bones around it are not";
  EXPECT_FLOAT_EQ(bone(2), 42.0f);
  GLint hasBones = -1;
  glGetUniformiv(program, glGetUniformLocation(program, "hasBones"), &hasBones);
  EXPECT_EQ(hasBones, 0) << "the group drawn last has no bones";
}

}  // namespace
