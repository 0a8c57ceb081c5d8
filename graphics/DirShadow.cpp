// The directional shadow map: its texture, the light-space matrices and the depth pass.
#include "graphics/DirShadow.h"

#include <cmath>
#include <memory>
#include <vector>

#include <GL/glew.h>

#include "graphics/Frame.h"
#include "graphics/LightsCameras.h"

namespace Vantor {
namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;

// Smallest half width, half height or depth a shadow volume is given.
constexpr f32 kSmallestExtent = 1e-4f;
// |cos| of the angle between a light's direction and the up vector above which the two count as
// parallel (under about 0.8 degrees apart).
constexpr f32 kParallelCosine = 0.9999f;

// `v`, or the smallest extent with its sign when it is nearer to 0 (or not a number).
f32 NonZero(f32 v) {
  if (std::fabs(v) >= kSmallestExtent) return v;
  return v < 0.0f ? -kSmallestExtent : kSmallestExtent;
}

// The size the map is made at.
PixelSize ShadowMapSize() {
  if (dirShadowMapSize.width > 0 && dirShadowMapSize.height > 0) return dirShadowMapSize;
  return configuredSize;
}

void MakeShadowMap(DirShadowMap& shadowMap) {
  const PixelSize size = ShadowMapSize();
  glGenTextures(1, &shadowMap.texture);
  glBindTexture(GL_TEXTURE_2D, shadowMap.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size.width, size.height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const f32 border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  glBindTexture(GL_TEXTURE_2D, 0);

  glGenFramebuffers(1, &shadowMap.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowMap.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap.texture, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadowMap.width = size.width;
  shadowMap.height = size.height;
}

InstanceGroups shadowGroups;  // the shadow pass's draws

// Whether `instance` is drawn into the shadow map.
bool CastsShadow(const RenderInfo& info) {
  return info.active && info.renderMode == RenderMode::COLOR && info.hasShadow && !info.ignoreLight;
}

}  // namespace

Mat4x4 LookAtUp(const Vec3& eye, const Vec3& target, const Vec3& up) {
  const Vec3 z = Vec3(eye - target).Normalize();
  Vec3 x = Core::Math::Cross(up, z);
  if (!(Core::Math::LengthSquared(x) > 0.0f)) {
    // Looking along `up` leaves x free: any axis across z completes the frame.
    x = Core::Math::Cross(std::fabs(z.x) < 0.9f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f}, z);
  }
  x.Normalize();
  const Vec3 y = Core::Math::Cross(z, x).Normalize();
  return ViewFromAxes(x, y, z, eye);
}

Vec3 ShadowUpVector(const Vec3& direction) {
  const Vec3 worldUp{0.0f, 1.0f, 0.0f};
  const Vec3 across{1.0f, 0.0f, 0.0f};
  const Vec3 up = direction.y > -0.1f && direction.y < 0.1f ? across : worldUp;
  const f32 length = std::sqrt(Core::Math::LengthSquared(direction));
  if (!(length > 0.0f)) return up;
  // A direction along the chosen vector has no view across it: take the other one.
  const f32 cosine = std::fabs(Core::Math::Dot(direction, up)) / length;
  if (cosine > kParallelCosine) return up.x != 0.0f ? worldUp : across;
  return up;
}

LightSpaceMatrices GetLightSpaceMatrices(u64 lightId) {
  LightSpaceMatrices result;
  const auto found = lights.find(lightId);
  if (found == lights.end()) return result;
  const RenderLight& light = found->second;

  result.view = LookAtUp(light.position, light.position + light.direction, ShadowUpVector(light.direction));

  const f32 nearPlane = 0.1f;
  const f32 depth = NonZero(light.radius - nearPlane);
  Mat4x4 p;
  p.m[0] = 2.0f / NonZero(2.0f * light.cutOff);
  p.m[5] = 2.0f / NonZero(2.0f * light.outerCutOff);
  p.m[10] = -2.0f / depth;
  p.m[14] = -(light.radius + nearPlane) / depth;
  p.m[15] = 1.0f;
  result.projection = p;
  return result;
}

void DirShadowPass(DynamicBatching& batch, DirShadowMap& shadowMap) {
  glEnable(GL_DEPTH_TEST);
  if (shadowMap.fbo == 0) MakeShadowMap(shadowMap);
  const DirShadowUniforms& u = uniformLocations.dirShadow;

  for (const auto& [lightId, light] : lights) {
    if (light.enabled == 0 || light.type != LightType::DIRECTIONAL || light.createShadow == 0) continue;
    const LightSpaceMatrices matrices = GetLightSpaceMatrices(lightId);
    shaderLibrary.UseProgram("dirshadow");
    shaderLibrary.SetMat4(u.lightSpaceView, matrices.view.m);
    shaderLibrary.SetMat4(u.lightSpaceProj, matrices.projection.m);

    glViewport(0, 0, shadowMap.width, shadowMap.height);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMap.fbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    batch.RefreshShadowList();
    if (shaderLibrary.currentProgram != 0) {
      // Casters group by packet alone: the map holds depth only.
      shadowGroups.Begin(GroupOrder::kByGroup, false);
      for (const u64 id : batch.shadowList) {
        const auto found = geometryInstances.find(id);
        if (found == geometryInstances.end() || !found->second) continue;
        if (CastsShadow(found->second->renderInfo)) shadowGroups.Add(found->second);
      }
      GroupedDrawSwitch grouped(shaderLibrary.currentProgram, u.groupedDraw);
      const auto single = [&](const GeometryInstance& instance) {
        grouped.Set(false);
        shaderLibrary.SetMat4(u.model, InstanceModelMatrix(instance.renderInfo).m);
        SetBoneUniforms(u.allBones, u.hasBones, instance.renderInfo);
        for (const std::shared_ptr<GeometryPacket>& packet : instance.packets) {
          if (!packet || !packet->IsDrawable()) continue;
          packet->QueueInstances(instance.instanceData);
          packet->UpdateInstances();
          packet->Draw(false);
        }
      };
      const auto group = [&](const GeometryInstance&, const GeometryInstance& last) {
        grouped.Set(true);
        shaderLibrary.SetMat4(u.model, InstanceModelMatrix(last.renderInfo).m);
        SetHasBones(u.hasBones, 0);
      };
      shadowGroups.Draw(instanceStream, single, group);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glDisable(GL_DEPTH_TEST);
}

}  // namespace Vantor
