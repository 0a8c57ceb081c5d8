// The window's OpenGL context over SDL, in place of the WGL pixel format, the
// wglCreateContextAttribsARB call with the debug flag, wglSwapIntervalEXT and SwapBuffers.
//
// The pixel format (double buffered RGB 8-8-8, depth 24, stencil 8) must be set before the window
// is created: X11 picks the window's visual then. The context is a core profile with the debug
// flag, never forward-compatible (that would forbid wide lines); 4.6 is asked first and 4.5 when
// the driver refuses it, which is what Mesa's llvmpipe gives here. No renderer feature needs 4.6.
#pragma once
#include <string>

#include <SDL_video.h>

namespace Platform {

// What the current context turned out to be, read back from OpenGL itself.
struct GLContextInfo {
  int major = 0;       // GL_MAJOR_VERSION
  int minor = 0;       // GL_MINOR_VERSION
  bool core = false;   // the core profile bit of GL_CONTEXT_PROFILE_MASK
  bool debug = false;  // the debug bit of GL_CONTEXT_FLAGS
};

// Sets the pixel format the next SDL window with SDL_WINDOW_OPENGL is created with, and the
// context attributes of the first attempt (4.6 core, debug). Needs the SDL video subsystem.
void SetGLWindowAttributes();

// Creates the context on `window` (4.6, else 4.5; core profile, debug flag) and makes it current.
// Null when neither can be made; `error` (when given) then holds SDL's reasons.
SDL_GLContext CreateGLContext(SDL_Window* window, std::string* error);

// Reads back the version, profile and flags of the current context; false when there is none.
bool QueryCurrentGLContext(GLContextInfo& out);

// Makes no context current on `window`, then deletes `context`. False when the first step failed
// (the context is deleted all the same).
bool DeleteGLContext(SDL_Window* window, SDL_GLContext context);

// Sets the swap interval of the current context (1: wait for vertical sync, 0: do not). False when
// the driver refuses, as Xvfb does: the caller reports it and goes on.
bool SetSwapInterval(int interval);

// Presents the back buffer of `window`'s context.
void SwapWindowBuffers(SDL_Window* window);

}  // namespace Platform
