// The EGL surfaceless context with its pbuffer.
#include "EglContext.h"

#include <cstdio>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace VantorTest {
namespace {

// Opens Mesa's surfaceless EGL display and builds on it a desktop OpenGL core debug context with a
// pbuffer to draw into. Creation tries two versions through CreateVersion, binding makes the
// result current, and release unbinds and destroys it. The handles are stored once an attempt has
// fully succeeded, so a failed one leaves nothing to release. Failed creation or binding leaves
// its reason in lastError, while release reports through its result.
EGLDisplay SurfacelessDisplay() {
  // The static runs this once per process and keeps the outcome, a failure included. Contexts
  // share the display, so releasing one must not terminate it.
  static EGLDisplay display = [] {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(d, &major, &minor) != EGL_TRUE) return EGL_NO_DISPLAY;
    return d;
  }();
  return display;
}

std::string EglErrorText(const char* what) {
  char code[16] = {};
  // eglGetError also resets the error, so this must run right after the failed call, before any
  // other EGL call. A bad allocation reads as "0x3003".
  std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

EglContext::EglContext(i32 width, i32 height)
    : Vantor::OpenGLContext(nullptr), pbufferWidth(width), pbufferHeight(height) {}

// Released here and not left to the base destructor, where virtual calls would no longer reach
// this class's ReleasePlatformContext.
EglContext::~EglContext() { Release(); }

bool EglContext::GetDrawableSize(i32& width, i32& height) const {
  // Without a surface the outputs stay untouched; FrameTest::Start counts on its zeros surviving.
  if (surface == nullptr) return false;
  width = pbufferWidth;
  height = pbufferHeight;
  return true;
}

bool EglContext::CreatePlatformContext() {
  if (failCreation) {
    lastError = "context creation refused by the test";
    return false;
  }
  // 4.6 first, as the renderer asks; Mesa's llvmpipe gives 4.5.
  if (CreateVersion(4, 6)) return true;
  // Kept because the second attempt overwrites lastError. When 4.5 succeeds, the 4.6 message
  // remains, so a filled lastError does not by itself mean failure.
  const std::string first = lastError;
  if (CreateVersion(4, 5)) return true;
  lastError = "4.6: " + first + "; 4.5: " + lastError;
  return false;
}

bool EglContext::CreateVersion(i32 major, i32 minor) {
  EGLDisplay d = SurfacelessDisplay();
  if (d == EGL_NO_DISPLAY) {
    lastError = "no EGL surfaceless display";
    return false;
  }
  // EGL starts out bound to OpenGL ES, and eglCreateContext follows the API bound on the calling
  // thread.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    lastError = EglErrorText("eglBindAPI");
    return false;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                     EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                     EGL_DEPTH_SIZE,   24,              EGL_STENCIL_SIZE,    8,
                                     EGL_NONE};
  EGLConfig chosen = nullptr;
  EGLint count = 0;
  // eglChooseConfig succeeds even when no config matches, so the count is checked as well. The
  // sizes asked for are minimums.
  if (eglChooseConfig(d, configAttributes, &chosen, 1, &count) != EGL_TRUE || count < 1) {
    lastError = EglErrorText("eglChooseConfig");
    return false;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      major,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      minor,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_CONTEXT_OPENGL_DEBUG,
                                      EGL_TRUE,
                                      EGL_NONE};
  EGLContext made = eglCreateContext(d, chosen, EGL_NO_CONTEXT, contextAttributes);
  if (made == EGL_NO_CONTEXT) {
    lastError = EglErrorText("eglCreateContext");
    return false;
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, pbufferWidth, EGL_HEIGHT, pbufferHeight, EGL_NONE};
  EGLSurface pbuffer = eglCreatePbufferSurface(d, chosen, surfaceAttributes);
  if (pbuffer == EGL_NO_SURFACE) {
    lastError = EglErrorText("eglCreatePbufferSurface");
    // The new context is not in a member yet, so nothing else would destroy it. The error text is
    // taken first, since this call replaces the EGL error.
    eglDestroyContext(d, made);
    return false;
  }
  display = d;
  config = chosen;
  context = made;
  surface = pbuffer;
  return true;
}

bool EglContext::MakePlatformCurrent() {
  if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
    lastError = EglErrorText("eglMakeCurrent");
    return false;
  }
  return true;
}

Vantor::OpenGLContext::ReleaseResult EglContext::ReleasePlatformContext() {
  // Runs before the unbinding so that the hook can still make GL calls.
  if (beforeRelease) beforeRelease();
  ReleaseResult result;
  // Unbound before destruction, because EGL defers destroying a context or surface that is
  // current.
  result.unbound = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
  if (surface != nullptr && eglDestroySurface(display, surface) != EGL_TRUE) result.deleted = false;
  if (context != nullptr && eglDestroyContext(display, context) != EGL_TRUE) result.deleted = false;
  // Cleared handles make a second release destroy nothing and make GetDrawableSize report false.
  surface = nullptr;
  context = nullptr;
  return result;
}

}  // namespace VantorTest
