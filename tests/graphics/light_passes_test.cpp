// The light and forward passes: lit sides brighter than turned-away ones for each light type,
// transparent surfaces blended over (and hidden behind) the opaque geometry, the lights sent to
// each pass (switched off, the shaders' MAXLIGHTS and MAXSHADOWS, spot cut-offs as cosines), the
// light optimizer and the camera fog.
#include "graphics/LightPasses.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "graphics/Frame.h"
#include "support/FrameTest.h"
#include "support/TestFiles.h"

namespace {

using Core::Math::Vec3;
using Vantor::LightType;
using VantorTest::AddLight;
using VantorTest::AddMesh;
using VantorTest::AddViewCamera;
using VantorTest::Brightness;
using VantorTest::FrameTest;
using VantorTest::MeshSpec;
using VantorTest::Near;
using VantorTest::Rgba;
using VantorTest::WorldMatrix;

const Color4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

class LightPassTest : public FrameTest {};

// "numLights" of program `program` as it stands.
u32 NumLights(const char* program) {
  const u32 id = Vantor::shaderLibrary.GetProgram(program);
  GLuint value = 12345;
  glGetUniformuiv(id, glGetUniformLocation(id, "numLights"), &value);
  return value;
}

f32 FloatUniform(const char* program, const std::string& name) {
  const u32 id = Vantor::shaderLibrary.GetProgram(program);
  GLfloat value = -12345.0f;
  glGetUniformfv(id, glGetUniformLocation(id, name.c_str()), &value);
  return value;
}

i32 IntUniform(const char* program, const std::string& name) {
  const u32 id = Vantor::shaderLibrary.GetProgram(program);
  GLint value = -12345;
  glGetUniformiv(id, glGetUniformLocation(id, name.c_str()), &value);
  return value;
}

// The camera every test looks through: from +z at the origin, the whole game view.
void LookFromFront() { AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90); }

struct LitSideCase {
  const char* name;
  LightType type;
  Vec3 position;
  Vec3 direction;
};

// A white sphere at the origin lit from +x: its right side (towards the light) is brighter than
// its left side, which only the weak ambient light reaches.
TEST_F(LightPassTest, TheSideFacingALightIsBrighterThanTheSideTurnedAway) {
  ASSERT_TRUE(Start());
  const LitSideCase cases[] = {
      {"directional", LightType::DIRECTIONAL, {10.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
      {"point", LightType::POINT, {4.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}},
      {"spot", LightType::SPOT, {4.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, -0.25f}},
  };
  for (const LitSideCase& c : cases) {
    SCOPED_TRACE(c.name);
    VantorTest::ClearScene();
    LookFromFront();
    MeshSpec sphere;
    sphere.mesh = VT::MeshID::SPHERE;
    sphere.world = WorldMatrix({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 4.0f});
    AddMesh(100, sphere);
    AddLight(10, LightType::AMBIENT, {}, {0.0f, -1.0f, 0.0f}, kWhite, 0.1f, 10.0f, false);
    AddLight(11, c.type, c.position, c.direction, kWhite, 4.0f, 20.0f, false);
    Vantor::lights[11].cutOff = 30.0f;  // a spot's cone, in degrees
    Vantor::lights[11].outerCutOff = 40.0f;
    Vantor::RenderFrame(false);

    const f32 lit = Brightness(ViewPixel(0, 88, 45));
    const f32 away = Brightness(ViewPixel(0, 72, 45));
    EXPECT_GT(lit, away + 0.15f) << lit << " vs " << away;
    EXPECT_GT(away, 0.0f) << "the ambient light still reaches it";
  }
}

struct BlendCase {
  const char* name;
  f32 sphereZ;  // the transparent sphere's distance from the opaque cube (+: in front)
  Rgba centre;  // expected colour in the middle of the picture
};

// An unlit opaque red cube and an unlit blue sphere of alpha 0.5: in front of the cube the sphere
// is blended over it; behind it the sphere is hidden by the opaque depth.
TEST_F(LightPassTest, ATransparentSphereBlendsOverTheOpaqueGeometryInFrontOfIt) {
  ASSERT_TRUE(Start());
  const BlendCase cases[] = {
      {"in front", 3.0f, {0.5f, 0.0f, 0.5f, 1.0f}},
      {"behind", -3.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    VantorTest::ClearScene();
    LookFromFront();
    MeshSpec cube;
    cube.world = WorldMatrix({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
    cube.color = {1.0f, 0.0f, 0.0f, 1.0f};
    cube.ignoreLight = true;
    AddMesh(100, cube);
    MeshSpec glass;
    glass.mesh = VT::MeshID::SPHERE;
    glass.world = WorldMatrix({0.0f, 0.0f, c.sphereZ}, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
    glass.color = {0.0f, 0.0f, 1.0f, 0.5f};
    glass.ignoreLight = true;
    AddMesh(101, glass);
    Vantor::RenderFrame(false);

    const Rgba centre = ViewPixel(0, 80, 45);
    EXPECT_TRUE(Near(centre, c.centre, 0.03f)) << centre.r << ", " << centre.g << ", " << centre.b;
    EXPECT_TRUE(Near(ViewPixel(0, 0, 0), {0.2f, 0.2f, 0.2f, 1.0f})) << "the background around both";
  }
}

TEST_F(LightPassTest, TurnedOffLightsReachNeitherPassAndTheOptimizerDoesNotRun) {
  ASSERT_TRUE(Start());
  LookFromFront();
  AddMesh(100, MeshSpec());
  AddLight(10, LightType::POINT, {50.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 5.0f, false);
  AddLight(11, LightType::DIRECTIONAL, {0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 30.0f, false);
  Vantor::useLightOptimizer = true;
  Vantor::centerOfAttentionRadius = 10.0f;

  Vantor::turnOffAllLights = true;
  Vantor::RenderFrame(false);
  EXPECT_EQ(NumLights("lightpass"), 0u);
  EXPECT_EQ(NumLights("forwardpass"), 0u);
  EXPECT_EQ(Vantor::lights[10].enabled, 1) << "the optimizer did not run";

  Vantor::turnOffAllLights = false;
  Vantor::RenderFrame(false);
  EXPECT_EQ(NumLights("lightpass"), 1u) << "the far point light is switched off, the sun stays";
  EXPECT_EQ(NumLights("forwardpass"), 1u);
}

TEST_F(LightPassTest, TheOptimizerSwitchesOffFarPointAndSpotLightsUntilTheLightSystemSwitchesThemOn) {
  Vantor::useLightOptimizer = true;
  Vantor::centerOfAttention = {0.0f, 0.0f, 0.0f};
  Vantor::centerOfAttentionRadius = 5.0f;
  AddLight(10, LightType::POINT, {3.0f, 0.0f, 4.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 5.0f, false);  // on the radius
  AddLight(11, LightType::SPOT, {6.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 5.0f, false);
  AddLight(12, LightType::DIRECTIONAL, {60.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 5.0f, false);
  AddLight(13, LightType::AMBIENT, {60.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 5.0f, false);
  Vantor::ApplyLightOptimizer();
  EXPECT_EQ(Vantor::lights[10].enabled, 1);
  EXPECT_EQ(Vantor::lights[11].enabled, 0);
  EXPECT_EQ(Vantor::lights[12].enabled, 1) << "directional and ambient lights are never switched off";
  EXPECT_EQ(Vantor::lights[13].enabled, 1);

  Vantor::lights[11].position = {1.0f, 0.0f, 0.0f};  // back inside
  Vantor::ApplyLightOptimizer();
  EXPECT_EQ(Vantor::lights[11].enabled, 0) << "the optimizer never switches a light on";

  Vantor::useLightOptimizer = false;
  Vantor::lights[11].position = {60.0f, 0.0f, 0.0f};
  Vantor::ApplyLightOptimizer();
  Vantor::lights[11].enabled = 1;
  Vantor::ApplyLightOptimizer();
  EXPECT_EQ(Vantor::lights[11].enabled, 1) << "off: nothing changes";
}

TEST_F(LightPassTest, SpotLightsSendTheirConeAsCosinesAndOtherLightsTheirValues) {
  ASSERT_TRUE(Start());
  LookFromFront();
  AddLight(10, LightType::SPOT, {0.0f, 4.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 8.0f, false);
  AddLight(11, LightType::POINT, {0.0f, 4.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 8.0f, false);
  Vantor::RenderFrame(false);
  for (const char* program : {"lightpass", "forwardpass"}) {
    SCOPED_TRACE(program);
    EXPECT_NEAR(FloatUniform(program, "lights[0].cutOff"), 0.9763f, 1e-4f);
    EXPECT_NEAR(FloatUniform(program, "lights[0].outerCutOff"), 0.9659f, 1e-4f);
    EXPECT_EQ(IntUniform(program, "lights[0].type"), static_cast<i32>(LightType::SPOT));
    EXPECT_FLOAT_EQ(FloatUniform(program, "lights[1].cutOff"), 12.5f);
    EXPECT_FLOAT_EQ(FloatUniform(program, "lights[1].radius"), 8.0f);
    EXPECT_EQ(NumLights(program), 2u);
  }
}

// The demo shaders with `define` of `file` set to `value`, in `folder`.
void WriteShadersWith(const VantorTest::TempFolder& folder, const std::string& file, const std::string& define,
                      i32 value) {
  folder.CopyFrom(VantorTest::DemoShaderFolder());
  std::ifstream in(VantorTest::DemoShaderFolder() + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  folder.Write(file, std::regex_replace(text.str(), std::regex("#define " + define + " [0-9]+"),
                                        "#define " + define + " " + std::to_string(value)));
}

struct LimitCase {
  const char* name;
  const char* file;     // the shader file changed
  const char* define;   // the define changed
  i32 value;            // its value
  u32 lightPassLights;  // expected "numLights" of each pass
  u32 forwardLights;
};

// Six point lights; the second casts a shadow.
TEST_F(LightPassTest, EachPassSendsNoMoreLightsThanItsShaderDeclares) {
  const LimitCase cases[] = {
      {"the demo shaders", "lightpass.fs", "MAXLIGHTS", 32, 6, 2},
      {"MAXLIGHTS 4 in the light pass", "lightpass.fs", "MAXLIGHTS", 4, 4, 2},
      {"MAXSHADOWS 0 in the light pass", "lightpass.fs", "MAXSHADOWS", 0, 0, 2},
      {"MAXLIGHTS 1 in the forward pass", "forwardpass.fs", "MAXLIGHTS", 1, 6, 1},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    VantorTest::TempFolder folder;
    WriteShadersWith(folder, c.file, c.define, c.value);
    VantorTest::FrameSetup setup;
    setup.shaderFolder = folder.Path();
    ASSERT_TRUE(Start(setup));
    VantorTest::ClearScene();
    LookFromFront();
    for (u64 id = 10; id < 16; ++id) {
      AddLight(id, LightType::POINT, {0.0f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, kWhite, 1.0f, 5.0f, id == 11);
    }
    Vantor::RenderFrame(false);
    EXPECT_EQ(NumLights("lightpass"), c.lightPassLights);
    // The forward pass's one shadow slot (MAXSHADOWS 1) is taken by light 11: none after it.
    EXPECT_EQ(NumLights("forwardpass"), c.forwardLights);
  }
}

TEST_F(LightPassTest, ACameraGetsItsFogOrNoneWhenItsFogIsMissing) {
  ASSERT_TRUE(Start());
  Vantor::fogs[3].on = 1;
  Vantor::fogs[3].maxDistance = 40.0f;
  Vantor::fogs[3].color = {0.1f, 0.2f, 0.3f, 1.0f};
  Vantor::cameraFogs[1] = 3;
  Vantor::cameraFogs[2] = 4;  // no such fog
  Vantor::cameraFogs[5] = -1;

  Vantor::ApplyFog(1, "lightpass");
  EXPECT_EQ(IntUniform("lightpass", "fogOn"), 1);
  EXPECT_FLOAT_EQ(FloatUniform("lightpass", "fogMaxDist"), 40.0f);
  EXPECT_FLOAT_EQ(FloatUniform("lightpass", "fogMinDist"), 0.1f);
  for (const u64 camera : {2u, 5u, 9u}) {
    Vantor::ApplyFog(1, "lightpass");
    Vantor::ApplyFog(camera, "lightpass");
    EXPECT_EQ(IntUniform("lightpass", "fogOn"), 0) << "camera " << camera;
  }
  EXPECT_EQ(Vantor::fogs.count(4), 0u) << "a missing fog is not made";
}

}  // namespace
