#version 450 core
// UI pass, vertex stage: screen-space quads in the camera's UI view and projection.

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;
layout(location = 5) in vec4 aInstanceRow0;
layout(location = 6) in vec4 aInstanceRow1;
layout(location = 7) in vec4 aInstanceRow2;
layout(location = 8) in vec4 aInstanceRow3;
layout(location = 9) in vec4 aInstanceColor;

uniform mat4 modelMat;
uniform mat4 uiViewMat;
uniform mat4 uiProjMat;
uniform int BILLBOARD;
uniform int flipX;
uniform int flipY;

out vec2 texCoord;
out vec4 instanceColor;

void main() {
  mat4 instance = transpose(mat4(aInstanceRow0, aInstanceRow1, aInstanceRow2, aInstanceRow3));
  mat4 world = modelMat * instance;
  vec4 viewPosition = uiViewMat * world * vec4(aPosition, 1.0);
  if (BILLBOARD == 1) {
    vec3 scale = vec3(length(world[0].xyz), length(world[1].xyz), length(world[2].xyz));
    viewPosition = uiViewMat * vec4(world[3].xyz, 1.0) + vec4(aPosition * scale, 0.0);
  }
  vec2 uv = aTexCoord;
  if (flipX == 1) uv.x = 1.0 - uv.x;
  if (flipY == 1) uv.y = 1.0 - uv.y;
  texCoord = uv;
  instanceColor = aInstanceColor;
  gl_Position = uiProjMat * viewPosition;
}
