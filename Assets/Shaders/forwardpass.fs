#version 450 core
// Forward pass, fragment stage: lights a transparent instance like the light pass does and keeps
// its alpha (material x instance x texture). Shadow-casting point and spot lights take the next
// cube map of depthMaps; an empty cube map (none bound) casts no shadow.
#define MAXLIGHTS 32
#define MAXSHADOWS 1

struct Light {
  int type;
  vec3 position;
  vec3 direction;
  float cutOff;
  float outerCutOff;
  vec3 lightColor;
  float lightIntensity;
  float radius;
  int createShadow;
};

in VertexData {
  vec3 worldPosition;
  vec3 normal;
  vec2 texCoord;
  vec4 instanceColor;
} vertexIn;

out vec4 fragColor;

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
uniform vec3 camPos;
uniform uint numLights;
uniform Light lights[MAXLIGHTS];
layout(binding = 5) uniform samplerCube depthMaps[MAXSHADOWS];
uniform int fogOn;
uniform float fogMaxDist;
uniform float fogMinDist;
uniform vec4 fogColor;

const float PI = 3.14159265;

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

// 1 where the light's cube map sees the point (or holds nothing), 0 where it is covered.
float PointVisibility(int shadow, vec3 worldPosition, Light light) {
  vec3 fromLight = worldPosition - light.position;
  float nearest = texture(depthMaps[shadow], fromLight).r * light.radius;
  if (nearest <= 0.0) return 1.0;
  return length(fromLight) - 0.05 > nearest ? 0.0 : 1.0;
}

vec3 Brdf(vec3 albedo, float m, float r, vec3 N, vec3 V, vec3 L) {
  vec3 H = normalize(V + L);
  float a = r * r;
  float a2 = a * a;
  float NdotH = max(dot(N, H), 0.0);
  float NdotV = max(dot(N, V), 0.0);
  float NdotL = max(dot(N, L), 0.0);
  float denom = NdotH * NdotH * (a2 - 1.0) + 1.0;
  float D = a2 / max(PI * denom * denom, 1e-6);
  float k = (r + 1.0) * (r + 1.0) / 8.0;
  float G = (NdotV / (NdotV * (1.0 - k) + k)) * (NdotL / (NdotL * (1.0 - k) + k));
  vec3 F0 = mix(vec3(0.04), albedo, m);
  vec3 F = F0 + (1.0 - F0) * pow(clamp(1.0 - max(dot(H, V), 0.0), 0.0, 1.0), 5.0);
  vec3 specular = D * G * F / max(4.0 * NdotV * NdotL, 1e-4);
  vec3 diffuse = (1.0 - F) * (1.0 - m) * albedo / PI;
  return (diffuse + specular) * NdotL;
}

void main() {
  vec3 N = normalize(vertexIn.normal);
  vec4 albedo = materialColor * vertexIn.instanceColor;
  float m = metallic;
  float r = roughness;
  float occlusion = ao;
  if (modeColor == 1) {
    albedo = vec4(N * 0.5 + 0.5, albedo.a);
  } else if (modeColor == 2) {
    albedo *= texture(tex_diffuse, vertexIn.texCoord);
    if (normalMappingOn == 1) N = MapNormal(N, texture(tex_normal, vertexIn.texCoord).rgb);
    if (metallicOn == 1) m *= texture(tex_metallic, vertexIn.texCoord).r;
    if (roughnessOn == 1) r *= texture(tex_roughness, vertexIn.texCoord).r;
    if (aoOn == 1) occlusion *= texture(tex_ao, vertexIn.texCoord).r;
  }
  m = clamp(m, 0.0, 1.0);
  r = clamp(r, 0.05, 1.0);

  vec3 color;
  if (ignoreLight == 1) {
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
      float attenuation = 1.0;
      if (light.type == 1) {
        L = normalize(-light.direction);
      } else {
        vec3 toLight = light.position - vertexIn.worldPosition;
        float distance = length(toLight);
        L = toLight / max(distance, 1e-4);
        float falloff = clamp(1.0 - distance / max(light.radius, 1e-4), 0.0, 1.0);
        attenuation = falloff * falloff;
        if (light.type == 3) {
          float theta = dot(L, normalize(-light.direction));
          float epsilon = max(light.cutOff - light.outerCutOff, 1e-4);
          attenuation *= clamp((theta - light.outerCutOff) / epsilon, 0.0, 1.0);
        }
        if (light.createShadow == 1 && shadow < MAXSHADOWS) {
          attenuation *= PointVisibility(shadow, vertexIn.worldPosition, light);
          ++shadow;
        }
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
