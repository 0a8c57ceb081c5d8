#version 450 core
// View framebuffer program, vertex stage: the full-screen quad.

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;

out vec2 texCoord;

void main() {
  texCoord = aTexCoord;
  gl_Position = vec4(aPosition, 1.0);
}
