// The instance program, the RGBA8 render target and the primitive count of the packet tests.
#include "DrawHelpers.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace VantorTest {
namespace {

// Draws instanced geometry with a minimal shader pair into an offscreen texture, whose bytes can
// be read back or whose primitives can be counted. Constructing the program leaves it in use, and
// constructing the target leaves its framebuffer bound and cleared, so a test makes both, draws,
// then reads. All of it needs a current GL context, also in the destructors. The instance matrix
// arrives as four rows, which mat4() takes as columns; the transpose puts them right.
const char* const kVertexSource = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
layout(location = 5) in vec4 aInstanceRow0;
layout(location = 6) in vec4 aInstanceRow1;
layout(location = 7) in vec4 aInstanceRow2;
layout(location = 8) in vec4 aInstanceRow3;
layout(location = 9) in vec4 aInstanceColor;
out vec4 color;
void main() {
  mat4 instance = transpose(mat4(aInstanceRow0, aInstanceRow1, aInstanceRow2, aInstanceRow3));
  color = aInstanceColor;
  gl_Position = instance * vec4(aPosition, 1.0);
}
)";

const char* const kFragmentSource = R"(#version 450 core
in vec4 color;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = color; }
)";

// Compile status is not queried here: a shader that failed to compile makes the link fail, which
// the constructor's check reports.
GLuint Compile(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace

InstanceProgram::InstanceProgram() {
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentSource);
  program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are merely marked for deletion and go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
  // constructor.
  EXPECT_EQ(linked, GL_TRUE);
  glUseProgram(program);
}

InstanceProgram::~InstanceProgram() {
  // A program still in use would only be marked for deletion, so it is unbound first.
  glUseProgram(0);
  glDeleteProgram(program);
}

RenderTarget::RenderTarget(i32 w, i32 h) : width(w), height(h) {
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, width, height);
  glCreateFramebuffers(1, &fbo);
  glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, texture, 0);
  EXPECT_EQ(glCheckNamedFramebufferStatus(fbo, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  // Alpha is cleared to 0 too, so an untouched pixel reads back as four zero bytes.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

RenderTarget::~RenderTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
}

std::vector<u8> RenderTarget::Pixels() const {
  std::vector<u8> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Rows come bottom first, four bytes per pixel: a 4 x 2 target gives 32 bytes.
  glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()), pixels.data());
  return pixels;
}

u64 CountPrimitives(const std::function<void()>& draw) {
  GLuint query = 0;
  glGenQueries(1, &query);
  // This query counts primitives before clipping and culling, over all instances: two instances of
  // a 12-triangle mesh give 24 even when nothing is visible.
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  draw();
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint64 count = 0;
  // Asking for the result waits until the GPU has finished the counted draws.
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
  glDeleteQueries(1, &query);
  return count;
}

}  // namespace VantorTest
