// The cached uniform locations of the demo programs: every uniform the passes set exists under
// its exact name and with the type its setter sends, and arrays are looked up element by element.
#include "graphics/ShaderUniforms.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "graphics/Renderer.h"
#include "graphics/RendererState.h"
#include "support/GLTestContext.h"
#include "support/TestFiles.h"

namespace {

using VantorTest::AppLogCapture;
using VantorTest::GLTest;

// GL type of the active uniform `name` of `program`, 0 when it is not active.
GLint UniformType(u32 program, const std::string& name) {
  const char* names[] = {name.c_str()};
  // The starting value covers a failed call too: for program 0 GL writes nothing, and the index
  // still reads as not found.
  GLuint index = GL_INVALID_INDEX;
  glGetUniformIndices(program, 1, names, &index);
  // None of the types in the tables below is 0, so a missing uniform fails the comparison of types
  // without a check of its own.
  if (index == GL_INVALID_INDEX) return 0;
  GLint type = 0;
  glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_TYPE, &type);
  return type;
}

// One row of the table below. The location is a pointer into the global uniformLocations, so a row
// can be built only after start-up has filled the arrays, and it holds only while they are not
// resized.
struct UniformCase {
  const char* program;
  const char* name;
  const i32* location;  // the cached location
  GLint type;           // what the setter sends
};

// Runs the full renderer start-up before each test, because RendererInit is what fills
// uniformLocations from the linked programs.
class UniformLocationsTest : public GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check
    // RendererInit would run on a context that was not set up.
    if (HasFatalFailure()) return;
    Vantor::RendererStartup startup;
    startup.shaderFolder = VantorTest::DemoShaderFolder();
    // When this fails, gtest skips the test body, so the tests can rely on a started renderer.
    ASSERT_TRUE(Vantor::RendererInit(context, startup));
  }
};

// Holds each cached location against a fresh lookup by name and against the type in the linked
// program. A uniform that the GLSL compiler drops as unused counts as missing here, even if the
// source declares it.
TEST_F(UniformLocationsTest, EveryKeptUniformExistsWithTheTypeItsSetterSends) {
  const Vantor::UniformLocations& u = Vantor::uniformLocations;
  const auto& g = u.geometryPass;
  const auto& l = u.lightPass;
  const auto& f = u.forwardPass;
  const auto& ui = u.uiForwardPass;
  const auto& d = u.dirShadow;
  const auto& p = u.pointShadow;
  // Type mistakes are worth a table because GL rejects a mismatched glUniform call and leaves the
  // old value: numLights is unsigned and cannot be sent with SetInt. Switches are expected as
  // GL_INT, and samplers are listed by sampler type although they are set with an integer unit.
  // Arrays are sampled at their ends, such as allBones[99] of 100 or lights[31] of 32, and at()
  // throws on a shorter array instead of reading past it.
  const std::vector<UniformCase> cases = {
      {"framebuffer", "screenTexture", &u.frameBuffer.screenTexture, GL_SAMPLER_2D},
      {"dirshadow", "lightSpaceView", &d.lightSpaceView, GL_FLOAT_MAT4},
      {"dirshadow", "lightSpaceProj", &d.lightSpaceProj, GL_FLOAT_MAT4},
      {"dirshadow", "hasBones", &d.hasBones, GL_INT},
      {"dirshadow", "model", &d.model, GL_FLOAT_MAT4},
      {"dirshadow", "allBones[99]", &d.allBones.at(99), GL_FLOAT_MAT4},
      {"pointshadow", "shadowMatrices[0]", &p.shadowMatrices[0], GL_FLOAT_MAT4},
      {"pointshadow", "shadowMatrices[5]", &p.shadowMatrices[5], GL_FLOAT_MAT4},
      {"pointshadow", "allBones[0]", &p.allBones.at(0), GL_FLOAT_MAT4},
      {"geometrypass", "allBones[0]", &g.allBones.at(0), GL_FLOAT_MAT4},
      {"geometrypass", "allBones[99]", &g.allBones.at(99), GL_FLOAT_MAT4},
      {"geometrypass", "hasBones", &g.hasBones, GL_INT},
      {"geometrypass", "modelMat", &g.modelMat, GL_FLOAT_MAT4},
      {"geometrypass", "viewMat", &g.viewMat, GL_FLOAT_MAT4},
      {"geometrypass", "projMat", &g.projMat, GL_FLOAT_MAT4},
      {"geometrypass", "BILLBOARD", &g.billboard, GL_INT},
      {"geometrypass", "reverseNormals", &g.reverseNormals, GL_INT},
      {"geometrypass", "flipX", &g.flipX, GL_INT},
      {"geometrypass", "flipY", &g.flipY, GL_INT},
      {"geometrypass", "modeColor", &g.modeColor, GL_INT},
      {"geometrypass", "materialColor", &g.materialColor, GL_FLOAT_VEC4},
      {"geometrypass", "tex_diffuse", &g.texDiffuse, GL_SAMPLER_2D},
      {"geometrypass", "tex_normal", &g.texNormal, GL_SAMPLER_2D},
      {"geometrypass", "tex_metallic", &g.texMetallic, GL_SAMPLER_2D},
      {"geometrypass", "tex_roughness", &g.texRoughness, GL_SAMPLER_2D},
      {"geometrypass", "tex_ao", &g.texAo, GL_SAMPLER_2D},
      {"geometrypass", "metallic", &g.metallic, GL_FLOAT},
      {"geometrypass", "roughness", &g.roughness, GL_FLOAT},
      {"geometrypass", "ao", &g.ao, GL_FLOAT},
      {"geometrypass", "normalMappingOn", &g.normalMappingOn, GL_INT},
      {"geometrypass", "metallicOn", &g.metallicOn, GL_INT},
      {"geometrypass", "roughnessOn", &g.roughnessOn, GL_INT},
      {"geometrypass", "aoOn", &g.aoOn, GL_INT},
      {"geometrypass", "ignoreLight", &g.ignoreLight, GL_INT},
      {"geometrypass", "emissiveIntensity", &g.emissiveIntensity, GL_FLOAT},
      {"lightpass", "gPosition", &l.gPosition, GL_SAMPLER_2D},
      {"lightpass", "gNormal", &l.gNormal, GL_SAMPLER_2D},
      {"lightpass", "gDiffuse", &l.gDiffuse, GL_SAMPLER_2D},
      {"lightpass", "gPBR", &l.gPBR, GL_SAMPLER_2D},
      {"lightpass", "gData", &l.gData, GL_SAMPLER_2D},
      {"lightpass", "camPos", &l.camPos, GL_FLOAT_VEC3},
      {"lightpass", "numLights", &l.numLights, GL_UNSIGNED_INT},
      {"lightpass", "BG", &l.bg, GL_FLOAT_VEC4},
      {"lightpass", "lights[0].type", &l.lights.at(0).type, GL_INT},
      {"lightpass", "lights[0].position", &l.lights.at(0).position, GL_FLOAT_VEC3},
      {"lightpass", "lights[0].direction", &l.lights.at(0).direction, GL_FLOAT_VEC3},
      {"lightpass", "lights[0].cutOff", &l.lights.at(0).cutOff, GL_FLOAT},
      {"lightpass", "lights[0].outerCutOff", &l.lights.at(0).outerCutOff, GL_FLOAT},
      {"lightpass", "lights[0].lightColor", &l.lights.at(0).lightColor, GL_FLOAT_VEC3},
      {"lightpass", "lights[0].lightIntensity", &l.lights.at(0).lightIntensity, GL_FLOAT},
      {"lightpass", "lights[0].radius", &l.lights.at(0).radius, GL_FLOAT},
      {"lightpass", "lights[31].createShadow", &l.lights.at(31).createShadow, GL_INT},
      {"forwardpass", "allBones[99]", &f.allBones.at(99), GL_FLOAT_MAT4},
      {"forwardpass", "hasBones", &f.hasBones, GL_INT},
      {"forwardpass", "modelMat", &f.modelMat, GL_FLOAT_MAT4},
      {"forwardpass", "viewMat", &f.viewMat, GL_FLOAT_MAT4},
      {"forwardpass", "projMat", &f.projMat, GL_FLOAT_MAT4},
      {"forwardpass", "uiViewMat", &f.uiViewMat, GL_FLOAT_MAT4},
      {"forwardpass", "uiProjMat", &f.uiProjMat, GL_FLOAT_MAT4},
      {"forwardpass", "UI", &f.ui, GL_INT},
      {"forwardpass", "BILLBOARD", &f.billboard, GL_INT},
      {"forwardpass", "flipX", &f.flipX, GL_INT},
      {"forwardpass", "flipY", &f.flipY, GL_INT},
      {"forwardpass", "reverseNormals", &f.reverseNormals, GL_INT},
      {"forwardpass", "modeColor", &f.modeColor, GL_INT},
      {"forwardpass", "materialColor", &f.materialColor, GL_FLOAT_VEC4},
      {"forwardpass", "tex_diffuse", &f.texDiffuse, GL_SAMPLER_2D},
      {"forwardpass", "tex_normal", &f.texNormal, GL_SAMPLER_2D},
      {"forwardpass", "tex_metallic", &f.texMetallic, GL_SAMPLER_2D},
      {"forwardpass", "tex_roughness", &f.texRoughness, GL_SAMPLER_2D},
      {"forwardpass", "tex_ao", &f.texAo, GL_SAMPLER_2D},
      {"forwardpass", "metallic", &f.metallic, GL_FLOAT},
      {"forwardpass", "roughness", &f.roughness, GL_FLOAT},
      {"forwardpass", "ao", &f.ao, GL_FLOAT},
      {"forwardpass", "normalMappingOn", &f.normalMappingOn, GL_INT},
      {"forwardpass", "metallicOn", &f.metallicOn, GL_INT},
      {"forwardpass", "roughnessOn", &f.roughnessOn, GL_INT},
      {"forwardpass", "aoOn", &f.aoOn, GL_INT},
      {"forwardpass", "ignoreLight", &f.ignoreLight, GL_INT},
      {"forwardpass", "camPos", &f.camPos, GL_FLOAT_VEC3},
      {"forwardpass", "numLights", &f.numLights, GL_UNSIGNED_INT},
      {"forwardpass", "lights[31].cutOff", &f.lights.at(31).cutOff, GL_FLOAT},
      {"forwardpass", "lights[0].createShadow", &f.lights.at(0).createShadow, GL_INT},
      {"forwardpass", "depthMaps[0]", &f.depthMaps.at(0), GL_SAMPLER_CUBE},
      {"uiforwardpass", "modelMat", &ui.modelMat, GL_FLOAT_MAT4},
      {"uiforwardpass", "uiViewMat", &ui.uiViewMat, GL_FLOAT_MAT4},
      {"uiforwardpass", "uiProjMat", &ui.uiProjMat, GL_FLOAT_MAT4},
      {"uiforwardpass", "BILLBOARD", &ui.billboard, GL_INT},
      {"uiforwardpass", "flipX", &ui.flipX, GL_INT},
      {"uiforwardpass", "flipY", &ui.flipY, GL_INT},
      {"uiforwardpass", "modeColor", &ui.modeColor, GL_INT},
      {"uiforwardpass", "materialColor", &ui.materialColor, GL_FLOAT_VEC4},
      {"uiforwardpass", "tex_diffuse", &ui.texDiffuse, GL_SAMPLER_2D},
  };
  for (const UniformCase& c : cases) {
    const u32 program = Vantor::shaderLibrary.GetProgram(c.program);
    // Fatal, because looking up a name in program 0 is a GL error and the rest of the row would
    // say nothing.
    ASSERT_NE(program, 0u) << c.program;
    // Needed beside the comparison below: for a misspelt name both the cached and the fresh
    // location would be -1, and they would match.
    EXPECT_GE(*c.location, 0) << c.program << " " << c.name;
    // Catches a location stored in the wrong field. If metallic and roughness were swapped, both
    // would be valid and both GL_FLOAT, so only this line would notice.
    EXPECT_EQ(*c.location, glGetUniformLocation(program, c.name)) << c.program << " " << c.name;
    EXPECT_EQ(UniformType(program, c.name), c.type) << c.program << " " << c.name;
  }
}

// These uniforms have no cached location in the table above, so there is only a name and a type to
// check. A renamed uniform would otherwise go unnoticed, since its lookup gives -1 and the setters
// skip that.
TEST_F(UniformLocationsTest, UniformsSetByNameAtUseExistWithTheirTypes) {
  struct Named {
    const char* program;
    const char* name;
    GLint type;
  };
  // "fogOn" and "fogColor" appear for both lighting programs because each program has uniforms of
  // its own; finding a name in one says nothing about the other.
  const Named cases[] = {
      {"lightpass", "gDirShadowMap", GL_SAMPLER_2D},  {"lightpass", "lightSpaceView", GL_FLOAT_MAT4},
      {"lightpass", "lightSpaceProj", GL_FLOAT_MAT4}, {"lightpass", "fogOn", GL_INT},
      {"lightpass", "fogMaxDist", GL_FLOAT},          {"lightpass", "fogMinDist", GL_FLOAT},
      {"lightpass", "fogColor", GL_FLOAT_VEC4},       {"forwardpass", "fogOn", GL_INT},
      {"forwardpass", "fogColor", GL_FLOAT_VEC4},     {"flatdrawingrender", "gBase", GL_SAMPLER_2D},
      {"flatdrawingrender", "gFlat", GL_SAMPLER_2D},  {"freetypefont", "glyphArraySide", GL_FLOAT},
      {"freetypefont", "projection", GL_FLOAT_MAT4},  {"freetypefont", "view", GL_FLOAT_MAT4},
      {"debugdraw", "viewMat", GL_FLOAT_MAT4},        {"debugdraw", "projMat", GL_FLOAT_MAT4},
      {"pointshadow", "far_plane", GL_FLOAT},         {"pointshadow", "lightPos", GL_FLOAT_VEC3},
  };
  // The check is not fatal, so one run reports every bad row. A program that was not built fails
  // its rows as well, with type 0.
  for (const Named& c : cases) {
    EXPECT_EQ(UniformType(Vantor::shaderLibrary.GetProgram(c.program), c.name), c.type) << c.program << " " << c.name;
  }
}

// Checks the length of the arrays, which follows the sizes read from the shader sources, and then
// that the elements have locations of their own.
TEST_F(UniformLocationsTest, ArraysAreLookedUpElementByElement) {
  const Vantor::UniformLocations& u = Vantor::uniformLocations;
  EXPECT_EQ(u.geometryPass.allBones.size(), 100u);
  EXPECT_EQ(u.forwardPass.allBones.size(), 100u);
  EXPECT_EQ(u.dirShadow.allBones.size(), 100u);
  EXPECT_EQ(u.pointShadow.allBones.size(), 100u);
  // Fatal, so that the loop over the lights below cannot pass on an empty or short array.
  ASSERT_EQ(u.lightPass.lights.size(), 32u);
  ASSERT_EQ(u.forwardPass.lights.size(), 32u);
  EXPECT_EQ(u.forwardPass.depthMaps.size(), 1u);
  // The light pass samples the shadow map by name and declares no cube maps.
  ASSERT_EQ(u.lightPass.depthMaps.size(), 1u);
  // The array has one entry because the shadow count of the light pass is 1, but no uniform stands
  // behind it, so the lookup gives -1, which the setters skip.
  EXPECT_EQ(u.lightPass.depthMaps[0], -1);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_GE(u.geometryPass.allBones[i], 0) << i;
  // Neighbours have to differ: looking up plain "allBones" for each element would give the
  // location of element 0 a hundred times and still pass the line above. The index starts at 1
  // because i - 1 would wrap around at 0.
  for (std::size_t i = 1; i < 100; ++i) EXPECT_NE(u.geometryPass.allBones[i], u.geometryPass.allBones[i - 1]);
  for (const auto& light : u.lightPass.lights) {
    // Nine members for each of 32 lights make 288 locations. One that the compiler had dropped as
    // unused would show up here as -1.
    for (const i32 location : {light.type, light.position, light.direction, light.cutOff, light.outerCutOff,
                               light.lightColor, light.lightIntensity, light.radius, light.createShadow}) {
      EXPECT_GE(location, 0);
    }
  }
  // "screenTexture" was set to unit 0.
  GLint unit = -1;
  // Reads the unit back from the program. The variable starts at -1, so a query that fails and
  // writes nothing cannot pass for unit 0.
  glGetUniformiv(Vantor::shaderLibrary.GetProgram("framebuffer"), u.frameBuffer.screenTexture, &unit);
  EXPECT_EQ(unit, 0);
}

// Uses the plain GLTest fixture because UniformLocationsTest would already have started the
// renderer on the unchanged demo folder. The size read from the source and the real array length
// are made to disagree, which shows that the lookups are bounded and that surplus entries do no
// harm.
TEST_F(GLTest, AnOversizedArrayDefineIsLookedUpOnlyUpToTheLimit) {
  VantorTest::TempFolder folder;
  folder.CopyFrom(VantorTest::DemoShaderFolder());
  std::ifstream in(VantorTest::DemoShaderFolder() + "/geometrypass.vs");
  std::stringstream source;
  // Takes the whole vertex source so that the extra define can go after the original one. GLSL
  // sees the added line as a comment and keeps its array of 100, while the reader of the sizes
  // still picks the define up.
  source << in.rdbuf();
  // A later define line wins: the array is still 100 long, the define says 5000.
  folder.Write("geometrypass.vs", source.str() + "// #define MAX_BONES 5000\n");
  AppLogCapture log;
  Vantor::RendererStartup startup;
  startup.shaderFolder = folder.Path();
  ASSERT_TRUE(Vantor::RendererInit(context, startup));
  // The size is kept as it was read; the limit applies to the lookups only.
  EXPECT_EQ(Vantor::shaderArraySizes.geometryPassMaxBones, 5000);
  const auto& bones = Vantor::uniformLocations.geometryPass.allBones;
  // The limit is 1024, as the log message below shows, so 5000 is cut to 1024 entries. Fatal,
  // because the next lines index the array without a bounds check.
  ASSERT_EQ(bones.size(), static_cast<std::size_t>(Vantor::kMaxArrayLookups));
  // Index 99 is the last element the shader really has.
  EXPECT_GE(bones[99], 0);
  // From 100 on, GL knows no such element and answers -1, which the setters skip.
  EXPECT_EQ(bones[100], -1);
  // The cut is not silent: the message names the count, the define, the file and the limit.
  EXPECT_NE(log.Text().find("5000 of MAX_BONES of geometrypass.vs is above 1024"), std::string::npos) << log.Text();
}

}  // namespace
