#version 450 core
// UI pass, fragment stage: flat colour, or the diffuse map (on unit 1) tinted by it.

in vec2 texCoord;
in vec4 instanceColor;
out vec4 fragColor;

uniform int modeColor;  // 0 material colour, 1 white, 2 textured
uniform vec4 materialColor;
layout(binding = 1) uniform sampler2D tex_diffuse;

void main() {
  vec4 color = materialColor * instanceColor;
  if (modeColor == 1) color = vec4(1.0, 1.0, 1.0, color.a);
  if (modeColor == 2) color *= texture(tex_diffuse, texCoord);
  fragColor = color;
}
