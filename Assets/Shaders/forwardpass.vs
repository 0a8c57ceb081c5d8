#version 450 core
// Forward pass, vertex stage: the transparent instances, drawn over a shaded view. UI instances
// use the camera's UI view and projection instead of its own.
//
// The values that differ from instance to instance (model matrix, colour, material factors and
// flags) come from the uniforms for an instance drawn on its own, and from each instance record
// in a grouped draw ("groupedDraw" = 1), so the fragment stage's uniforms stay put across a group.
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
layout(location = 10) in vec4 aInstanceMaterial;  // grouped: metallic, roughness, ao, emissive intensity
layout(location = 11) in ivec4 aInstanceFlags;    // grouped: x = the flag bits below

const int kIgnoreLight = 1;
const int kReverseNormals = 2;
const int kFlipX = 4;
const int kFlipY = 8;
const int kBillboard = 16;
const int kUI = 32;

uniform int groupedDraw;  // 1: the instance records carry model matrix, colour, material, flags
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
uniform vec4 materialColor;
uniform float metallic;
uniform float roughness;
uniform float ao;
uniform int ignoreLight;

out VertexData {
  vec3 worldPosition;
  vec3 normal;
  vec2 texCoord;
  flat vec4 color;     // material colour x instance colour
  flat vec3 material;  // metallic, roughness, ao
  flat int ignoreLight;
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
  bool grouped = groupedDraw == 1;
  int flags = grouped ? aInstanceFlags.x
                      : (ignoreLight == 1 ? kIgnoreLight : 0) | (reverseNormals == 1 ? kReverseNormals : 0) |
                            (flipX == 1 ? kFlipX : 0) | (flipY == 1 ? kFlipY : 0) |
                            (BILLBOARD == 1 ? kBillboard : 0) | (UI == 1 ? kUI : 0);

  // Instance records hold the engine's row-major matrices: their rows arrive as the columns.
  mat4 instance = transpose(mat4(aInstanceRow0, aInstanceRow1, aInstanceRow2, aInstanceRow3));
  mat4 world = grouped ? instance : modelMat * instance;
  mat4 skin = SkinMatrix();
  vec4 local = skin * vec4(aPosition, 1.0);
  vec4 worldPosition = world * local;
  vec3 normal = normalize(transpose(inverse(mat3(world))) * (mat3(skin) * aNormal));
  if ((flags & kReverseNormals) != 0) normal = -normal;

  bool ui = (flags & kUI) != 0;
  mat4 view = ui ? uiViewMat : viewMat;
  mat4 projection = ui ? uiProjMat : projMat;
  vec4 viewPosition = view * worldPosition;
  if ((flags & kBillboard) != 0) {
    vec3 scale = vec3(length(world[0].xyz), length(world[1].xyz), length(world[2].xyz));
    viewPosition = view * vec4(world[3].xyz, 1.0) + vec4(local.xyz * scale, 0.0);
    worldPosition = inverse(view) * viewPosition;
  }

  vec2 texCoord = aTexCoord;
  if ((flags & kFlipX) != 0) texCoord.x = 1.0 - texCoord.x;
  if ((flags & kFlipY) != 0) texCoord.y = 1.0 - texCoord.y;

  vertexOut.worldPosition = worldPosition.xyz;
  vertexOut.normal = normal;
  vertexOut.texCoord = texCoord;
  vertexOut.color = grouped ? aInstanceColor : materialColor * aInstanceColor;
  vertexOut.material = grouped ? aInstanceMaterial.xyz : vec3(metallic, roughness, ao);
  vertexOut.ignoreLight = (flags & kIgnoreLight) != 0 ? 1 : 0;
  gl_Position = projection * viewPosition;
}
