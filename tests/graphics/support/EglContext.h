// An OpenGL core context on EGL surfaceless (no X server, no window) with a pbuffer as its
// default framebuffer: the renderer tests' context (GLTestContext.h) and the frame benchmark's.
//
// The context is a Vantor::OpenGLContext, so it can be handed to Vantor::RendererInit and goes
// through the renderer's own creation and release paths. Its default framebuffer is a pbuffer
// of a chosen size (the "drawable"). Nothing here depends on the test framework.
#pragma once
#include <functional>
#include <string>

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

}  // namespace VantorTest
