#version 450 core
// Forward pass, fragment stage: lights a transparent instance like the light pass does and keeps
// its alpha (material x instance x texture). Shadow-casting point and spot lights take the next
// cube map of depthMaps; an empty cube map (none bound) casts no shadow.
#define MAXLIGHTS 32
#define MAXSHADOWS 1

#include "pbr.glsl"

in VertexData {
  vec3 worldPosition;
  vec3 normal;
  vec2 texCoord;
  flat vec4 color;     // material colour x instance colour
  flat vec3 material;  // metallic, roughness, ao
  flat int ignoreLight;
} vertexIn;

out vec4 fragColor;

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
uniform vec3 camPos;
uniform uint numLights;
uniform Light lights[MAXLIGHTS];
layout(binding = 5) uniform samplerCube depthMaps[MAXSHADOWS];
uniform int fogOn;
uniform float fogMaxDist;
uniform float fogMinDist;
uniform vec4 fogColor;

// 1 where the light's cube map sees the point (or holds nothing), 0 where it is covered.
float PointVisibility(int shadow, vec3 worldPosition, Light light) {
  vec3 fromLight = worldPosition - light.position;
  float nearest = texture(depthMaps[shadow], fromLight).r * light.radius;
  if (nearest <= 0.0) return 1.0;
  return length(fromLight) - 0.05 > nearest ? 0.0 : 1.0;
}

void main() {
  vec3 N = normalize(vertexIn.normal);
  vec4 albedo = vertexIn.color;
  float m = vertexIn.material.x;
  float r = vertexIn.material.y;
  float occlusion = vertexIn.material.z;
  if (modeColor == 1) {
    albedo = vec4(N * 0.5 + 0.5, albedo.a);
  } else if (modeColor == 2) {
    albedo *= texture(tex_diffuse, vertexIn.texCoord);
    if (normalMappingOn == 1) {
      N = MapNormal(N, texture(tex_normal, vertexIn.texCoord).rgb, vertexIn.worldPosition, vertexIn.texCoord);
    }
    if (metallicOn == 1) m *= texture(tex_metallic, vertexIn.texCoord).r;
    if (roughnessOn == 1) r *= texture(tex_roughness, vertexIn.texCoord).r;
    if (aoOn == 1) occlusion *= texture(tex_ao, vertexIn.texCoord).r;
  }
  m = clamp(m, 0.0, 1.0);
  r = clamp(r, 0.05, 1.0);

  vec3 color;
  if (vertexIn.ignoreLight == 1) {
    color = albedo.rgb;
  } else {
    color = vec3(0.0);
    vec3 V = normalize(camPos - vertexIn.worldPosition);
    int shadow = 0;
    uint count = min(numLights, uint(MAXLIGHTS));
    for (uint i = 0u; i < count; ++i) {
      Light light = lights[i];
      vec3 radiance = light.lightColor * light.lightIntensity;
      if (light.type == 0) {
        color += albedo.rgb * radiance * occlusion;
        continue;
      }
      vec3 L;
      float attenuation = LightAttenuation(light, vertexIn.worldPosition, L);
      if (light.type != 1 && light.createShadow == 1 && shadow < MAXSHADOWS) {
        attenuation *= PointVisibility(shadow, vertexIn.worldPosition, light);
        ++shadow;
      }
      color += Brdf(albedo.rgb, m, r, N, V, L) * radiance * attenuation;
    }
  }

  if (fogOn == 1) {
    float range = max(fogMaxDist - fogMinDist, 1e-4);
    float amount = clamp((length(camPos - vertexIn.worldPosition) - fogMinDist) / range, 0.0, 1.0);
    color = mix(color, fogColor.rgb, amount * fogColor.a);
  }
  fragColor = vec4(color, albedo.a);
}
