// The GL test fixture every renderer test uses: an OpenGL 4.5 core context with the debug flag
// on EGL surfaceless (no X server, no window), a debug callback that fails the running test on
// any GL error, and pixel read-back helpers.
//
// The context is a Vantor::OpenGLContext, so it can be handed to Vantor::RendererInit and goes
// through the renderer's own creation and release paths. Its default framebuffer is a pbuffer
// of a chosen size (the "drawable"). GLEW is initialised when the context is made; Debian's GLEW
// is built for GLX and reports "no GLX display" here while every entry point works.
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
#include "graphics/OpenGLContext.h"

namespace VantorTest {

// An OpenGL core context (4.6 asked, 4.5 accepted) on EGL surfaceless with a pbuffer of
// `width` x `height` as its default framebuffer.
class EglContext : public Vantor::OpenGLContext {
public:
  explicit EglContext(i32 width = 1280, i32 height = 720);
  ~EglContext() override;

  // The pbuffer's size.
  bool GetDrawableSize(i32& width, i32& height) const override;

  // Run by Release while the context is still current, just before it goes: tests check there
  // what is (or is not) deleted by then.
  std::function<void()> beforeRelease;
  // When set, creating the platform context fails (a driver that offers no context).
  bool failCreation = false;

protected:
  bool CreatePlatformContext() override;
  bool MakePlatformCurrent() override;
  ReleaseResult ReleasePlatformContext() override;

private:
  // One attempt at a core debug context of version major.minor with its pbuffer.
  bool CreateVersion(i32 major, i32 minor);

  i32 pbufferWidth = 0;      // size of the default framebuffer
  i32 pbufferHeight = 0;
  void* display = nullptr;   // EGLDisplay of the surfaceless platform
  void* config = nullptr;    // EGLConfig with a pbuffer, RGBA8, depth 24, stencil 8
  void* surface = nullptr;   // EGLSurface: the pbuffer
  void* context = nullptr;   // EGLContext
};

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
  // Replaces `context` by a new one, made current with the debug callback (for a test that lets
  // the renderer release the first one and starts again).
  void RenewContext();

  std::shared_ptr<EglContext> context;  // the test's context
};

}  // namespace VantorTest
