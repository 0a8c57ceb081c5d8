#version 450 core
// Geometry pass, fragment stage: writes position, normal, albedo, PBR factors and flags into the
// five G-buffer attachments. Every alpha is 1 (blending is on while the G-buffer is drawn), and
// gData.z = 1 marks "geometry here", which a clear to 0 never produces. The instance's colour,
// material and unlit flag arrive from the vertex stage; the uniforms here are the group's maps.

#include "pbr.glsl"

in VertexData {
  vec3 worldPosition;
  vec3 normal;
  vec2 texCoord;
  flat vec4 color;     // material colour x instance colour
  flat vec4 material;  // metallic, roughness, ao, emissive intensity
  flat int ignoreLight;
} vertexIn;

layout(location = 0) out vec4 gPosition;
layout(location = 1) out vec4 gNormal;
layout(location = 2) out vec4 gDiffuse;
layout(location = 3) out vec4 gPBR;
layout(location = 4) out vec4 gData;

uniform int modeColor;  // 0 material colour, 1 normals, 2 textured
layout(binding = 0) uniform sampler2D tex_diffuse;
layout(binding = 1) uniform sampler2D tex_normal;
layout(binding = 2) uniform sampler2D tex_metallic;
layout(binding = 3) uniform sampler2D tex_roughness;
layout(binding = 4) uniform sampler2D tex_ao;
uniform int normalMappingOn;
uniform int metallicOn;
uniform int roughnessOn;
uniform int aoOn;

void main() {
  vec3 normal = normalize(vertexIn.normal);
  vec4 albedo = vertexIn.color;
  float m = vertexIn.material.x;
  float r = vertexIn.material.y;
  float occlusion = vertexIn.material.z;

  if (modeColor == 1) {
    albedo = vec4(normal * 0.5 + 0.5, 1.0);
  } else if (modeColor == 2) {
    albedo *= texture(tex_diffuse, vertexIn.texCoord);
    if (normalMappingOn == 1) {
      normal = MapNormal(normal, texture(tex_normal, vertexIn.texCoord).rgb, vertexIn.worldPosition, vertexIn.texCoord);
    }
    if (metallicOn == 1) m *= texture(tex_metallic, vertexIn.texCoord).r;
    if (roughnessOn == 1) r *= texture(tex_roughness, vertexIn.texCoord).r;
    if (aoOn == 1) occlusion *= texture(tex_ao, vertexIn.texCoord).r;
  }

  gPosition = vec4(vertexIn.worldPosition, 1.0);
  gNormal = vec4(normal, 1.0);
  gDiffuse = vec4(albedo.rgb, 1.0);
  gPBR = vec4(m, r, occlusion, 1.0);
  gData = vec4(float(vertexIn.ignoreLight), vertexIn.material.w, 1.0, 1.0);
}
