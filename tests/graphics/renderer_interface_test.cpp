// The renderer interface: geometry instances (creation and filing, removal from every batch,
// transform, packets, textures, material) and the camera, framebuffer and light tables.
#include "graphics/RendererInterface.h"

#include <gtest/gtest.h>

#include "graphics/FrameBuffer.h"
#include "graphics/RendererState.h"
#include "support/GLTestContext.h"
#include "support/TestFiles.h"

namespace {

using Core::Math::Mat4x4;
using Vantor::GeometryInstance;
using VantorTest::AppLogCapture;

// Puts the instance map, the batches and the record tables back to their program-start state.
void ResetTables() {
  // Clearing the map gives up only the map's own reference. An instance that a test still holds
  // through a copied pointer lives on until that copy goes.
  Vantor::geometryInstances.clear();
  for (Vantor::GeometryBatch* batch : std::initializer_list<Vantor::GeometryBatch*>{
           &Vantor::dynamicBatch, &Vantor::staticBatch, &Vantor::uiBatch, &Vantor::previewBatch}) {
    batch->Clear();
    // The flag is set by hand after Clear, so the next test meets a batch that still wants a
    // refresh, whatever state Clear leaves it in.
    batch->dirty = true;
  }
  Vantor::cameras.clear();
  Vantor::lights.clear();
  Vantor::ReleaseAllPackets();
}

// These tests derive from the plain gtest fixture, so no GL context is set up for them. Creating,
// filing, moving and removing instances has to work without one. Clean-up runs after each test and
// not before, so the first test relies on the program-start state.
class InstanceTest : public ::testing::Test {
protected:
  void TearDown() override { ResetTables(); }

  // Builds a description with a non-empty packet index list, so a test can tell the copied list of
  // slot numbers from the instance's resolved packets, which start empty.
  static GeometryInstance Described(f32 alpha, bool ui = false) {
    GeometryInstance description;
    description.renderInfo.color.a = alpha;
    description.renderInfo.isUI = ui;
    description.renderInfo.packetIndices = {3};
    return description;
  }
};

TEST_F(InstanceTest, IdZeroIsRefused) {
  AppLogCapture log;
  // Id 0 doubles as the failure result, so it can name no instance. The refusal has to come before
  // both the map and the batch are touched.
  EXPECT_EQ(Vantor::CreateGeometryInstance(Described(1.0f), 0), 0u);
  EXPECT_TRUE(Vantor::geometryInstances.empty());
  EXPECT_FALSE(Vantor::dynamicBatch.Contains(0));
  EXPECT_NE(log.Text().find("[warning] Invalid entity id given"), std::string::npos) << log.Text();
}

TEST_F(InstanceTest, ANewInstanceIsACopyWithOneRecordFiledByAlpha) {
  EXPECT_EQ(Vantor::CreateGeometryInstance(Described(1.0f), 7), 7u);
  const auto& instance = Vantor::geometryInstances.at(7);
  EXPECT_EQ(instance->renderInfo.packetIndices, (std::vector<u32>{3}));
  EXPECT_TRUE(instance->packets.empty()) << "drawn once its owner sets its packets";
  ASSERT_EQ(instance->instanceData.size(), 1u);
  EXPECT_EQ(instance->instanceData[0].matrix, Mat4x4::Identity());
  EXPECT_EQ(instance->instanceData[0].color, Color4(1, 1, 1, 1));

  // Alpha 0.995 starts opaque (the creation rule) and is transparent after the next refresh
  // (the batch's rule); 0.99 is transparent at once; 1.0 stays opaque.
  Vantor::CreateGeometryInstance(Described(0.995f), 8);
  Vantor::CreateGeometryInstance(Described(0.99f), 9);
  // Find answers 1 for an id in the opaque list and 2 for one in the transparent list. Id 8 reads
  // 1 here because 0.995 still counts as opaque at creation.
  EXPECT_EQ(Vantor::dynamicBatch.Find(7), 1);
  EXPECT_EQ(Vantor::dynamicBatch.Find(8), 1);
  EXPECT_EQ(Vantor::dynamicBatch.Find(9), 2);
  EXPECT_TRUE(Vantor::dynamicBatch.dirty);
  // Refresh files the ids again by the alpha found in the instance map. Id 8 moves from list 1 to
  // list 2, while 7 and 9 stay where creation put them.
  Vantor::dynamicBatch.Refresh(Vantor::geometryInstances);
  EXPECT_EQ(Vantor::dynamicBatch.Find(7), 1);
  EXPECT_EQ(Vantor::dynamicBatch.Find(8), 2);
  EXPECT_EQ(Vantor::dynamicBatch.Find(9), 2);

  // UI instances go to the UI batch, transparent whatever their alpha; nothing goes to the
  // static batch.
  Vantor::CreateGeometryInstance(Described(1.0f, true), 10);
  EXPECT_EQ(Vantor::uiBatch.Find(10), 2);
  EXPECT_FALSE(Vantor::dynamicBatch.Contains(10));
  EXPECT_TRUE(Vantor::staticBatch.opaque.empty() && Vantor::staticBatch.transparent.empty());
}

TEST_F(InstanceTest, AnExistingInstanceStaysAndRemovalLeavesEveryBatch) {
  Vantor::CreateGeometryInstance(Described(1.0f), 5);
  // A copy of the pointer, not a reference into the map: it shows that the second creation keeps
  // the same object, and it keeps the instance alive after the removal below.
  const auto first = Vantor::geometryInstances.at(5);
  // The second description, with alpha 0.5, is dropped whole. The instance is not replaced and
  // gets no second record.
  Vantor::CreateGeometryInstance(Described(0.5f), 5);
  EXPECT_EQ(Vantor::geometryInstances.at(5), first);
  EXPECT_EQ(first->instanceData.size(), 1u);

  // An instance a user still holds outlives its removal.
  Vantor::staticBatch.Add(5, false);
  Vantor::uiBatch.AddUI(5);
  Vantor::RemoveGeometryInstance(5);
  EXPECT_EQ(Vantor::geometryInstances.count(5), 0u);
  EXPECT_FALSE(Vantor::dynamicBatch.Contains(5));
  EXPECT_FALSE(Vantor::staticBatch.Contains(5));
  EXPECT_FALSE(Vantor::uiBatch.Contains(5));
  EXPECT_EQ(first->instanceData.size(), 1u);
  Vantor::RemoveGeometryInstance(5);  // nothing left to remove
}

TEST_F(InstanceTest, TheModelMatrixIsStoredColumnMajor) {
  Vantor::CreateGeometryInstance(Described(1.0f), 1);
  Mat4x4 world = Mat4x4::Identity();
  // Elements 3, 7 and 11 hold the translation (1, 2, 3) in the row-major layout. Transposing moves
  // element r * 4 + c to c * 4 + r, so 3 goes to 12, 7 to 13 and 11 to 14.
  world.m[3] = 1;
  world.m[7] = 2;
  world.m[11] = 3;
  Vantor::SetInstanceTransform(1, world, Mat4x4::Identity());
  // A reference into the instance, so it also shows the result of the second SetInstanceTransform
  // call below.
  const Mat4x4& stored = Vantor::geometryInstances.at(1)->renderInfo.modelMatrix;
  EXPECT_EQ(stored.m[12], 1.0f);
  EXPECT_EQ(stored.m[13], 2.0f);
  EXPECT_EQ(stored.m[14], 3.0f);
  EXPECT_EQ(stored.m[3], 0.0f);

  // world x offset: the offset applies first.
  Mat4x4 scale = Mat4x4::Identity();
  // A scale of 2 along x tells the two orders apart: world * scale keeps the x translation at 1,
  // scale * world would make it 2.
  scale.m[0] = 2;
  Vantor::SetInstanceTransform(1, world, scale);
  EXPECT_EQ(stored, Core::Math::Transposed(world * scale));
  Vantor::SetInstanceTransform(99, world, scale);  // no instance: nothing

  Mat4x4 m = world;
  // Works in place. Transposing is its own inverse, so the second call has to give the first
  // matrix back.
  Vantor::Transpose4x4(m);
  EXPECT_EQ(m.m[12], 1.0f);
  Vantor::Transpose4x4(m);
  EXPECT_EQ(m, world);
}

TEST_F(InstanceTest, SettingTheSamePacketsAgainKeepsTheList) {
  Vantor::CreateGeometryInstance(Described(1.0f), 1);
  auto& packets = Vantor::geometryInstances.at(1)->packets;
  Vantor::SetInstancePackets(1, {1, 2});
  ASSERT_EQ(packets.size(), 2u);
  // Compared by pointer: the instance shares the packet in the table's slot and makes no copy of
  // it.
  EXPECT_EQ(packets[0], Vantor::geometryPackets[1]);
  EXPECT_EQ(packets[1], Vantor::geometryPackets[2]);
  const auto* storage = packets.data();
  Vantor::SetInstancePackets(1, {1, 2});
  EXPECT_EQ(packets.data(), storage) << "no reallocation for the same slots";
  Vantor::SetInstancePackets(1, {2});
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], Vantor::geometryPackets[2]);

  // A released slot's new packet replaces the old one at the next setting.
  const auto old = Vantor::geometryPackets[2];
  Vantor::ReleasePackets({2});
  // The slot number is the same as at the last setting, yet the list has to change. The shortcut
  // for unchanged packets must therefore compare the packets themselves and not their slot
  // numbers.
  Vantor::SetInstancePackets(1, {2});
  EXPECT_EQ(packets[0], Vantor::geometryPackets[2]);
  EXPECT_NE(packets[0], old);

  // Slots beyond the table name no packet.
  Vantor::SetInstancePackets(1, {4, 1000, 70000});
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], Vantor::geometryPackets[4]);
}

TEST_F(InstanceTest, TexturesAndMaterialAreStoredAsGiven) {
  Vantor::CreateGeometryInstance(Described(1.0f), 1);
  const Vantor::TextureSet set{4, -1, 9, -1, 2, -1};
  Vantor::SetInstanceTextures(1, set);
  // The last value lies above 1 to show that nothing is clamped on the way in.
  Vantor::SetInstanceMaterial(1, 0.1f, 0.9f, 1.7f);
  const Vantor::RenderInfo& info = Vantor::geometryInstances.at(1)->renderInfo;
  EXPECT_EQ(info.textures, set);
  EXPECT_EQ(info.roughness, 0.1f);
  EXPECT_EQ(info.metallic, 0.9f);
  EXPECT_EQ(info.ao, 1.7f);
  // Setting values for an unknown id must not create an instance as a side effect, as indexing the
  // map with [] would.
  Vantor::SetInstanceTextures(2, set);
  Vantor::SetInstanceMaterial(2, 0, 0, 0);
  EXPECT_EQ(Vantor::geometryInstances.count(2), 0u);
}

TEST_F(InstanceTest, ANewRenderInfoHasItsDefaults) {
  const Vantor::RenderInfo info;
  EXPECT_TRUE(info.active);
  EXPECT_EQ(info.color, Color4(1, 1, 1, 1));
  EXPECT_EQ(info.rootTransform, Mat4x4::Identity());
  EXPECT_EQ(info.modelMatrix, Mat4x4::Identity());
  EXPECT_EQ(info.modelViewMatrix, Mat4x4::Identity());
  EXPECT_EQ(info.textures, Vantor::TextureSet());
  EXPECT_EQ(info.roughness, 0.5f);
  EXPECT_EQ(info.metallic, 0.5f);
  EXPECT_EQ(info.ao, 0.5f);
  EXPECT_EQ(info.renderMode, Vantor::RenderMode::COLOR);
  EXPECT_FALSE(info.hasShadow || info.isUI || info.ignoreLight || info.billboard || info.editUV);
  EXPECT_EQ(info.emissiveIntensity, 1.0f);
  EXPECT_EQ(info.texParam, Vantor::TextureParam::REPEAT);
  EXPECT_EQ(info.maxUV.x, 0.0f);
}

class TableTest : public VantorTest::GLTest {
protected:
  // The base set-up comes first because making framebuffers needs a current context. A failed
  // ASSERT here keeps the test body from running, so the tests may count on framebuffers 0 and 1.
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_TRUE(Vantor::CreateFrameBuffer(0));
    ASSERT_TRUE(Vantor::CreateFrameBuffer(1));
  }
  void TearDown() override {
    // ResetTables does not touch the two framebuffer tables, so they are emptied here. All of this
    // happens before the base fixture's tear-down.
    Vantor::frameBuffers.clear();
    Vantor::frameBufferCameras.clear();
    ResetTables();
    GLTest::TearDown();
  }
};

TEST_F(TableTest, CamerasAreStoredUnderTheirOwnOrANewId) {
  Vantor::RenderCamera record;
  record.width = 640;
  EXPECT_EQ(Vantor::AddCamera(record, 42), 42u);
  ASSERT_NE(Vantor::GetCamera(42), nullptr);
  EXPECT_EQ(Vantor::GetCamera(42)->width, 640);
  record.width = 800;
  Vantor::AddCamera(record, 42);
  EXPECT_EQ(Vantor::GetCamera(42)->width, 800) << "replaced";
  // Id 0 asks for a new id. It must be neither 0, which stands for no camera, nor 42, which is
  // taken.
  const u64 made = Vantor::AddCamera(record, 0);
  EXPECT_NE(made, 0u);
  EXPECT_NE(made, 42u);
  EXPECT_NE(Vantor::GetCamera(made), nullptr);
  EXPECT_EQ(Vantor::GetCamera(7), nullptr);
}

TEST_F(TableTest, FramebufferCameraListsFollowAttachAndRemove) {
  EXPECT_EQ(Vantor::GetFrameBufferCamera(0), 0u) << "no camera yet";
  EXPECT_EQ(Vantor::GetFrameBufferCamera(5), 0u) << "a framebuffer never made";
  // The last argument asks to replace the list's first entry. With no entry there, nothing is
  // added.
  Vantor::AttachFrameBufferCamera(0, 3, true);
  EXPECT_TRUE(Vantor::frameBufferCameras.at(0).empty()) << "an empty list stays empty";

  // Attaching does not look at the camera table: 7 and 11 have no record and are listed all the
  // same.
  Vantor::AttachFrameBufferCamera(0, 7, false);
  Vantor::AttachFrameBufferCamera(0, 9, false);
  // An id already in the list is not added twice, and the order of attachment is kept.
  Vantor::AttachFrameBufferCamera(0, 9, false);
  EXPECT_EQ(Vantor::frameBufferCameras.at(0), (std::vector<u64>{7, 9}));
  // Only the front entry changes, from {7, 9} to {11, 9}. The front entry is also what
  // GetFrameBufferCamera returns.
  Vantor::AttachFrameBufferCamera(0, 11, true);
  EXPECT_EQ(Vantor::frameBufferCameras.at(0), (std::vector<u64>{11, 9}));
  EXPECT_EQ(Vantor::GetFrameBufferCamera(0), 11u);
  Vantor::AttachFrameBufferCamera(5, 1, false);
  EXPECT_EQ(Vantor::frameBufferCameras.count(5), 0u);

  Vantor::AddCamera({}, 9);
  Vantor::AttachFrameBufferCamera(1, 9, false);
  // Removal drops the record and takes the id out of both lists: {11, 9} becomes {11} and {9}
  // becomes empty.
  Vantor::RemoveCamera(9);
  EXPECT_EQ(Vantor::GetCamera(9), nullptr);
  EXPECT_EQ(Vantor::frameBufferCameras.at(0), (std::vector<u64>{11}));
  EXPECT_TRUE(Vantor::frameBufferCameras.at(1).empty());
}

TEST_F(TableTest, LightsAreLookedUpAndSwitched) {
  Vantor::lights[4] = Vantor::RenderLight();
  ASSERT_NE(Vantor::GetLight(4), nullptr);
  EXPECT_EQ(Vantor::GetLight(4)->enabled, 1);
  Vantor::SetLightEnabled(4, false);
  EXPECT_EQ(Vantor::GetLight(4)->enabled, 0);
  Vantor::SetLightEnabled(4, true);
  EXPECT_EQ(Vantor::GetLight(4)->enabled, 1);
  // Neither switching nor looking up an unknown light may add one, so the table still holds one
  // entry at the end.
  Vantor::SetLightEnabled(5, true);
  EXPECT_EQ(Vantor::GetLight(5), nullptr);
  EXPECT_EQ(Vantor::lights.size(), 1u);
}

}  // namespace
