#version 450 core
// Directional shadow pass, vertex stage: depth of the shadow casters seen from the light.
#define MAX_BONES 100

layout(location = 0) in vec3 aPosition;
layout(location = 3) in ivec4 aBoneIds;
layout(location = 4) in vec4 aBoneWeights;
layout(location = 5) in vec4 aInstanceRow0;
layout(location = 6) in vec4 aInstanceRow1;
layout(location = 7) in vec4 aInstanceRow2;
layout(location = 8) in vec4 aInstanceRow3;

uniform int groupedDraw;  // 1: the instance records carry the whole model matrix
uniform mat4 lightSpaceView;
uniform mat4 lightSpaceProj;
uniform mat4 allBones[MAX_BONES];
uniform int hasBones;
uniform mat4 model;

void main() {
  mat4 skin = mat4(1.0);
  if (hasBones == 1) {
    skin = mat4(0.0);
    for (int i = 0; i < 4; ++i) {
      int bone = aBoneIds[i];
      if (bone >= 0 && bone < MAX_BONES) skin += allBones[bone] * aBoneWeights[i];
    }
  }
  // Instance records hold the engine's row-major matrices: their rows arrive as the columns.
  mat4 instance = transpose(mat4(aInstanceRow0, aInstanceRow1, aInstanceRow2, aInstanceRow3));
  mat4 lightSpace = lightSpaceProj * lightSpaceView;
  mat4 toLight = groupedDraw == 1 ? lightSpace * instance : lightSpace * model * instance;
  gl_Position = toLight * skin * vec4(aPosition, 1.0);
}
