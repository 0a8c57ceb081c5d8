#version 450 core
// Forward pass, vertex stage: the transparent instances, drawn over a shaded view. UI instances
// use the camera's UI view and projection instead of its own.
#define MAX_BONES 100

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in ivec4 aBoneIds;
layout(location = 4) in vec4 aBoneWeights;
layout(location = 5) in vec4 aInstanceRow0;
layout(location = 6) in vec4 aInstanceRow1;
layout(location = 7) in vec4 aInstanceRow2;
layout(location = 8) in vec4 aInstanceRow3;
layout(location = 9) in vec4 aInstanceColor;

uniform mat4 allBones[MAX_BONES];
uniform int hasBones;
uniform mat4 modelMat;
uniform mat4 viewMat;
uniform mat4 projMat;
uniform mat4 uiViewMat;
uniform mat4 uiProjMat;
uniform int UI;
uniform int BILLBOARD;
uniform int flipX;
uniform int flipY;
uniform int reverseNormals;

out VertexData {
  vec3 worldPosition;
  vec3 normal;
  vec2 texCoord;
  vec4 instanceColor;
} vertexOut;

mat4 SkinMatrix() {
  if (hasBones != 1) return mat4(1.0);
  mat4 skin = mat4(0.0);
  for (int i = 0; i < 4; ++i) {
    int bone = aBoneIds[i];
    if (bone >= 0 && bone < MAX_BONES) skin += allBones[bone] * aBoneWeights[i];
  }
  return skin;
}

void main() {
  // Instance records hold the engine's row-major matrices: their rows arrive as the columns.
  mat4 instance = transpose(mat4(aInstanceRow0, aInstanceRow1, aInstanceRow2, aInstanceRow3));
  mat4 world = modelMat * instance;
  mat4 skin = SkinMatrix();
  vec4 local = skin * vec4(aPosition, 1.0);
  vec4 worldPosition = world * local;
  vec3 normal = normalize(transpose(inverse(mat3(world))) * (mat3(skin) * aNormal));
  if (reverseNormals == 1) normal = -normal;

  mat4 view = UI == 1 ? uiViewMat : viewMat;
  mat4 projection = UI == 1 ? uiProjMat : projMat;
  vec4 viewPosition = view * worldPosition;
  if (BILLBOARD == 1) {
    vec3 scale = vec3(length(world[0].xyz), length(world[1].xyz), length(world[2].xyz));
    viewPosition = view * vec4(world[3].xyz, 1.0) + vec4(local.xyz * scale, 0.0);
    worldPosition = inverse(view) * viewPosition;
  }

  vec2 texCoord = aTexCoord;
  if (flipX == 1) texCoord.x = 1.0 - texCoord.x;
  if (flipY == 1) texCoord.y = 1.0 - texCoord.y;

  vertexOut.worldPosition = worldPosition.xyz;
  vertexOut.normal = normal;
  vertexOut.texCoord = texCoord;
  vertexOut.instanceColor = aInstanceColor;
  gl_Position = projection * viewPosition;
}
