#version 450 core
// Text, fragment stage: the text colour, its alpha shaped by the glyph's coverage (red channel).
//
// Each glyph sits at the origin of its own layer of the font's glyph array, whose side
// (glyphArraySide, a power of two) fits the largest glyph; glyphSizes holds each layer's glyph
// size in texels. The texture coordinates run 0 to 1 over the glyph. They are held inside the
// glyph's last half texel, so linear filtering never reaches the empty texels beyond it: the
// glyph is sampled exactly as a texture of its own size clamped to its edges.

in vec2 texCoord;
flat in float layer;
flat in vec4 color;
out vec4 fragColor;

uniform vec2 glyphSizes[128];
uniform float glyphArraySide;
layout(binding = 0) uniform sampler2DArray glyphs;

void main() {
  vec2 size = glyphSizes[int(layer)];
  vec2 texel = min(texCoord * size, size - vec2(0.5));
  fragColor = vec4(color.rgb, color.a * texture(glyphs, vec3(texel / glyphArraySide, layer)).r);
}
