// Vantor::OpenGLContext: the OpenGL core-profile context the renderer draws with, made on the
// program window (an SDL2 window) and released by the renderer's shutdown.
//
// The context asked for is 4.6 core with the debug flag, depth 24 and stencil 8, double
// buffered and not forward-compatible (wide debug lines need a context that is not); when the
// driver refuses 4.6 (Mesa's llvmpipe offers 4.5 at most) a 4.5 context is taken instead. No
// renderer feature needs more than 4.5. The SDL work is the platform layer's (platform/GLContext.h);
// the window sets the pixel format (Platform::SetGLWindowAttributes) before it is created.
//
// The platform work sits behind three protected hooks, so a context made elsewhere (the tests'
// EGL surfaceless context) goes through the same creation, current-context and release paths.
// OpenGLContext::Current() names the context made current last through this class; GL objects
// are deleted only while it is set, so nothing runs GL calls without a context.
#pragma once
#include <string>

#include "core/Types.h"

struct SDL_Window;

namespace Vantor {

class OpenGLContext {
public:
  // A context object for `window` (not owned); nothing is created until CreateGLContext.
  explicit OpenGLContext(SDL_Window* window);
  // Releases the context when it still exists. A derived context releases itself in its own
  // destructor (the hooks are gone by the time this one runs).
  virtual ~OpenGLContext();

  OpenGLContext(const OpenGLContext&) = delete;
  OpenGLContext& operator=(const OpenGLContext&) = delete;

  // Creates the context on the window and makes it current; false on any failure (no window,
  // no context of 4.6 or 4.5), with the reason in GetLastError(). When the context already
  // exists it is only made current again.
  bool CreateGLContext();
  // Makes the existing context current on this thread; false without a context or on failure.
  bool MakeCurrent();
  // Unbinds and deletes the context. When unbinding fails prints "Release Of DC And RC Failed."
  // and when deleting fails "Release Rendering Context Failed." on standard output; the context
  // is forgotten either way. Nothing happens without a context.
  void Release();

  // Whether a context exists (created and not released).
  bool HasContext() const { return created; }
  // Size in pixels of what the context draws into by default: the window's drawable (client)
  // area, which excludes the borders. False when there is none.
  virtual bool GetDrawableSize(i32& width, i32& height) const;
  // Why the last CreateGLContext or MakeCurrent failed; empty after a success.
  const std::string& GetLastError() const { return lastError; }
  // Version of the context that was created (0.0 before).
  i32 GetMajorVersion() const { return majorVersion; }
  i32 GetMinorVersion() const { return minorVersion; }

  // The context made current last through this class, null once it is released.
  static OpenGLContext* Current();

protected:
  // What releasing the platform context achieved.
  struct ReleaseResult {
    bool unbound = true;  // no context is current any more
    bool deleted = true;  // the context was deleted
  };

  // Creates the platform context (4.6, else 4.5; core, debug); on failure returns false and sets
  // lastError.
  virtual bool CreatePlatformContext();
  // Makes the platform context current; false (and lastError) on failure.
  virtual bool MakePlatformCurrent();
  // Leaves no context current and deletes the platform context.
  virtual ReleaseResult ReleasePlatformContext();

  std::string lastError;  // reason of the last failure, empty after a success

private:
  SDL_Window* window = nullptr;  // the window drawn into (not owned)
  void* sdlContext = nullptr;    // SDL_GLContext of the window, null until created
  bool created = false;          // a platform context exists
  i32 majorVersion = 0;          // version of the created context
  i32 minorVersion = 0;
};

}  // namespace Vantor
