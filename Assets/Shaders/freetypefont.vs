#version 450 core
// Text, vertex stage: glyph quads in the camera's UI view and projection; each quad carries its
// glyph's layer in the font's glyph array and its text's colour.

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in float aLayer;
layout(location = 3) in vec4 aColor;

uniform mat4 projection;
uniform mat4 view;

out vec2 texCoord;
flat out float layer;
flat out vec4 color;

void main() {
  texCoord = aTexCoord;
  layer = aLayer;
  color = aColor;
  gl_Position = projection * view * vec4(aPosition, 1.0);
}
