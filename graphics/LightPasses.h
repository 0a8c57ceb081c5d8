// The light and forward passes of a view. The light pass shades the view's G-buffer into the
// view's framebuffer with the enabled lights of Vantor::lights, the directional shadow map, the
// background colour and each camera's fog; the forward pass then copies the G-buffer's depth
// into the view and draws the dynamic batch's transparent instances over the result, farthest
// first, with the same lights, followed by the debug lines.
//
// Lights are sent in ascending id order as the elements of the programs' light array
// ("lights[n].type" ...), at most MAXLIGHTS of them (read from the pass's fragment source). The
// light pass sends none when its source declares no MAXSHADOWS above 0. In the forward pass a
// shadow-casting point or spot light also takes the next of the MAXSHADOWS cube-map samplers
// ("depthMaps[s]", units 5 and up), and no light is sent once they are all taken. Spot lights
// send their cut-offs as cosines (the engine's Core::Math::Cos of the angle in radians); the
// others send the stored values. With Vantor::turnOffAllLights no light is sent at all.
//
// Before the lights are sent, the light optimizer (when Vantor::useLightOptimizer is on) turns
// off every point and spot light farther than Vantor::centerOfAttentionRadius from
// Vantor::centerOfAttention; it never turns a light on (the light system does, every frame).
//
// Main thread only, inside Vantor::RenderFrame.
#pragma once
#include <array>
#include <string>

#include "core/Types.h"
#include "graphics/GeometryBatch.h"

namespace Vantor {

// Shades view `frameBufferId` from its G-buffer textures (position, normal, diffuse, PBR, flags)
// and the directional shadow map texture, once per active camera of the view.
void LightPass(i32 frameBufferId, const std::array<u32, 5>& gBufferTextures, u32 shadowMapTexture);
// Draws the transparent instances of `batch` over view `frameBufferId` after copying the depth of
// the G-buffer framebuffer object `gBufferFbo` into it, once per active camera of the view, back
// to front (neighbours in that order with the same packet and material state share one draw,
// InstanceGroups.h), then the debug lines in `lineMode` (0 game lines, 2 editor and game lines).
void ForwardPass(i32 frameBufferId, DynamicBatching& batch, u32 gBufferFbo, i32 lineMode);
// Turns off the enabled point and spot lights outside the centre of attention's radius (when
// the optimizer is on).
void ApplyLightOptimizer();
// Makes `program` current and sets its fog uniforms (looked up by name) from the fog of
// `cameraId`: "fogOn", "fogColor", "fogMaxDist", "fogMinDist"; "fogOn" = 0 when the camera has no
// fog entry, its fog id is -1, or Vantor::fogs does not hold it.
void ApplyFog(u64 cameraId, const std::string& program);

}  // namespace Vantor
