// GL debug callback, pixel read-back and the GL test fixture of the renderer tests.
#include "GLTestContext.h"

#include <cstring>

#include "graphics/Renderer.h"
#include "graphics/RendererState.h"

namespace VantorTest {
namespace {

// Gives renderer tests a fresh GL context and turns its errors into test failures. RenewContext
// creates the context, loads GLEW and installs the callback; from then on an error message either
// fails the running test or, from the shader compiler while a scope is open, is recorded. The
// callback and the scopes meet in one process-wide state. TearDown shuts the renderer down before
// it checks for pending errors and releases the context.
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
  // A length of zero or less is treated as unknown, and the text is then read up to its
  // terminator.
  const std::string text(message, length > 0 ? static_cast<std::size_t>(length) : std::strlen(message));
  DebugState& state = Debug();
  if (source == GL_DEBUG_SOURCE_SHADER_COMPILER && state.shaderCompilerScopes > 0) {
    state.compilerMessages.push_back(text);
    return;
  }
  ADD_FAILURE() << "GL error: " << text;
}

}  // namespace

void InstallDebugCallback() {
  glEnable(GL_DEBUG_OUTPUT);
  // Without synchronous output the driver may call back later or from another thread, while the
  // state above has no lock.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(OnDebugMessage, nullptr);
  // Turns on messages of all severities, some of which are off by default; the callback does the
  // filtering.
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
}

ScopedShaderCompilerErrors::ScopedShaderCompilerErrors() {
  DebugState& state = Debug();
  // Only the outermost scope clears the list, so a nested scope also sees messages recorded before
  // it opened.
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
  // The default framebuffer has no colour attachments, so its back buffer is named instead. The
  // read buffer belongs to the framebuffer and stays as set here.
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

void GLTest::RenewContext(i32 width, i32 height) {
  // Released explicitly because another holder of the shared pointer could keep the old context
  // alive.
  if (context) context->Release();
  context = std::make_shared<EglContext>(width, height);
  ASSERT_TRUE(context->CreateGLContext()) << "EGL surfaceless context: " << context->GetLastError();
  // Makes GLEW load entry points without relying on the extension string, which core contexts do
  // not offer.
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  ASSERT_TRUE(glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY) << "glewInit returned " << glew;
  // Drops an error glewInit may leave on a core context, which TearDown would otherwise report as
  // the test's own.
  glGetError();
  InstallDebugCallback();
}

void GLTest::TearDown() {
  // A check the test left behind may refer to its own (gone) locals.
  if (context) context->beforeRelease = nullptr;
  // Shutdown needs a live context, so it comes first. It may release that context itself, hence
  // the HasContext check below.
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
