#version 450 core
// Light pass, fragment stage: shades the G-buffer with the scene's lights, the directional
// shadow map and the camera's fog; the background colour where no geometry was drawn.
// Light types: 0 ambient, 1 directional, 2 point, 3 spot (cutOff and outerCutOff arrive as
// cosines for spot lights). Point and spot lights fall off to nothing at their radius.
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

in vec2 texCoord;
out vec4 fragColor;

layout(binding = 0) uniform sampler2D gPosition;
layout(binding = 1) uniform sampler2D gNormal;
layout(binding = 2) uniform sampler2D gDiffuse;
layout(binding = 3) uniform sampler2D gPBR;
layout(binding = 4) uniform sampler2D gData;
layout(binding = 5) uniform sampler2D gDirShadowMap;
uniform mat4 lightSpaceView;
uniform mat4 lightSpaceProj;
uniform vec3 camPos;
uniform uint numLights;
uniform Light lights[MAXLIGHTS];
uniform vec4 BG;
uniform int fogOn;
uniform float fogMaxDist;
uniform float fogMinDist;
uniform vec4 fogColor;

const float PI = 3.14159265;

// 1 where the shadow map sees the point, 0 where something nearer to the light covers it, in
// between along a shadow's edge (3 x 3 texels averaged). The point is first moved off its surface
// along the normal by about a texel of the map, and its depth biased by the surface's slope, so a
// lit surface does not shadow itself in the map's steps.
float DirectionalVisibility(vec3 worldPosition, vec3 normal, vec3 toLight) {
  vec2 texel = 1.0 / vec2(textureSize(gDirShadowMap, 0));
  // World size of one texel: the shadow volume spans 2 / proj[0][0] by 2 / proj[1][1].
  float worldTexel = max(2.0 / abs(lightSpaceProj[0][0]) * texel.x, 2.0 / abs(lightSpaceProj[1][1]) * texel.y);
  float cosine = clamp(dot(normal, toLight), 0.0, 1.0);
  vec3 offsetPosition = worldPosition + normal * worldTexel * 1.5 * (1.0 - 0.5 * cosine);
  vec4 clip = lightSpaceProj * lightSpaceView * vec4(offsetPosition, 1.0);
  vec3 coords = clip.xyz / clip.w * 0.5 + 0.5;
  if (coords.z > 1.0) return 1.0;
  float bias = mix(0.004, 0.0005, cosine);
  float lit = 0.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      float nearest = texture(gDirShadowMap, coords.xy + vec2(x, y) * texel).r;
      lit += coords.z - bias > nearest ? 0.0 : 1.0;
    }
  }
  return lit / 9.0;
}

// Cook-Torrance with a GGX distribution, Schlick-GGX geometry and Schlick's Fresnel term.
vec3 Brdf(vec3 albedo, float metallic, float roughness, vec3 N, vec3 V, vec3 L) {
  vec3 H = normalize(V + L);
  float a = roughness * roughness;
  float a2 = a * a;
  float NdotH = max(dot(N, H), 0.0);
  float NdotV = max(dot(N, V), 0.0);
  float NdotL = max(dot(N, L), 0.0);
  float denom = NdotH * NdotH * (a2 - 1.0) + 1.0;
  float D = a2 / max(PI * denom * denom, 1e-6);
  float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
  float G = (NdotV / (NdotV * (1.0 - k) + k)) * (NdotL / (NdotL * (1.0 - k) + k));
  vec3 F0 = mix(vec3(0.04), albedo, metallic);
  vec3 F = F0 + (1.0 - F0) * pow(clamp(1.0 - max(dot(H, V), 0.0), 0.0, 1.0), 5.0);
  vec3 specular = D * G * F / max(4.0 * NdotV * NdotL, 1e-4);
  vec3 diffuse = (1.0 - F) * (1.0 - metallic) * albedo / PI;
  return (diffuse + specular) * NdotL;
}

void main() {
  vec4 data = texture(gData, texCoord);
  if (data.z < 0.5) {
    fragColor = vec4(BG.rgb, 1.0);
    return;
  }
  vec3 worldPosition = texture(gPosition, texCoord).xyz;
  vec3 N = normalize(texture(gNormal, texCoord).xyz);
  vec3 albedo = texture(gDiffuse, texCoord).rgb;
  vec3 pbr = texture(gPBR, texCoord).xyz;
  float metallic = clamp(pbr.x, 0.0, 1.0);
  float roughness = clamp(pbr.y, 0.05, 1.0);
  float occlusion = pbr.z;
  vec3 V = normalize(camPos - worldPosition);

  vec3 color;
  if (data.x > 0.5) {
    color = albedo * data.y;  // unlit, scaled by its emissive intensity
  } else {
    color = vec3(0.0);
    uint count = min(numLights, uint(MAXLIGHTS));
    for (uint i = 0u; i < count; ++i) {
      Light light = lights[i];
      vec3 radiance = light.lightColor * light.lightIntensity;
      if (light.type == 0) {
        color += albedo * radiance * occlusion;
        continue;
      }
      vec3 L;
      float attenuation = 1.0;
      if (light.type == 1) {
        L = normalize(-light.direction);
        if (light.createShadow == 1) attenuation = DirectionalVisibility(worldPosition, N, L);
      } else {
        vec3 toLight = light.position - worldPosition;
        float distance = length(toLight);
        L = toLight / max(distance, 1e-4);
        float falloff = clamp(1.0 - distance / max(light.radius, 1e-4), 0.0, 1.0);
        attenuation = falloff * falloff;
        if (light.type == 3) {
          float theta = dot(L, normalize(-light.direction));
          float epsilon = max(light.cutOff - light.outerCutOff, 1e-4);
          attenuation *= clamp((theta - light.outerCutOff) / epsilon, 0.0, 1.0);
        }
      }
      color += Brdf(albedo, metallic, roughness, N, V, L) * radiance * attenuation;
    }
  }

  if (fogOn == 1) {
    float range = max(fogMaxDist - fogMinDist, 1e-4);
    float amount = clamp((length(camPos - worldPosition) - fogMinDist) / range, 0.0, 1.0);
    color = mix(color, fogColor.rgb, amount * fogColor.a);
  }
  fragColor = vec4(color, 1.0);
}
