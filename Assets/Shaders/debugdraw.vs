#version 450 core
// Debug lines, vertex stage: world-space segments with a colour per vertex.

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;

uniform mat4 viewMat;
uniform mat4 projMat;

out vec4 color;

void main() {
  color = aColor;
  gl_Position = projMat * viewMat * vec4(aPosition, 1.0);
}
