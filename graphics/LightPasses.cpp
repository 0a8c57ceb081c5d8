// The light and forward passes, the light optimizer and the camera fog.
#include "graphics/LightPasses.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <GL/glew.h>

#include "core/MathFunctions.h"
#include "graphics/DirShadow.h"
#include "graphics/Frame.h"
#include "graphics/FrameBuffer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"

namespace Vantor {
namespace {

// Draws a view in two steps: LightPass clears its framebuffer and draws a full-screen quad per
// active camera, then ForwardPass adds the dynamic batch and the debug lines without clearing the
// colour. Each pass makes its program current first, since the uniform setters name no program,
// and sends its lights once for all cameras of the view. Both read the shared `lights`, where
// ApplyLightOptimizer switches entries off, so its effect outlasts the pass that ran it. These
// groups are kept between calls and started afresh for each camera.
InstanceGroups forwardGroups;  // the forward pass's draws

// The first texture unit of the shadow samplers (units 0 to 4 hold the G-buffer or the maps).
constexpr i32 kFirstShadowUnit = 5;

// How many shadow samplers a pass may bind: its MAXSHADOWS, within the texture units there are
// above the first shadow unit.
i32 ShadowSlots(i32 maxShadows) {
  // With 8 units and a MAXSHADOWS of 4 the result is min(4, 8 - 5) = 3; the outer max turns a
  // negative count into 0.
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  return std::max(0, std::min(maxShadows, static_cast<i32>(units) - kFirstShadowUnit));
}

// The members of `light` into light structure `at`.
void SendLight(const LightUniforms& at, const RenderLight& light) {
  f32 cutOff = light.cutOff;
  f32 outerCutOff = light.outerCutOff;
  // The cosine falls as the angle grows: 12.5 degrees gives about 0.976 and 15 degrees about
  // 0.966, so the inner cone ends up with the larger number.
  if (light.type == LightType::SPOT) {
    cutOff = Core::Math::Cos(light.cutOff * 3.1415927f / 180.0f);
    outerCutOff = Core::Math::Cos(light.outerCutOff * 3.1415927f / 180.0f);
  }
  shaderLibrary.SetInt(at.type, static_cast<i32>(light.type));
  shaderLibrary.SetVec3(at.position, light.position);
  shaderLibrary.SetVec3(at.direction, light.direction);
  shaderLibrary.SetFloat(at.cutOff, cutOff);
  shaderLibrary.SetFloat(at.outerCutOff, outerCutOff);
  shaderLibrary.SetVec3(at.lightColor, light.color.r, light.color.g, light.color.b);
  shaderLibrary.SetFloat(at.lightIntensity, light.intensity);
  shaderLibrary.SetFloat(at.radius, light.radius);
  shaderLibrary.SetInt(at.createShadow, light.createShadow != 0 ? 1 : 0);
}

// The light pass's lights; the number sent.
u32 SendLightPassLights(const LightPassUniforms& u, u32 shadowMapTexture) {
  if (turnOffAllLights) return 0;
  ApplyLightOptimizer();
  const i32 maxLights = shaderArraySizes.lightPassMaxLights;
  const i32 maxShadows = shaderArraySizes.lightPassMaxShadows;
  u32 n = 0;
  // Disabled lights are skipped without advancing `n`, so the array has no gaps: with ids 1 and 3
  // enabled and 2 disabled, they go to elements 0 and 1 and the result is 2.
  for (const auto& [lightId, light] : lights) {
    if (light.enabled == 0) continue;
    // Must come before u.lights[n] is read: the last test keeps the index inside the locations
    // held, even if the shader's declared maximum is larger.
    if (static_cast<i32>(n) >= maxLights || maxShadows <= 0 || n >= u.lights.size()) break;
    SendLight(u.lights[n], light);
    if (light.type == LightType::DIRECTIONAL && light.createShadow != 0) {
      // Unit 5 lies above the five G-buffer textures LightPass has already bound, so they stay in
      // place.
      glActiveTexture(GL_TEXTURE0 + kFirstShadowUnit);
      glBindTexture(GL_TEXTURE_2D, shadowMapTexture);
      shaderLibrary.SetInt(shaderLibrary.UniformLocation("gDirShadowMap"), kFirstShadowUnit);
      const LightSpaceMatrices matrices = GetLightSpaceMatrices(lightId);
      shaderLibrary.SetMat4(shaderLibrary.UniformLocation("lightSpaceView"), matrices.view.m);
      shaderLibrary.SetMat4(shaderLibrary.UniformLocation("lightSpaceProj"), matrices.projection.m);
      glActiveTexture(GL_TEXTURE0);
    }
    ++n;
  }
  return n;
}

// Binds cube map `texture` on shadow slot `slot` and points sampler "depthMaps[slot]" at it.
void BindShadowSlot(const ForwardPassUniforms& u, i32 slot, u32 texture) {
  // Slot 2 uses unit 7. The unit is left active, so the caller has to go back to unit 0 when its
  // last slot is bound.
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(kFirstShadowUnit + slot));
  glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
  // The texture is bound even when no sampler location is held for this slot; only the uniform is
  // skipped.
  if (static_cast<std::size_t>(slot) < u.depthMaps.size()) {
    shaderLibrary.SetInt(u.depthMaps[static_cast<std::size_t>(slot)], kFirstShadowUnit + slot);
  }
}

// The forward pass's lights; the number sent. Every shadow sampler the program declares ends up
// on a cube map, so none shares a unit with a 2D sampler.
u32 SendForwardPassLights(const ForwardPassUniforms& u) {
  const i32 maxLights = shaderArraySizes.forwardPassMaxLights;
  const i32 slots = ShadowSlots(shaderArraySizes.forwardPassMaxShadows);
  u32 n = 0;
  i32 s = 0;
  if (!turnOffAllLights) {
    ApplyLightOptimizer();
    for (const auto& [lightId, light] : lights) {
      if (light.enabled == 0) continue;
      // The slot test applies to lights of any type. With 2 slots and two shadow-casting point
      // lights sent, a directional light with a higher id is left out, and with 0 slots no light
      // is sent.
      if (static_cast<i32>(n) >= maxLights || s >= slots || n >= u.lights.size()) break;
      SendLight(u.lights[n], light);
      if ((light.type == LightType::POINT || light.type == LightType::SPOT) && light.createShadow != 0) {
        BindShadowSlot(u, s, pointShadowTargets.GetCubeMapTexture(lightId));
        // Counts shadow casters only, apart from `n`: if the second light sent is the first to
        // cast a point or spot shadow, it is element 1 but slot 0.
        ++s;
      }
      ++n;
    }
  }
  const bool hasSamplers = std::any_of(u.depthMaps.begin(), u.depthMaps.end(), [](i32 at) { return at != -1; });
  if (hasSamplers) {
    // A sampler uniform starts at unit 0, where a 2D map is used, and OpenGL refuses to draw when
    // samplers of different types share a unit. With 4 slots and 1 taken, slots 1 to 3 get texture
    // 0 on units 6 to 8. This also runs when all lights are off.
    for (i32 k = s; k < slots; ++k) BindShadowSlot(u, k, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  return n;
}

}  // namespace

void ApplyLightOptimizer() {
  if (!useLightOptimizer) return;
  const f32 radiusSquared = centerOfAttentionRadius * centerOfAttentionRadius;
  for (auto& [lightId, light] : lights) {
    (void)lightId;
    if (light.enabled == 0 || (light.type != LightType::POINT && light.type != LightType::SPOT)) continue;
    // Comparing squares avoids a square root: with a radius of 10, a light 12 away gives 144 > 100
    // and goes off, while one exactly 10 away stays on.
    if (Core::Math::LengthSquared(light.position - centerOfAttention) > radiusSquared) light.enabled = 0;
  }
}

void ApplyFog(u64 cameraId, const std::string& program) {
  shaderLibrary.UseProgram(program);
  const auto entry = cameraFogs.find(cameraId);
  // The -1 test must come before the cast below, which would turn -1 into the valid-looking id
  // 4294967295.
  if (entry != cameraFogs.end() && entry->second != -1) {
    const auto fog = fogs.find(static_cast<u32>(entry->second));
    if (fog != fogs.end()) {
      const FogSettings& settings = fog->second;
      shaderLibrary.SetInt(shaderLibrary.UniformLocation("fogOn"), settings.on);
      shaderLibrary.SetVec4(shaderLibrary.UniformLocation("fogColor"), settings.color);
      shaderLibrary.SetFloat(shaderLibrary.UniformLocation("fogMaxDist"), settings.maxDistance);
      shaderLibrary.SetFloat(shaderLibrary.UniformLocation("fogMinDist"), settings.minDistance);
      return;
    }
  }
  // Uniforms keep their values in the program, so without this a camera without fog would be drawn
  // with the previous camera's.
  shaderLibrary.SetInt(shaderLibrary.UniformLocation("fogOn"), 0);
}

void LightPass(i32 frameBufferId, const std::array<u32, 5>& gBufferTextures, u32 shadowMapTexture) {
  const std::shared_ptr<FrameBuffer> view = FindFrameBuffer(frameBufferId);
  if (!view) return;
  glViewport(0, 0, view->width, view->height);
  glBindFramebuffer(GL_FRAMEBUFFER, view->fbo);
  if (view->depthTest) glEnable(GL_DEPTH_TEST);
  // Done once per view, before the camera loop, so a later camera's quad does not wipe the colour
  // by a clear of its own.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  shaderLibrary.UseProgram("lightpass");
  const LightPassUniforms& u = uniformLocations.lightPass;
  // Same order as `gBufferTextures`: the index is both the texture's place and its unit, so the
  // two arrays must change together.
  const i32 samplers[5] = {u.gPosition, u.gNormal, u.gDiffuse, u.gPBR, u.gData};
  for (u32 k = 0; k < 5; ++k) {
    glActiveTexture(GL_TEXTURE0 + k);
    glBindTexture(GL_TEXTURE_2D, gBufferTextures[k]);
    shaderLibrary.SetInt(samplers[k], static_cast<i32>(k));
  }
  glActiveTexture(GL_TEXTURE0);
  shaderLibrary.SetUInt(u.numLights, SendLightPassLights(u, shadowMapTexture));

  for (const u64 cameraId : FrameBufferCameraList(frameBufferId)) {
    const RenderCamera* camera = GetCamera(cameraId);
    if (camera == nullptr || camera->active == 0) continue;
    shaderLibrary.SetVec3(u.camPos, camera->eye);
    shaderLibrary.SetVec4(u.bg, backgroundColor);
    ApplyFog(cameraId, "lightpass");
    // Without a usable program the view is still cleared but no quad is drawn.
    if (shaderLibrary.currentProgram != 0) DrawScreenQuad();
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (view->depthTest) glDisable(GL_DEPTH_TEST);
}

void ForwardPass(i32 frameBufferId, DynamicBatching& batch, u32 gBufferFbo, i32 lineMode) {
  const std::shared_ptr<FrameBuffer> view = FindFrameBuffer(frameBufferId);
  if (!view) return;
  // The transparent instances are depth-tested against the opaque geometry.
  if (gBufferFbo != 0) {
    // The named blit needs no framebuffer bound. OpenGL requires GL_NEAREST for depth and matching
    // depth formats on both sides; the rectangle is scaled when the view's size differs from the
    // configured size.
    glBlitNamedFramebuffer(gBufferFbo, view->fbo, 0, 0, configuredSize.width, configuredSize.height, 0, 0, view->width,
                           view->height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, view->fbo);
  if (view->depthTest) glEnable(GL_DEPTH_TEST);
  shaderLibrary.UseProgram("forwardpass");
  const ForwardPassUniforms& u = uniformLocations.forwardPass;
  const MaterialLocations material = MaterialLocationsOf(u);
  // Sent outside the camera loop: the values stay in the program while the debug lines use
  // another, so making it current again is enough.
  shaderLibrary.SetUInt(u.numLights, SendForwardPassLights(u));

  for (const u64 cameraId : FrameBufferCameraList(frameBufferId)) {
    RenderCamera* camera = GetCamera(cameraId);
    if (camera == nullptr || camera->active == 0) continue;
    shaderLibrary.UseProgram("forwardpass");  // the previous camera's debug lines left none in use
    // Stored in the camera as well as sent, because the line batcher reads it further down.
    camera->view = LookAt(camera->eye, camera->target);
    shaderLibrary.SetMat4(u.viewMat, camera->view.m);
    shaderLibrary.SetMat4(u.projMat, camera->GetProjectionMatrix().m);
    shaderLibrary.SetMat4(u.uiViewMat, camera->GetUIViewMatrix().m);
    shaderLibrary.SetMat4(u.uiProjMat, camera->GetUIProjectionMatrix().m);
    shaderLibrary.SetVec3(u.camPos, camera->eye);

    // The order depends on the eye position, so it is worked out again for each camera.
    batch.Sort(geometryInstances, camera->eye);
    if (shaderLibrary.currentProgram != 0) {
      // Back to front: only neighbours in that order share a draw.
      forwardGroups.Begin(GroupOrder::kConsecutive, true);
      for (const u64 id : batch.sorted) {
        const auto found = geometryInstances.find(id);
        // The batch holds ids, not instances, so an id may have no instance or an inactive one by
        // now.
        if (found == geometryInstances.end() || !found->second || !found->second->renderInfo.active) continue;
        forwardGroups.Add(found->second);
      }
      // Created while the forward program is current. It goes out of scope at the end of this
      // block, which sets "groupedDraw" back to 0 before the lines are drawn.
      GroupedDrawSwitch grouped(shaderLibrary.currentProgram, u.groupedDraw);
      MaterialCache materialSent;
      const auto single = [&](const GeometryInstance& instance) {
        const RenderInfo& info = instance.renderInfo;
        // A group drawn just before may have left the switch at 1, and the shaders would then
        // ignore the uniforms set below.
        grouped.Set(false);
        shaderLibrary.SetInt(u.ui, info.isUI ? 1 : 0);
        shaderLibrary.SetInt(u.ignoreLight, info.ignoreLight ? 1 : 0);
        shaderLibrary.SetMat4(u.modelMat, InstanceModelMatrix(info).m);
        shaderLibrary.SetVec4(u.materialColor, info.color);
        shaderLibrary.SetInt(u.flipX, info.flipX ? 1 : 0);
        shaderLibrary.SetInt(u.flipY, info.flipY ? 1 : 0);
        shaderLibrary.SetFloat(u.metallic, info.metallic);
        shaderLibrary.SetFloat(u.roughness, info.roughness);
        shaderLibrary.SetFloat(u.ao, info.ao);
        shaderLibrary.SetInt(u.billboard, info.billboard ? 1 : 0);
        shaderLibrary.SetInt(u.reverseNormals, info.reverseNormals ? 1 : 0);
        SetBoneUniforms(u.allBones, u.hasBones, info);
        materialSent.Set(material, info, true);
        DrawGeometryInstance(instance);
      };
      const auto group = [&](const GeometryInstance& first, const GeometryInstance& last) {
        grouped.Set(true);
        shaderLibrary.SetMat4(u.modelMat, InstanceModelMatrix(last.renderInfo).m);
        // Skinned instances never join a group, but one drawn on its own earlier may have left the
        // bones switched on.
        SetHasBones(u.hasBones, 0);
        // Any member would do for the shared state, since joining requires an equal GroupMaterial;
        // colour and factors come from the records.
        materialSent.Set(material, first.renderInfo, false);
      };
      // Calls the two functions above in drawing order, then lets go of the instances, so
      // `forwardGroups` keeps none alive after the pass.
      forwardGroups.Draw(instanceStream, single, group);
    }

    // The debug lines, seen by this camera.
    lineBatcher.view = camera->view;
    lineBatcher.projection = camera->GetProjectionMatrix();
    // Outside the program check, so the lines are drawn even when the forward program is not
    // available.
    lineBatcher.Draw(lineMode);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (view->depthTest) glDisable(GL_DEPTH_TEST);
}

}  // namespace Vantor
