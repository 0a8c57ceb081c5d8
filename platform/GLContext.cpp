// SDL_GL attributes and context creation with the 4.6 -> 4.5 fallback; the read-back uses
// glGetIntegerv fetched through SDL so this library does not link OpenGL itself.
#include "platform/GLContext.h"

#include <SDL_error.h>

namespace Platform {
namespace {

// Sets up, creates, inspects and destroys an OpenGL context through the attribute state that SDL
// shares between calls. SetGLWindowAttributes fills that state before the window exists,
// CreateGLContext then rewrites only the context part for each version it tries, and
// QueryCurrentGLContext reads back what the driver really gave. The remaining functions release
// the context, set the swap interval and present.
constexpr unsigned kGlMajorVersion = 0x821B;
constexpr unsigned kGlMinorVersion = 0x821C;
constexpr unsigned kGlContextFlags = 0x821E;
constexpr unsigned kGlContextProfileMask = 0x9126;
constexpr int kGlContextFlagDebugBit = 0x2;
constexpr int kGlContextCoreProfileBit = 0x1;

using GetIntegerv = void (*)(unsigned, int*);

void SetContextAttributes(int minor) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
}

}  // namespace

void SetGLWindowAttributes() {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SetContextAttributes(6);
}

// On success `error` is written too: it is empty when 4.6 worked, and holds the 4.6 refusal, as
// "4.6: " and SDL's text, when 4.5 was the one created.
SDL_GLContext CreateGLContext(SDL_Window* window, std::string* error) {
  if (window == nullptr) {
    if (error != nullptr) *error = "no window";
    return nullptr;
  }
  std::string reasons;
  for (int minor : {6, 5}) {
    // SDL keeps attributes between calls, so they are set again for each attempt; without this the
    // second try would still ask for 4.6.
    SetContextAttributes(minor);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context != nullptr) {
      if (error != nullptr) *error = reasons;
      return context;
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += "4." + std::to_string(minor) + ": " + SDL_GetError();
  }
  if (error != nullptr) *error = reasons;
  return nullptr;
}

bool QueryCurrentGLContext(GLContextInfo& out) {
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  auto get = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
  if (get == nullptr) return false;
  GLContextInfo info;
  int flags = 0;
  int profile = 0;
  get(kGlMajorVersion, &info.major);
  get(kGlMinorVersion, &info.minor);
  get(kGlContextFlags, &flags);
  get(kGlContextProfileMask, &profile);
  info.debug = (flags & kGlContextFlagDebugBit) != 0;
  info.core = (profile & kGlContextCoreProfileBit) != 0;
  // Written only at this point, so a false return leaves the caller's struct untouched.
  out = info;
  return true;
}

bool DeleteGLContext(SDL_Window* window, SDL_GLContext context) {
  if (context == nullptr) return true;
  bool released = true;
  // A context that is not current on this thread needs no release, and the result then stays true.
  if (SDL_GL_GetCurrentContext() == context) released = SDL_GL_MakeCurrent(window, nullptr) == 0;
  SDL_GL_DeleteContext(context);
  return released;
}

bool SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void SwapWindowBuffers(SDL_Window* window) {
  if (window != nullptr) SDL_GL_SwapWindow(window);
}

}  // namespace Platform
