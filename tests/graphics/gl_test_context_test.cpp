// The GL test fixture itself: a 4.5 core debug context without any display, whose debug callback
// turns a GL error into a test failure (so "no GL error" in the renderer tests means something),
// and whose read-back helpers return what was drawn.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/GLTestContext.h"

namespace {

using VantorTest::GLTest;

TEST_F(GLTest, TheContextIsCoreDebug45) {
  EXPECT_EQ(context->GetMajorVersion(), 4);
  EXPECT_GE(context->GetMinorVersion(), 5);
  GLint flags = 0, profile = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_NE(flags & GL_CONTEXT_FLAG_DEBUG_BIT, 0);
  EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
  i32 w = 0, h = 0;
  ASSERT_TRUE(context->GetDrawableSize(w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
}

TEST_F(GLTest, AGLErrorFailsTheTest) {
  // A texture name that was never generated cannot be bound in a core context.
  EXPECT_NONFATAL_FAILURE(glBindTexture(GL_TEXTURE_2D, 987654321u), "GL error: GL_INVALID_OPERATION");
  glGetError();
}

TEST_F(GLTest, ShaderCompilerErrorsPassOnlyInsideTheirScope) {
  const char* source = "#version 450 core\nvoid main() { nothing; }\n";
  static GLuint shader = 0;  // static: the failure check below cannot see locals
  shader = glCreateShader(GL_VERTEX_SHADER);
  glShaderSource(shader, 1, &source, nullptr);
  {
    VantorTest::ScopedShaderCompilerErrors allowed;
    glCompileShader(shader);
    EXPECT_FALSE(allowed.Messages().empty());
  }
  EXPECT_NONFATAL_FAILURE(glCompileShader(shader), "GL error");
  glDeleteShader(shader);
}

TEST_F(GLTest, ReadBackReturnsWhatWasCleared) {
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const VantorTest::Rgba pixel = VantorTest::ReadPixel(0, 640, 360);
  EXPECT_FLOAT_EQ(pixel.r, 0.0f);
  EXPECT_FLOAT_EQ(pixel.g, 1.0f);
  EXPECT_FLOAT_EQ(pixel.a, 1.0f);

  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA32F, 4, 2);
  const f32 texel[4] = {0.5f, 0.25f, 0.125f, 1.0f};
  glTextureSubImage2D(texture, 0, 3, 1, 1, 1, GL_RGBA, GL_FLOAT, texel);
  const VantorTest::Rgba back = VantorTest::ReadTexel(texture, 3, 1);
  EXPECT_FLOAT_EQ(back.r, 0.5f);
  EXPECT_FLOAT_EQ(back.g, 0.25f);
  EXPECT_FLOAT_EQ(back.b, 0.125f);
  i32 w = 0, h = 0;
  VantorTest::TextureSize(texture, w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  glDeleteTextures(1, &texture);
}

}  // namespace
