#version 450 core
// Text, vertex stage: glyph quads in the camera's UI view and projection.

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;

uniform mat4 projection;
uniform mat4 view;

out vec2 texCoord;

void main() {
  texCoord = aTexCoord;
  gl_Position = projection * view * vec4(aPosition, 1.0);
}
