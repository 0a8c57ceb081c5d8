// The text records drawn one glyph quad at a time: for each character, its glyph's own texture
// bound, its six vertices written into a 120-byte buffer and drawn, with the colour as a
// uniform. It is the picture the batched text renderer must reproduce pixel for pixel (the text
// tests compare the two) and the baseline of the text benchmark.
//
// It draws Vantor::textInstances in table order with the glyph tables of Vantor::textRenderer,
// with the layout rules of the text renderer, into whatever framebuffer is bound. Nothing here
// depends on the test framework.
#pragma once
#include "core/Math.h"
#include "core/Types.h"

namespace VantorTest {

class PerGlyphTextDrawer {
public:
  // Builds the program and the one-quad buffer on the current context.
  PerGlyphTextDrawer();
  ~PerGlyphTextDrawer();
  PerGlyphTextDrawer(const PerGlyphTextDrawer&) = delete;
  PerGlyphTextDrawer& operator=(const PerGlyphTextDrawer&) = delete;

  // Draws every active record whose font is held, under the given column-major matrices. Leaves
  // no program, vertex array or texture bound (and the shader library's current program unset).
  void Draw(const Core::Math::Mat4x4& projection, const Core::Math::Mat4x4& view);

  u32 program = 0;  // the program: glyph texture on unit 0, "textColor", "projection", "view"
  u32 vao = 0;      // position (3 floats) and texture coordinates (2 floats)
  u32 vbo = 0;      // six vertices of five floats
};

}  // namespace VantorTest
