// The GL test fixture every renderer test uses: an OpenGL 4.5 core context with the debug flag
// on EGL surfaceless (EglContext.h: no X server, no window), a debug callback that fails the
// running test on any GL error, and pixel read-back helpers.
//
// GLEW is initialised when the context is made; Debian's GLEW is built for GLX and reports "no
// GLX display" here while every entry point works.
//
// Shader compile and link errors are also GL debug errors (source "shader compiler"); a test
// that feeds broken sources on purpose opens a ScopedShaderCompilerErrors for them.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "core/Types.h"
#include "EglContext.h"

namespace VantorTest {

// Installs the debug callback on the current context: every GL_DEBUG_TYPE_ERROR message fails
// the running test (synchronous output, so the failure points at the call).
void InstallDebugCallback();

// While one exists, GL errors from the shader compiler (compile and link logs) are recorded
// instead of failing the test.
class ScopedShaderCompilerErrors {
public:
  ScopedShaderCompilerErrors();
  ~ScopedShaderCompilerErrors();
  ScopedShaderCompilerErrors(const ScopedShaderCompilerErrors&) = delete;
  ScopedShaderCompilerErrors& operator=(const ScopedShaderCompilerErrors&) = delete;

  // The shader-compiler error messages seen since this scope opened.
  const std::vector<std::string>& Messages() const;
};

// One pixel as four floats.
struct Rgba {
  f32 r = 0.0f;
  f32 g = 0.0f;
  f32 b = 0.0f;
  f32 a = 0.0f;
};

// Texel (x, y) of level 0 of `texture`, as RGBA floats.
Rgba ReadTexel(u32 texture, i32 x, i32 y);
// Pixel (x, y) of colour attachment 0 of framebuffer `fbo` (0: the pbuffer), as RGBA floats;
// the read framebuffer binding is restored.
Rgba ReadPixel(u32 fbo, i32 x, i32 y);
// Size of level 0 of `texture`.
void TextureSize(u32 texture, i32& width, i32& height);

// A test with the EGL context made current, GLEW loaded and the debug callback installed.
// TearDown shuts the renderer down when a test started it, then releases the context and
// fails the test when a GL error is still pending.
class GLTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Replaces `context` by a new one whose default framebuffer is width x height, made current
  // with the debug callback (for a test that lets the renderer release the first one and starts
  // again, or needs another drawable size).
  void RenewContext(i32 width = 1280, i32 height = 720);

  std::shared_ptr<EglContext> context;  // the test's context
};

}  // namespace VantorTest
