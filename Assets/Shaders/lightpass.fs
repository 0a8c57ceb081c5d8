#version 450 core
// Light pass, fragment stage: shades the G-buffer with the scene's lights, the directional
// shadow map and the camera's fog; the background colour where no geometry was drawn.
#define MAXLIGHTS 32
#define MAXSHADOWS 1

#include "pbr.glsl"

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
      float attenuation = LightAttenuation(light, worldPosition, L);
      if (light.type == 1 && light.createShadow == 1) attenuation = DirectionalVisibility(worldPosition, N, L);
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
