#version 450 core
// Geometry pass, fragment stage: writes position, normal, albedo, PBR factors and flags into the
// five G-buffer attachments. Every alpha is 1 (blending is on while the G-buffer is drawn), and
// gData.z = 1 marks "geometry here", which a clear to 0 never produces.

in VertexData {
  vec3 worldPosition;
  vec3 normal;
  vec2 texCoord;
  vec4 instanceColor;
} vertexIn;

layout(location = 0) out vec4 gPosition;
layout(location = 1) out vec4 gNormal;
layout(location = 2) out vec4 gDiffuse;
layout(location = 3) out vec4 gPBR;
layout(location = 4) out vec4 gData;

uniform int modeColor;  // 0 material colour, 1 normals, 2 textured
uniform vec4 materialColor;
layout(binding = 0) uniform sampler2D tex_diffuse;
layout(binding = 1) uniform sampler2D tex_normal;
layout(binding = 2) uniform sampler2D tex_metallic;
layout(binding = 3) uniform sampler2D tex_roughness;
layout(binding = 4) uniform sampler2D tex_ao;
uniform float metallic;
uniform float roughness;
uniform float ao;
uniform int normalMappingOn;
uniform int metallicOn;
uniform int roughnessOn;
uniform int aoOn;
uniform int ignoreLight;
uniform float emissiveIntensity;

// Tangent frame from the screen-space derivatives of position and texture coordinates.
vec3 MapNormal(vec3 normal, vec3 sampled) {
  vec3 dp1 = dFdx(vertexIn.worldPosition);
  vec3 dp2 = dFdy(vertexIn.worldPosition);
  vec2 duv1 = dFdx(vertexIn.texCoord);
  vec2 duv2 = dFdy(vertexIn.texCoord);
  vec3 tangent = dp1 * duv2.y - dp2 * duv1.y;
  if (dot(tangent, tangent) < 1e-12) return normal;
  tangent = normalize(tangent - normal * dot(normal, tangent));
  vec3 bitangent = cross(normal, tangent);
  return normalize(mat3(tangent, bitangent, normal) * (sampled * 2.0 - 1.0));
}

void main() {
  vec3 normal = normalize(vertexIn.normal);
  vec4 albedo = materialColor * vertexIn.instanceColor;
  float m = metallic;
  float r = roughness;
  float occlusion = ao;

  if (modeColor == 1) {
    albedo = vec4(normal * 0.5 + 0.5, 1.0);
  } else if (modeColor == 2) {
    albedo *= texture(tex_diffuse, vertexIn.texCoord);
    if (normalMappingOn == 1) normal = MapNormal(normal, texture(tex_normal, vertexIn.texCoord).rgb);
    if (metallicOn == 1) m *= texture(tex_metallic, vertexIn.texCoord).r;
    if (roughnessOn == 1) r *= texture(tex_roughness, vertexIn.texCoord).r;
    if (aoOn == 1) occlusion *= texture(tex_ao, vertexIn.texCoord).r;
  }

  gPosition = vec4(vertexIn.worldPosition, 1.0);
  gNormal = vec4(normal, 1.0);
  gDiffuse = vec4(albedo.rgb, 1.0);
  gPBR = vec4(m, r, occlusion, 1.0);
  gData = vec4(float(ignoreLight), emissiveIntensity, 1.0, 1.0);
}
