#version 450 core
// Text, fragment stage: the text colour, its alpha shaped by the glyph's coverage (red channel).

in vec2 texCoord;
out vec4 fragColor;

uniform vec4 textColor;
layout(binding = 0) uniform sampler2D glyph;

void main() {
  fragColor = vec4(textColor.rgb, textColor.a * texture(glyph, texCoord).r);
}
