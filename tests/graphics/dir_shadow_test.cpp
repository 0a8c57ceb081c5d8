// The directional shadow map: the light-space matrices (volume, up vector, directions along the
// up axis and zero extents staying finite), which instances cast, the caster list after an
// exchange of members, the last shadow-casting light winning, and the shadow read back under a
// cube standing on a plane.
#include "graphics/DirShadow.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "graphics/Frame.h"
#include "graphics/RendererInterface.h"
#include "support/DrawHelpers.h"
#include "support/FrameTest.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Vantor::LightType;
using Vantor::RenderMode;
using VantorTest::AddLight;
using VantorTest::AddMesh;
using VantorTest::AddViewCamera;
using VantorTest::FrameTest;
using VantorTest::MeshSpec;
using VantorTest::WorldMatrix;

bool AllFinite(const Mat4x4& m) {
  for (const f32 v : m.m) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// A directional light record under `id` at `position` along `direction`.
Vantor::RenderLight& PutSun(u64 id, const Vec3& position, const Vec3& direction) {
  AddLight(id, LightType::DIRECTIONAL, position, direction, {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f, 30.0f, true);
  Vantor::lights[id].cutOff = 10.0f;
  Vantor::lights[id].outerCutOff = 10.0f;
  return Vantor::lights[id];
}

class LightSpaceTest : public ::testing::Test {
protected:
  void TearDown() override { Vantor::lights.clear(); }
};

TEST_F(LightSpaceTest, TheVolumeSpansCutOffByOuterCutOffAndRadiusInFrontOfThePosition) {
  Vantor::RenderLight& light = PutSun(1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
  light.cutOff = 12.5f;
  light.outerCutOff = 15.0f;
  light.radius = 10.0f;
  const Vantor::LightSpaceMatrices m = Vantor::GetLightSpaceMatrices(1);
  const Mat4x4& p = m.projection;
  EXPECT_FLOAT_EQ(p.m[0], 2.0f / 25.0f);
  EXPECT_FLOAT_EQ(p.m[5], 2.0f / 30.0f);
  EXPECT_FLOAT_EQ(p.m[10], -2.0f / 9.9f);
  EXPECT_FLOAT_EQ(p.m[14], -10.1f / 9.9f);
  EXPECT_FLOAT_EQ(p.m[15], 1.0f);
  for (const i32 zero : {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13}) EXPECT_EQ(p.m[zero], 0.0f) << zero;

  // Points on the volume's corners land on the clip cube's: depth 0.1 to 10 along -z.
  const Mat4x4 clip = Vantor::MultiplyColumnMajor(p, m.view);
  auto project = [&](const Vec3& w) {
    const f32 x = clip.m[0] * w.x + clip.m[4] * w.y + clip.m[8] * w.z + clip.m[12];
    const f32 y = clip.m[1] * w.x + clip.m[5] * w.y + clip.m[9] * w.z + clip.m[13];
    const f32 z = clip.m[2] * w.x + clip.m[6] * w.y + clip.m[10] * w.z + clip.m[14];
    return Vec3{x, y, z};
  };
  // The light is horizontal, so its up is +x: the volume's width runs along -y, its height along x.
  const Vec3 nearCorner = project({15.0f, -12.5f, -0.1f});
  const Vec3 farCorner = project({-15.0f, 12.5f, -10.0f});
  EXPECT_NEAR(nearCorner.x, 1.0f, 1e-5f);
  EXPECT_NEAR(nearCorner.y, 1.0f, 1e-5f);
  EXPECT_NEAR(nearCorner.z, -1.0f, 1e-5f);
  EXPECT_NEAR(farCorner.x, -1.0f, 1e-5f);
  EXPECT_NEAR(farCorner.y, -1.0f, 1e-5f);
  EXPECT_NEAR(farCorner.z, 1.0f, 1e-5f);
}

struct UpCase {
  const char* name;
  Vec3 direction;
  Vec3 up;  // expected up vector of the shadow view
};

TEST_F(LightSpaceTest, TheUpVectorIsYUnlessTheLightIsNearlyHorizontalOrAlongIt) {
  const UpCase cases[] = {
      {"the default (-1, -1, -1)", {-1.0f, -1.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
      {"nearly horizontal", {1.0f, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {"a sun straight down", {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {"straight up, not unit length", {0.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {"a hair off straight down", {0.001f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {"straight along x", {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      {"steep but clearly off the axis", {0.2f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
  };
  for (const UpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 up = Vantor::ShadowUpVector(c.direction);
    EXPECT_EQ(up.x, c.up.x);
    EXPECT_EQ(up.y, c.up.y);
    EXPECT_EQ(up.z, c.up.z);
  }
}

struct FiniteCase {
  const char* name;
  Vec3 direction;
  f32 cutOff, outerCutOff, radius;
};

TEST_F(LightSpaceTest, DegenerateLightsStillGiveFiniteMatrices) {
  const FiniteCase cases[] = {
      {"a sun straight down", {0.0f, -1.0f, 0.0f}, 10.0f, 10.0f, 30.0f},
      {"straight up", {0.0f, 1.0f, 0.0f}, 10.0f, 10.0f, 30.0f},
      {"straight along x", {1.0f, 0.0f, 0.0f}, 10.0f, 10.0f, 30.0f},
      {"no direction", {0.0f, 0.0f, 0.0f}, 10.0f, 10.0f, 30.0f},
      {"cut-offs 0", {-1.0f, -1.0f, -1.0f}, 0.0f, 0.0f, 30.0f},
      {"radius 0", {-1.0f, -1.0f, -1.0f}, 10.0f, 10.0f, 0.0f},
      {"radius at the near plane", {-1.0f, -1.0f, -1.0f}, 10.0f, 10.0f, 0.1f},
  };
  for (const FiniteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Vantor::RenderLight& light = PutSun(1, {1.0f, 8.0f, 2.0f}, c.direction);
    light.cutOff = c.cutOff;
    light.outerCutOff = c.outerCutOff;
    light.radius = c.radius;
    const Vantor::LightSpaceMatrices m = Vantor::GetLightSpaceMatrices(1);
    EXPECT_TRUE(AllFinite(m.view));
    EXPECT_TRUE(AllFinite(m.projection));
  }
  // Straight down, the view still looks down: the light's forward axis (-z of its view) is -y.
  PutSun(1, {0.0f, 8.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
  const Mat4x4 view = Vantor::GetLightSpaceMatrices(1).view;
  EXPECT_NEAR(view.m[6], 1.0f, 1e-6f) << "the view's z row is +y";
  EXPECT_NEAR(view.m[14], -8.0f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// The pass

class DirShadowPassTest : public FrameTest {
protected:
  // Primitives the shadow pass draws.
  static u64 ShadowPrimitives() {
    return VantorTest::CountPrimitives([] { Vantor::DirShadowPass(Vantor::dynamicBatch, Vantor::dirShadowMap); });
  }
};

struct CasterCase {
  const char* name;
  void (*edit)(Vantor::RenderInfo&);
  bool casts;
};

TEST_F(DirShadowPassTest, OnlyActiveLitColourInstancesWithHasShadowCast) {
  ASSERT_TRUE(Start());
  const CasterCase cases[] = {
      {"a plain cube", [](Vantor::RenderInfo&) {}, true},
      {"transparent", [](Vantor::RenderInfo& i) { i.color.a = 0.5f; }, true},
      {"wireframe", [](Vantor::RenderInfo& i) { i.renderMode = RenderMode::WIREFRAME; }, false},
      {"normals", [](Vantor::RenderInfo& i) { i.renderMode = RenderMode::NORMAL; }, false},
      {"inactive", [](Vantor::RenderInfo& i) { i.active = false; }, false},
      {"without HasShadow", [](Vantor::RenderInfo& i) { i.hasShadow = false; }, false},
      {"unlit", [](Vantor::RenderInfo& i) { i.ignoreLight = true; }, false},
  };
  for (const CasterCase& c : cases) {
    SCOPED_TRACE(c.name);
    VantorTest::ClearScene();
    PutSun(11, {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.1f});
    AddMesh(100, MeshSpec());
    c.edit(Vantor::geometryInstances.at(100)->renderInfo);
    Vantor::dynamicBatch.Refresh(Vantor::geometryInstances);
    EXPECT_EQ(ShadowPrimitives(), c.casts ? 12u : 0u);
  }
}

TEST_F(DirShadowPassTest, WithoutAShadowCastingSunNothingIsDrawnButTheMapIsMade) {
  ASSERT_TRUE(Start());
  AddMesh(100, MeshSpec());
  AddLight(10, LightType::POINT, {0.0f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 5.0f, true);
  PutSun(11, {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}).createShadow = 0;
  PutSun(12, {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}).enabled = 0;
  Vantor::dynamicBatch.Refresh(Vantor::geometryInstances);
  EXPECT_EQ(ShadowPrimitives(), 0u);
  EXPECT_NE(Vantor::dirShadowMap.texture, 0u);
  EXPECT_EQ(Vantor::dirShadowMap.width, 160) << "the configured size";
  GLboolean depthTest = GL_TRUE;
  glGetBooleanv(GL_DEPTH_TEST, &depthTest);
  EXPECT_EQ(depthTest, GL_FALSE);
}

TEST_F(DirShadowPassTest, AnInstanceExchangedForAnotherAtAnEqualCountCastsAtOnce) {
  ASSERT_TRUE(Start());
  PutSun(11, {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.1f});
  AddMesh(100, MeshSpec());
  Vantor::dynamicBatch.Refresh(Vantor::geometryInstances);
  EXPECT_EQ(ShadowPrimitives(), 12u);

  // The cube goes and a sphere comes within one frame: one caster before and after.
  Vantor::RemoveGeometryInstance(100);
  MeshSpec sphere;
  sphere.mesh = VT::MeshID::SPHERE;
  AddMesh(101, sphere);
  Vantor::dynamicBatch.Refresh(Vantor::geometryInstances);
  const u64 spherePrimitives = ShadowPrimitives();
  EXPECT_GT(spherePrimitives, 12u) << "the sphere is drawn, not the cube's stale id";
  EXPECT_EQ(Vantor::dynamicBatch.shadowList, (std::vector<u64>{101}));
}

TEST_F(DirShadowPassTest, TheLightWithTheLargerIdShadowsTheScene) {
  ASSERT_TRUE(Start());
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  PutSun(21, {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
  PutSun(22, {10.0f, 0.0f, 0.0f}, {-1.0f, 0.2f, 0.0f});
  AddMesh(100, MeshSpec());
  Vantor::RenderFrame(false);

  const u32 program = Vantor::shaderLibrary.GetProgram("lightpass");
  f32 view[16] = {};
  glGetUniformfv(program, glGetUniformLocation(program, "lightSpaceView"), view);
  const Mat4x4 expected = Vantor::GetLightSpaceMatrices(22).view;
  for (i32 k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(view[k], expected.m[k]) << k;
}

// A plane at y = 0, a cube standing on it and a sun nearly straight down: the plane next to the
// cube on the side the light goes is darker than the plane far from it, only while the sun casts.
TEST_F(DirShadowPassTest, ACubeOnAPlaneShadowsThePlaneUnderTheLight) {
  ASSERT_TRUE(Start());
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 12.0f, 0.01f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  MeshSpec ground;
  ground.mesh = VT::MeshID::PLANE;
  ground.world = WorldMatrix({0.0f, 0.0f, 0.0f}, {-90.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 1.0f});
  ground.roughness = 1.0f;  // little highlight: the plane reads alike everywhere when unshadowed
  AddMesh(100, ground);
  MeshSpec cube;
  cube.world = WorldMatrix({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
  AddMesh(101, cube);
  // Leaning 45 degrees towards +x: the shadow falls on the plane at x 1 to 3.
  PutSun(11, {-10.0f, 15.0f, 0.0f}, {1.0f, -1.0f, 0.0f}).cutOff = 15.0f;

  struct Sample {
    f32 shaded;  // plane beside the cube, where its shadow falls
    f32 open;    // plane on the far side
  };
  auto sample = [&] {
    Vantor::RenderFrame(false);
    // Seen from above, +x is to the right at about 6.5 pixels a unit on the plane: the shadow
    // covers pixels 87 to 99 of the middle row; 67 is the same distance left of the cube.
    return Sample{VantorTest::Brightness(ViewPixel(0, 93, 45)), VantorTest::Brightness(ViewPixel(0, 67, 45))};
  };
  const Sample withShadow = sample();
  EXPECT_LT(withShadow.shaded, withShadow.open * 0.6f) << withShadow.shaded << " vs " << withShadow.open;

  Vantor::lights[11].createShadow = 0;
  const Sample without = sample();
  EXPECT_NEAR(without.shaded, without.open, 0.03f) << "no shadow without the flag";
}

}  // namespace
