// The text records drawn one glyph quad at a time, each with its glyph's own texture.
#include "TextReference.h"

#include <GL/glew.h>

#include "graphics/RendererState.h"
#include "graphics/TextRenderer.h"

namespace VantorTest {
namespace {

// Draws the text records the slow, plain way, to give a picture that other text drawing can be
// compared with. The constructor builds one program and a buffer for a single quad; Draw then
// walks the records and refills that buffer for each glyph. Framebuffer, viewport, blending and
// depth test are the caller's to set, and a GL context must be current from construction to
// destruction.
const char* const kVertex = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;
uniform mat4 projection;
uniform mat4 view;
out vec2 texCoord;
void main() {
  texCoord = aTexCoord;
  gl_Position = projection * view * vec4(aPosition, 1.0);
})";

const char* const kFragment = R"(#version 450 core
in vec2 texCoord;
out vec4 fragColor;
uniform vec4 textColor;
layout(binding = 0) uniform sampler2D glyph;
void main() {
  fragColor = vec4(textColor.rgb, textColor.a * texture(glyph, texCoord).r);
})";

u32 Compile(GLenum kind, const char* source) {
  const u32 shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace

PerGlyphTextDrawer::PerGlyphTextDrawer() {
  program = glCreateProgram();
  const u32 vs = Compile(GL_VERTEX_SHADER, kVertex);
  const u32 fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // GL keeps an attached shader until its program is deleted, so the handles can be dropped right
  // after linking.
  glDeleteShader(vs);
  glDeleteShader(fs);
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // Six vertices of five 4-byte floats: 6 x 20 = 120 bytes, the size of the quad array in Draw.
  glBufferData(GL_ARRAY_BUFFER, 120, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

PerGlyphTextDrawer::~PerGlyphTextDrawer() {
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
}

void PerGlyphTextDrawer::Draw(const Core::Math::Mat4x4& projection, const Core::Math::Mat4x4& view) {
  glUseProgram(program);
  glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, projection.m);
  glUniformMatrix4fv(glGetUniformLocation(program, "view"), 1, GL_FALSE, view.m);
  const GLint color = glGetUniformLocation(program, "textColor");
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao);
  // The vertex array does not restore this binding, and glBufferSubData below writes to whatever
  // buffer is bound here.
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  for (const auto& [id, record] : Vantor::textInstances) {
    (void)id;
    const auto font = Vantor::textRenderer.fonts.find(record.fontName);
    if (record.active == 0 || font == Vantor::textRenderer.fonts.end()) continue;
    glUniform4f(color, record.color.r, record.color.g, record.color.b, record.color.a);
    const f32 sx = record.scale.x * 0.01f;
    const f32 sy = record.scale.y * 0.01f;
    f32 penX = record.position.x;
    f32 penY = record.position.y;
    const f32 z = record.position.z;
    for (const char ch : record.text) {
      // The signed cast turns bytes above 127 into negative keys: 0xC3 becomes -61, which a table
      // of characters 0 to 127 does not hold.
      const auto found = font->second.find(static_cast<i8>(ch));
      // Handled before the missing-glyph test, so a line feed without a glyph still moves down by
      // the line spacing. With advance 1856, sy 0.01 and spacing 0.3 the pen drops 1856 / 64 x
      // 0.01 + 0.3 = 0.59; the spacing itself is not scaled.
      if (ch == '\n') {
        penY -= static_cast<f32>((found != font->second.end() ? found->second.advance : 0) / 64) * sy +
                record.lineSpacing;
        penX = record.position.x;
        continue;
      }
      if (found == font->second.end()) continue;
      const Vantor::Glyph& g = found->second;
      const f32 x = penX + g.bearingX * sx;
      // The pen is on the baseline: a glyph 10 high with bearingY 7 starts 3 pixels below it.
      const f32 y = penY - (g.height - g.bearingY) * sy;
      const f32 w = g.width * sx;
      const f32 h = g.height * sy;
      // Two triangles, with v = 0 on the top edge so that the texture's first row is drawn
      // uppermost.
      const f32 quad[6][5] = {{x, y + h, z, 0, 0}, {x, y, z, 0, 1},     {x + w, y, z, 1, 1},
                              {x, y + h, z, 0, 0}, {x + w, y, z, 1, 1}, {x + w, y + h, z, 1, 0}};
      glBindTexture(GL_TEXTURE_2D, g.texture);
      glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad);
      glDrawArrays(GL_TRIANGLES, 0, 6);
      penX += static_cast<f32>(g.advance / 64) * sx;
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  // The program was changed here without going through the shader library, so its record is set to
  // match GL.
  Vantor::shaderLibrary.currentProgram = 0;
}

}  // namespace VantorTest
