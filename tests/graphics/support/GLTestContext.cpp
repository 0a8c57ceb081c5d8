// EGL surfaceless context, GL debug callback and pixel read-back for the renderer tests.
#include "GLTestContext.h"

#include <cstdio>
#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "graphics/Renderer.h"
#include "graphics/RendererState.h"

namespace VantorTest {
namespace {

struct DebugState {
  int shaderCompilerScopes = 0;               // open ScopedShaderCompilerErrors
  std::vector<std::string> compilerMessages;  // shader-compiler errors seen while one is open
};

DebugState& Debug() {
  static DebugState state;
  return state;
}

void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                               const GLchar* message, const void* user) {
  (void)id;
  (void)severity;
  (void)user;
  if (type != GL_DEBUG_TYPE_ERROR) return;
  const std::string text(message, length > 0 ? static_cast<std::size_t>(length) : std::strlen(message));
  DebugState& state = Debug();
  if (source == GL_DEBUG_SOURCE_SHADER_COMPILER && state.shaderCompilerScopes > 0) {
    state.compilerMessages.push_back(text);
    return;
  }
  ADD_FAILURE() << "GL error: " << text;
}

EGLDisplay SurfacelessDisplay() {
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
  std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

EglContext::EglContext(i32 width, i32 height)
    : Vantor::OpenGLContext(nullptr), pbufferWidth(width), pbufferHeight(height) {}

EglContext::~EglContext() { Release(); }

bool EglContext::GetDrawableSize(i32& width, i32& height) const {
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
  if (beforeRelease) beforeRelease();
  ReleaseResult result;
  result.unbound = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
  if (surface != nullptr && eglDestroySurface(display, surface) != EGL_TRUE) result.deleted = false;
  if (context != nullptr && eglDestroyContext(display, context) != EGL_TRUE) result.deleted = false;
  surface = nullptr;
  context = nullptr;
  return result;
}

void InstallDebugCallback() {
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(OnDebugMessage, nullptr);
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
}

ScopedShaderCompilerErrors::ScopedShaderCompilerErrors() {
  DebugState& state = Debug();
  if (state.shaderCompilerScopes++ == 0) state.compilerMessages.clear();
}

ScopedShaderCompilerErrors::~ScopedShaderCompilerErrors() { --Debug().shaderCompilerScopes; }

const std::vector<std::string>& ScopedShaderCompilerErrors::Messages() const { return Debug().compilerMessages; }

Rgba ReadTexel(u32 texture, i32 x, i32 y) {
  f32 data[4] = {};
  glGetTextureSubImage(texture, 0, x, y, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof(data), data);
  return {data[0], data[1], data[2], data[3]};
}

Rgba ReadPixel(u32 fbo, i32 x, i32 y) {
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glReadBuffer(fbo == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
  f32 data[4] = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, data);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return {data[0], data[1], data[2], data[3]};
}

void TextureSize(u32 texture, i32& width, i32& height) {
  GLint w = 0;
  GLint h = 0;
  glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_WIDTH, &w);
  glGetTextureLevelParameteriv(texture, 0, GL_TEXTURE_HEIGHT, &h);
  width = w;
  height = h;
}

void GLTest::SetUp() { RenewContext(); }

void GLTest::RenewContext() {
  if (context) context->Release();
  context = std::make_shared<EglContext>();
  ASSERT_TRUE(context->CreateGLContext()) << "EGL surfaceless context: " << context->GetLastError();
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  ASSERT_TRUE(glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY) << "glewInit returned " << glew;
  glGetError();
  InstallDebugCallback();
}

void GLTest::TearDown() {
  // A check the test left behind may refer to its own (gone) locals.
  if (context) context->beforeRelease = nullptr;
  if (Vantor::glContext) Vantor::RendererShutdown();
  if (context && context->HasContext()) {
    context->MakeCurrent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left pending";
    glDebugMessageCallback(nullptr, nullptr);
    context->Release();
  }
  context.reset();
}

}  // namespace VantorTest
