// The renderer's OpenGL context on an SDL2 window: 4.6 core with the debug flag, 4.5 accepted.
#include "graphics/OpenGLContext.h"

#include <cstdio>

#include <GL/glew.h>
#include <SDL2/SDL.h>

namespace Vantor {
namespace {

OpenGLContext* g_current = nullptr;  // made current last through OpenGLContext

}  // namespace

OpenGLContext::OpenGLContext(SDL_Window* window_) : window(window_) {}

OpenGLContext::~OpenGLContext() { Release(); }

OpenGLContext* OpenGLContext::Current() { return g_current; }

void OpenGLContext::SetWindowAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kRequestedMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kRequestedMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  // Debug flag only: a forward-compatible context would refuse line widths above 1.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool OpenGLContext::CreateGLContext() {
  if (created) return MakeCurrent();
  lastError.clear();
  if (!CreatePlatformContext(kRequestedMajor, kRequestedMinor)) {
    const std::string first = lastError;
    if (!CreatePlatformContext(kRequestedMajor, kFallbackMinor)) {
      lastError = "OpenGL " + std::to_string(kRequestedMajor) + "." + std::to_string(kRequestedMinor) + ": " +
                  first + "; OpenGL " + std::to_string(kRequestedMajor) + "." +
                  std::to_string(kFallbackMinor) + ": " + lastError;
      return false;
    }
  }
  created = true;
  if (!MakeCurrent()) {
    const std::string reason = lastError;
    Release();
    lastError = reason;
    return false;
  }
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
  if (!ClearPlatformCurrent()) std::printf("Release Of DC And RC Failed.\n");
  if (!DestroyPlatformContext()) std::printf("Release Rendering Context Failed.\n");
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

bool OpenGLContext::CreatePlatformContext(i32 major, i32 minor) {
  if (window == nullptr) {
    lastError = "no window";
    return false;
  }
  SetWindowAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    lastError = SDL_GetError();
    return false;
  }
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

bool OpenGLContext::ClearPlatformCurrent() { return SDL_GL_MakeCurrent(window, nullptr) == 0; }

bool OpenGLContext::DestroyPlatformContext() {
  // SDL_GL_DeleteContext reports nothing: deleting cannot be seen to fail here.
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(sdlContext));
  sdlContext = nullptr;
  return true;
}

}  // namespace Vantor
