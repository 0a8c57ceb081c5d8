// The shader library: the demo project's ten programs, the array sizes read back, the
// current-program cache, the setters, and start-up with an empty, broken or missing folder.
#include "graphics/ShaderLibrary.h"

#include <gtest/gtest.h>

#include "graphics/Renderer.h"
#include "graphics/RendererState.h"
#include "support/GLTestContext.h"
#include "support/TestFiles.h"

namespace {

using VantorTest::AppLogCapture;
using VantorTest::GLTest;
using VantorTest::ScopedShaderCompilerErrors;
using VantorTest::TempFolder;

// The library, the array sizes and the GL context pointer are globals of Vantor, so whatever a
// test loads outlives its body until TearDown clears it.
class ShaderLibraryTest : public GLTest {
protected:
  // A null glContext means the test called LoadShaderPrograms without RendererInit. The programs
  // are deleted before the library is overwritten, because the assignment also replaces the
  // compiler and its record of linked programs. The base TearDown comes last, after the GL
  // deletions.
  void TearDown() override {
    // Programs loaded without the renderer's start-up are deleted here.
    if (!Vantor::glContext) {
      Vantor::shaderLibrary.compiler.DeleteAll();
      Vantor::shaderLibrary = Vantor::ShaderLibrary();
      // The sizes are a global of their own, so resetting the library does not touch them; a bone
      // count of 100 would otherwise stay behind.
      Vantor::shaderArraySizes = Vantor::ShaderArraySizes();
    }
    GLTest::TearDown();
  }
};

TEST_F(ShaderLibraryTest, TheTenDemoProgramsLinkAndTheirSizesReadBack) {
  // Capturing starts before the load so that the summary and any warnings are in the text searched
  // below.
  AppLogCapture log;
  ASSERT_TRUE(Vantor::LoadShaderPrograms(VantorTest::DemoShaderFolder()));
  for (const char* name : Vantor::kEnginePrograms) {
    const u32 program = Vantor::shaderLibrary.GetProgram(name);
    // Fatal, because 0 is no program object and the link query below would raise a GL error on it.
    ASSERT_NE(program, 0u) << name;
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << name;
  }
  EXPECT_EQ(Vantor::shaderLibrary.compiler.linkedPrograms.size(), 10u);
  // The total counts vertex and fragment sources only, 10 + 10 = 20; the geometry stage of
  // "pointshadow" is not in it.
  EXPECT_NE(log.Text().find("20 Shaders compiled (10 .vs | 10 .fs)"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("[warning]"), std::string::npos) << log.Text();

  // These numbers come from the #define lines of the shader sources, not from the linked programs,
  // so they have to agree with the arrays the shaders declare.
  const Vantor::ShaderArraySizes& sizes = Vantor::shaderArraySizes;
  EXPECT_EQ(sizes.geometryPassMaxBones, 100);
  EXPECT_EQ(sizes.lightPassMaxLights, 32);
  EXPECT_EQ(sizes.lightPassMaxShadows, 1);
  EXPECT_EQ(sizes.forwardPassMaxBones, 100);
  EXPECT_EQ(sizes.forwardPassMaxLights, 32);
  EXPECT_EQ(sizes.forwardPassMaxShadows, 1);
  EXPECT_EQ(sizes.pointShadowMaxBones, 100);
  EXPECT_EQ(sizes.dirShadowMaxBones, 100);

  // "pointshadow" is the one program with a geometry stage.
  GLint attached = 0;
  glGetProgramiv(Vantor::shaderLibrary.GetProgram("pointshadow"), GL_ATTACHED_SHADERS, &attached);
  // Vertex, geometry and fragment make 3. The count also relies on the shaders staying attached
  // after linking.
  EXPECT_EQ(attached, 3);
  // Each program validates with its samplers at their default units.
  for (const char* name : Vantor::kEnginePrograms) {
    const u32 program = Vantor::shaderLibrary.GetProgram(name);
    // Validation fails when active samplers of different types share a texture unit. That matters
    // for "forwardpass", which has both 2D textures and the cube maps of depthMaps.
    glValidateProgram(program);
    GLint valid = GL_FALSE;
    glGetProgramiv(program, GL_VALIDATE_STATUS, &valid);
    EXPECT_EQ(valid, GL_TRUE) << name;
  }
}

// Changes the GL state directly between two calls of UseProgram, so that a skipped call can be
// told from a repeated one.
TEST_F(ShaderLibraryTest, UseProgramSkipsTheCallForTheCurrentProgram) {
  ASSERT_TRUE(Vantor::LoadShaderPrograms(VantorTest::DemoShaderFolder()));
  Vantor::ShaderLibrary& library = Vantor::shaderLibrary;
  library.UseProgram("debugdraw");
  const u32 debugdraw = library.GetProgram("debugdraw");
  EXPECT_EQ(library.currentProgram, debugdraw);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<u32>(current), debugdraw);

  // Behind the cache's back: a second UseProgram of the same name makes no call.
  glUseProgram(0);
  // currentProgram still holds the id of "debugdraw", so GL stays at 0; a repeated call would have
  // brought the program back. Code that calls glUseProgram itself therefore leaves the cache out
  // of step.
  library.UseProgram("debugdraw");
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);

  // A different name no longer matches the cached id, so this call does reach GL and brings both
  // back into step.
  library.UseProgram("framebuffer");
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<u32>(current), library.GetProgram("framebuffer"));

  // A name never built makes program 0 current and is recorded with id 0.
  library.UseProgram("nosuchprogram");
  EXPECT_EQ(library.currentProgram, 0u);
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(library.programs.count("nosuchprogram"), 1u);
  EXPECT_EQ(library.programs.at("nosuchprogram"), 0u);
}

TEST_F(ShaderLibraryTest, SettersReachTheCurrentProgramAndSkipWhatCannotBeSet) {
  ASSERT_TRUE(Vantor::LoadShaderPrograms(VantorTest::DemoShaderFolder()));
  Vantor::ShaderLibrary& library = Vantor::shaderLibrary;

  // No program current: nothing is set and no GL error is raised.
  library.UseProgram("nosuchprogram");
  EXPECT_EQ(library.UniformLocation("materialColor"), -1);
  // Location 0 is not negative, so a test for -1 alone would let these calls through. With no
  // program current, GL answers glUniform calls with GL_INVALID_OPERATION, so the setters have to
  // check the program as well.
  library.SetInt(0, 1);
  library.SetUInt(0, 1u);
  library.SetFloat(0, 1.0f);
  library.SetVec3(0, Core::Math::Vec3(1.0f, 2.0f, 3.0f));
  library.SetVec4(0, Color4(1.0f, 0.0f, 0.0f, 1.0f));
  const f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  library.SetMat4(0, identity);

  library.UseProgram("uiforwardpass");
  const u32 program = library.GetProgram("uiforwardpass");
  const i32 color = library.UniformLocation("materialColor");
  ASSERT_GE(color, 0);
  library.SetVec4(color, Color4(0.1f, 0.2f, 0.3f, 0.4f));
  f32 got[4] = {};
  // Reads the value from the program object itself, which shows that the setter reached GL. The
  // first and last components prove the order and the full length of four.
  glGetUniformfv(program, color, got);
  EXPECT_FLOAT_EQ(got[0], 0.1f);
  EXPECT_FLOAT_EQ(got[3], 0.4f);

  // Matrices go as they are: column-major, no transpose.
  const i32 projection = library.UniformLocation(std::string("uiProjMat"));
  ASSERT_GE(projection, 0);
  f32 matrix[16] = {};
  // Sixteen different values make a transpose visible: element 1 holds 1 and would come back as 4.
  for (int i = 0; i < 16; ++i) matrix[i] = static_cast<f32>(i);
  library.SetMat4(projection, matrix);
  f32 back[16] = {};
  glGetUniformfv(program, projection, back);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(back[i], matrix[i]) << i;

  library.SetInt(-1, 5);  // an undeclared uniform: skipped
}

// An empty folder is not fatal: RendererInit still returns true, each engine program gets id 0
// with a warning of its own, and the sizes stay 0.
TEST_F(ShaderLibraryTest, StartUpWithAnEmptyShaderFolderSurvives) {
  TempFolder empty;
  AppLogCapture log;
  Vantor::RendererStartup startup;
  startup.shaderFolder = empty.Path();
  ASSERT_TRUE(Vantor::RendererInit(context, startup));
  for (const char* name : Vantor::kEnginePrograms) {
    EXPECT_EQ(Vantor::shaderLibrary.GetProgram(name), 0u) << name;
    EXPECT_NE(log.Text().find(std::string("[warning] Shader program ") + name + " could not be built"),
              std::string::npos)
        << name;
  }
  EXPECT_NE(log.Text().find("0 Shaders compiled (0 .vs | 0 .fs)"), std::string::npos) << log.Text();
  EXPECT_EQ(Vantor::shaderArraySizes.lightPassMaxLights, 0);
  EXPECT_EQ(Vantor::shaderArraySizes.geometryPassMaxBones, 0);
  // With a bone count of 0 there is nothing to look up, so the array is empty, while a single
  // location such as screenTexture holds -1.
  EXPECT_TRUE(Vantor::uniformLocations.geometryPass.allBones.empty());
  EXPECT_EQ(Vantor::uniformLocations.frameBuffer.screenTexture, -1);
  EXPECT_EQ(Vantor::frameBuffers.size(), 2u);
  // Nothing is checked after this call; it only has to get through a resize while the engine
  // programs have id 0.
  Vantor::ResizeViewport(320, 180);
}

// Unlike an empty folder, a missing one is reported by its path, and loading stops before the
// "Compiling shaders..." message.
TEST_F(ShaderLibraryTest, StartUpWithAMissingShaderFolderSaysSo) {
  AppLogCapture log;
  Vantor::RendererStartup startup;
  startup.shaderFolder = "/nonexistent/quor/Assets/Shaders";
  ASSERT_TRUE(Vantor::RendererInit(context, startup));
  EXPECT_NE(log.Text().find("[warning] Shader folder /nonexistent/quor/Assets/Shaders not found: no shader programs"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Text().find("Compiling shaders..."), std::string::npos);
  EXPECT_EQ(Vantor::shaderLibrary.GetProgram("lightpass"), 0u);
}

TEST_F(ShaderLibraryTest, StartUpWithABrokenShaderLosesOnlyThatProgram) {
  TempFolder folder;
  folder.CopyFrom(VantorTest::DemoShaderFolder());
  // Written after the copy so that it replaces the demo file. The undeclared name oops breaks the
  // fragment stage only; geometrypass.vs stays intact.
  folder.Write("geometrypass.fs", "#version 450 core\nout vec4 gPosition;\nvoid main() { gPosition = oops; }\n");
  ScopedShaderCompilerErrors allowed;
  AppLogCapture log;
  Vantor::RendererStartup startup;
  startup.shaderFolder = folder.Path();
  // The compiler's error goes to standard output and not to the log, so it needs a capture of its
  // own.
  testing::internal::CaptureStdout();
  const bool started = Vantor::RendererInit(context, startup);
  // The capture ends before the ASSERT below, since a fatal failure returns at once and would
  // leave standard output redirected.
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(started);
  EXPECT_NE(out.find("GLSL::Setup::FRAGMENT SHADER NOT COMPILED [geometrypass.fs], {"), std::string::npos) << out;
  EXPECT_EQ(Vantor::shaderLibrary.GetProgram("geometrypass"), 0u);
  EXPECT_NE(log.Text().find("[warning] Shader program geometrypass could not be built"), std::string::npos)
      << log.Text();
  EXPECT_NE(Vantor::shaderLibrary.GetProgram("lightpass"), 0u);
  // The vertex source compiled, so its size is known; the program's locations stay unset.
  EXPECT_EQ(Vantor::shaderArraySizes.geometryPassMaxBones, 100);
  EXPECT_TRUE(Vantor::uniformLocations.geometryPass.allBones.empty());
  EXPECT_EQ(Vantor::uniformLocations.geometryPass.modelMat, -1);
  // The light pass still gets its locations, so one failed program does not stop the lookups for
  // the others.
  EXPECT_GE(Vantor::uniformLocations.lightPass.camPos, 0);
}

}  // namespace
