// The shading functions the geometry, light and forward passes share, included by their
// fragment stages with #include "pbr.glsl" (the shader compiler puts this text in place).
// Light types: 0 ambient, 1 directional, 2 point, 3 spot (cutOff and outerCutOff arrive as
// cosines for spot lights). Point and spot lights fall off to nothing at their radius.

const float PI = 3.14159265;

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

// The normal of a normal map's texel `sampled` around `normal`, with the tangent frame taken from
// the screen-space derivatives of the surface's position and texture coordinates.
vec3 MapNormal(vec3 normal, vec3 sampled, vec3 position, vec2 texCoord) {
  vec3 dp1 = dFdx(position);
  vec3 dp2 = dFdy(position);
  vec2 duv1 = dFdx(texCoord);
  vec2 duv2 = dFdy(texCoord);
  vec3 tangent = dp1 * duv2.y - dp2 * duv1.y;
  if (dot(tangent, tangent) < 1e-12) return normal;
  tangent = normalize(tangent - normal * dot(normal, tangent));
  vec3 bitangent = cross(normal, tangent);
  return normalize(mat3(tangent, bitangent, normal) * (sampled * 2.0 - 1.0));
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

// The direction towards a directional, point or spot light (L) from `position`, and how much of
// the light reaches it (1 for a directional light; shadows are the caller's).
float LightAttenuation(Light light, vec3 position, out vec3 L) {
  if (light.type == 1) {
    L = normalize(-light.direction);
    return 1.0;
  }
  vec3 toLight = light.position - position;
  float distance = length(toLight);
  L = toLight / max(distance, 1e-4);
  float falloff = clamp(1.0 - distance / max(light.radius, 1e-4), 0.0, 1.0);
  float attenuation = falloff * falloff;
  if (light.type == 3) {
    float theta = dot(L, normalize(-light.direction));
    float epsilon = max(light.cutOff - light.outerCutOff, 1e-4);
    attenuation *= clamp((theta - light.outerCutOff) / epsilon, 0.0, 1.0);
  }
  return attenuation;
}
