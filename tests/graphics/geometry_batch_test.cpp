// Geometry batches: filing by alpha on a dirty refresh, additions and removals, back-to-front
// and UI ordering, the shadow list, and the batch's draw (active flag, opaque or transparent set,
// wireframe).
#include "graphics/GeometryBatch.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RendererState.h"
#include "support/DrawHelpers.h"
#include "support/GLTestContext.h"

namespace {

using Vantor::GeometryBatch;
using Vantor::GeometryInstance;
using Vantor::GeometryInstanceMap;
using Vantor::UIBatching;

// Files an instance of alpha `alpha` whose world translation is (x, y, z) under `id`.
std::shared_ptr<GeometryInstance> Put(GeometryInstanceMap& instances, u64 id, f32 alpha, f32 x = 0, f32 y = 0,
                                      f32 z = 0) {
  auto instance = std::make_shared<GeometryInstance>();
  instance->renderInfo.color.a = alpha;
  instance->renderInfo.modelMatrix.m[12] = x;
  instance->renderInfo.modelMatrix.m[13] = y;
  instance->renderInfo.modelMatrix.m[14] = z;
  instances[id] = instance;
  return instance;
}

std::vector<u64> Ids(const std::set<u64>& set) { return {set.begin(), set.end()}; }

TEST(GeometryBatch, ADirtyRefreshFilesByAlphaAndDropsRemovedInstances) {
  GeometryInstanceMap instances;
  Put(instances, 3, 1.0f);
  Put(instances, 1, 0.999f);
  Put(instances, 2, 0.5f);
  Put(instances, 4, 1.0f);
  Vantor::DynamicBatching batch;
  EXPECT_TRUE(batch.dirty) << "dirty when made";
  batch.Add(3, true);  // filed by the caller's own guess; the refresh files it by alpha
  batch.Add(1, false);
  batch.Add(2, false);
  batch.Add(4, false);
  instances.erase(4);
  batch.Refresh(instances);
  EXPECT_FALSE(batch.dirty);
  EXPECT_EQ(Ids(batch.opaque), (std::vector<u64>{3}));
  EXPECT_EQ(Ids(batch.transparent), (std::vector<u64>{1, 2}));
  EXPECT_FALSE(batch.Contains(4)) << "an id without an instance is dropped";

  // A colour change is filed only once something marks the batch dirty.
  instances[3]->renderInfo.color.a = 0.2f;
  batch.Refresh(instances);
  EXPECT_EQ(batch.Find(3), 1);
  batch.dirty = true;
  batch.Refresh(instances);
  EXPECT_EQ(batch.Find(3), 2);
}

TEST(GeometryBatch, AddingAHeldIdChangesNothingAndRemovalMarksDirty) {
  GeometryInstanceMap instances;
  Put(instances, 5, 1.0f);
  Put(instances, 6, 0.5f);
  Vantor::DynamicBatching batch;
  batch.Add(5, false);
  batch.Add(6, true);
  batch.Refresh(instances);
  ASSERT_FALSE(batch.dirty);
  batch.Add(5, true);
  batch.Add(6, false);
  EXPECT_FALSE(batch.dirty);
  EXPECT_EQ(batch.Find(5), 1);
  EXPECT_EQ(batch.Find(6), 2);

  batch.Remove(99);
  EXPECT_FALSE(batch.dirty) << "removing an id the batch does not hold";
  batch.Remove(6);
  EXPECT_TRUE(batch.dirty);
  EXPECT_EQ(batch.Find(6), 0);

  batch.sorted = {5};
  batch.Clear();
  EXPECT_TRUE(batch.opaque.empty());
  EXPECT_TRUE(batch.sorted.empty());
  EXPECT_TRUE(batch.dirty) << "a clear leaves the flag as it was";
}

TEST(GeometryBatch, TransparentIdsSortFarthestFirst) {
  GeometryInstanceMap instances;
  Put(instances, 10, 0.5f, 0, 0, -1);
  Put(instances, 11, 0.5f, 0, 0, -5);
  Put(instances, 12, 0.5f, 0, 0, -3);
  Put(instances, 13, 0.5f, 3, 4, 0);   // 25 away from the origin, like id 11
  Put(instances, 14, 1.0f, 0, 0, -50);  // opaque: not sorted
  Vantor::DynamicBatching batch;
  for (u64 id : {10, 11, 12, 13, 14}) batch.Add(id, false);
  batch.Refresh(instances);
  batch.Sort(instances, {0, 0, 0});
  ASSERT_EQ(batch.sorted.size(), 4u);
  EXPECT_EQ(batch.sorted[2], 12u);
  EXPECT_EQ(batch.sorted[3], 10u);
  EXPECT_TRUE((batch.sorted[0] == 11 && batch.sorted[1] == 13) || (batch.sorted[0] == 13 && batch.sorted[1] == 11));

  // Another eye, another order.
  batch.Sort(instances, {0, 0, -6});
  EXPECT_EQ(batch.sorted.front(), 13u);
  EXPECT_EQ(batch.sorted.back(), 11u);
}

TEST(UIBatching, EveryUIIdIsTransparentAndSortsByAscendingZ) {
  GeometryInstanceMap instances;
  Put(instances, 1, 1.0f, 5, 0, 0.2f);
  Put(instances, 2, 1.0f, -5, 0, -0.1f);
  Put(instances, 3, 0.3f, 0, 9, 0.0f);
  UIBatching batch;
  for (u64 id : {1, 2, 3}) batch.AddUI(id);
  batch.Refresh(instances);
  EXPECT_TRUE(batch.opaque.empty()) << "the UI refresh files nothing";
  EXPECT_EQ(Ids(batch.transparent), (std::vector<u64>{1, 2, 3}));
  batch.Sort(instances, {100, 100, 100});
  EXPECT_EQ(batch.sorted, (std::vector<u64>{2, 3, 1}));

  batch.dirty = false;
  batch.AddUI(1);
  batch.Remove(42);
  EXPECT_FALSE(batch.dirty) << "neither a held id nor an unknown one changes the batch";
  batch.Remove(2);
  EXPECT_TRUE(batch.dirty);
  EXPECT_FALSE(batch.Contains(2));

  // An id that sits in the opaque set stays there.
  batch.opaque.insert(7);
  batch.Remove(7);
  EXPECT_EQ(batch.Find(7), 1);
}

class BatchDrawTest : public VantorTest::GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    Vantor::ReleaseAllPackets();
    Vantor::CreateBuiltInMeshes();
  }
  void TearDown() override {
    Vantor::ReleaseAllPackets();
    GLTest::TearDown();
  }

  // An instance drawing the cube (36 indices) with `records` instance records.
  std::shared_ptr<GeometryInstance> Cube(u64 id, f32 alpha, std::size_t records = 1) {
    auto instance = Put(instances, id, alpha);
    instance->packets = {Vantor::geometryPackets[2], Vantor::geometryPackets[0]};  // slot 0 is never drawn
    instance->instanceData.resize(records);
    return instance;
  }

  GeometryInstanceMap instances;
};

TEST_F(BatchDrawTest, DrawsTheActiveInstancesOfTheChosenSet) {
  VantorTest::RenderTarget target(8, 8);
  VantorTest::InstanceProgram program;
  Vantor::DynamicBatching batch;
  auto solid = Cube(1, 1.0f, 3);
  auto glass = Cube(2, 0.5f);
  Cube(3, 1.0f);
  batch.Add(1, false);
  batch.Add(2, false);
  batch.Add(3, false);
  batch.Refresh(instances);

  EXPECT_EQ(VantorTest::CountPrimitives([&] { batch.Draw(instances, 0); }), 12u * 4) << "3 records + 1";
  EXPECT_EQ(VantorTest::CountPrimitives([&] { batch.Draw(instances, 1); }), 12u);
  EXPECT_EQ(Vantor::geometryPackets[2]->instanceCount, 1u) << "the packet holds the last instance's records";

  // Disabled instances are not drawn; enabled again, they are.
  solid->renderInfo.active = false;
  EXPECT_EQ(VantorTest::CountPrimitives([&] { batch.Draw(instances, 0); }), 12u);
  solid->renderInfo.active = true;
  EXPECT_EQ(VantorTest::CountPrimitives([&] { batch.Draw(instances, 0); }), 12u * 4);

  // An instance whose packets are missing or released draws nothing.
  solid->packets.push_back(nullptr);
  glass->packets = {Vantor::geometryPackets[2]};
  Vantor::ReleasePackets({2});
  EXPECT_EQ(VantorTest::CountPrimitives([&] { batch.Draw(instances, 0); }), 0u);
}

TEST_F(BatchDrawTest, AWireframeInstanceDrawsItsTrianglesEdgesTwoPixelsWide) {
  VantorTest::RenderTarget target(8, 8);
  VantorTest::InstanceProgram program;
  Vantor::DynamicBatching batch;
  auto wire = Cube(1, 1.0f, 2);
  wire->renderInfo.renderMode = Vantor::RenderMode::WIREFRAME;
  batch.Add(1, false);
  batch.Refresh(instances);
  glLineWidth(1.0f);
  EXPECT_EQ(VantorTest::CountPrimitives([&] { batch.Draw(instances, 0); }), 12u * 2)
      << "the cube's 12 triangles per record, not one strip through its 36 indices";
  GLfloat width = 0.0f;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 2.0f) << "and the width is not set back";
  GLint mode[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_FILL) << "filled polygons again for the next draw";
}

TEST(BatchShadowList, IsRebuiltWhenItsMembersChangeAtAnEqualCount) {
  GeometryInstanceMap instances;
  Vantor::DynamicBatching batch;
  for (const u64 id : {7u, 3u, 5u}) {
    Put(instances, id, id == 5 ? 0.5f : 1.0f);
    batch.Add(id, false);
  }
  batch.Refresh(instances);
  batch.RefreshShadowList();
  EXPECT_EQ(batch.shadowList, (std::vector<u64>{3, 7, 5})) << "opaque ids ascending, then transparent ones";

  // One caster replaced by another within a frame: the total stays 3.
  batch.Remove(7);
  Put(instances, 9, 1.0f);
  batch.Add(9, false);
  batch.Refresh(instances);
  batch.RefreshShadowList();
  EXPECT_EQ(batch.shadowList, (std::vector<u64>{3, 9, 5}));

  // A clean batch is not filed again, so its list is not rebuilt either.
  const u64 before = batch.revision;
  batch.Refresh(instances);
  EXPECT_EQ(batch.revision, before);
  EXPECT_EQ(batch.shadowListRevision, before);
}

}  // namespace
