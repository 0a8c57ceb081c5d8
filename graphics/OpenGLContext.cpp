// The renderer's OpenGL context on an SDL2 window, made through the platform layer's SDL calls.
#include "graphics/OpenGLContext.h"

#include <cstdio>

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "platform/GLContext.h"

namespace Vantor {
namespace {

// Creates, makes current and releases an OpenGL context, keeping a process-wide pointer to the
// object made current last. The public calls hold the state and the error text, while the virtual
// hooks do the platform work. Creation runs the create hook, then the current hook, and only then
// reads the version. The pointer is a plain global, not one per thread, although a context is
// current per thread.
OpenGLContext* g_current = nullptr;  // made current last through OpenGLContext

}  // namespace

OpenGLContext::OpenGLContext(SDL_Window* window_) : window(window_) {}

OpenGLContext::~OpenGLContext() { Release(); }

OpenGLContext* OpenGLContext::Current() { return g_current; }

bool OpenGLContext::CreateGLContext() {
  if (created) return MakeCurrent();
  lastError.clear();
  if (!CreatePlatformContext()) return false;
  // Set before MakeCurrent, which refuses to run without it; Release also needs it to delete the
  // context if that call fails.
  created = true;
  if (!MakeCurrent()) {
    // Release runs a virtual hook that can write lastError, so the first reason is copied and put
    // back.
    const std::string reason = lastError;
    Release();
    lastError = reason;
    return false;
  }
  // The queries need a current context; a query that fails leaves the zero in place.
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  majorVersion = major;
  minorVersion = minor;
  lastError.clear();
  return true;
}

bool OpenGLContext::MakeCurrent() {
  if (!created) {
    lastError = "no OpenGL context";
    return false;
  }
  if (!MakePlatformCurrent()) return false;
  g_current = this;
  lastError.clear();
  return true;
}

void OpenGLContext::Release() {
  if (!created) return;
  const ReleaseResult result = ReleasePlatformContext();
  if (!result.unbound) std::printf("Release Of DC And RC Failed.\n");
  if (!result.deleted) std::printf("Release Rendering Context Failed.\n");
  std::fflush(stdout);
  created = false;
  majorVersion = 0;
  minorVersion = 0;
  if (g_current == this) g_current = nullptr;
}

bool OpenGLContext::GetDrawableSize(i32& width, i32& height) const {
  if (window == nullptr) return false;
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  width = w;
  height = h;
  return true;
}

bool OpenGLContext::CreatePlatformContext() {
  SDL_GLContext context = Platform::CreateGLContext(window, &lastError);
  if (context == nullptr) return false;
  sdlContext = context;
  return true;
}

bool OpenGLContext::MakePlatformCurrent() {
  if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(sdlContext)) != 0) {
    lastError = SDL_GetError();
    return false;
  }
  return true;
}

OpenGLContext::ReleaseResult OpenGLContext::ReleasePlatformContext() {
  ReleaseResult result;
  // SDL_GL_DeleteContext reports nothing: only the unbinding can be seen to fail.
  result.unbound = Platform::DeleteGLContext(window, static_cast<SDL_GLContext>(sdlContext));
  sdlContext = nullptr;
  return result;
}

}  // namespace Vantor
