// The directional shadow map: one depth texture shared by every shadow-casting directional
// light, drawn at the start of each frame from the dynamic batch and sampled by the light pass
// ("gDirShadowMap") with the light-space matrices of the light.
//
// The map is made on the first frame at Vantor::dirShadowMapSize (the configured size unless set
// otherwise before that frame) and kept for the run: depth floats, nearest filtering, clamped to
// a border of 1 so that every lookup outside the map reads the farthest depth. Each enabled
// DIRECTIONAL light with its shadow flag, in ascending id order, clears the map and draws the
// casters into it, so the map ends with the view of the last such light.
//
// A caster is an active instance of the batch's shadow list in COLOR render mode, with its
// shadow flag ("HasShadow") and without ignoreLight; the geometry pass's frustum culling does not
// apply here. Casters are drawn in groups by packet (InstanceGroups.h), skinned ones on their own.
//
// A light's shadow volume starts at its position and runs `radius` along its direction, its
// cut-off and outer cut-off being the volume's half width and half height. The view's up vector
// is (0, 1, 0), or (1, 0, 0) for a nearly horizontal light; when the direction lies along the
// chosen vector (a sun straight down, a light straight along x) the other one is taken, so the
// view never degenerates. A cut-off, outer cut-off or depth of 0 is taken as a tiny one, so the
// matrices stay finite.
//
// Main thread only, inside Vantor::RenderFrame.
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "graphics/GeometryBatch.h"
#include "graphics/RendererState.h"

namespace Vantor {

// A light's view and projection, column-major as sent to OpenGL.
struct LightSpaceMatrices {
  Core::Math::Mat4x4 view = Core::Math::Mat4x4::Identity();        // world to light space
  Core::Math::Mat4x4 projection = Core::Math::Mat4x4::Identity();  // orthographic shadow volume
};

// Fills the shadow map as described above (making it on the first call) and leaves depth test
// off and the default framebuffer bound.
void DirShadowPass(DynamicBatching& batch, DirShadowMap& shadowMap);

// The matrices of light `lightId` of Vantor::lights; identities for an id without a record.
LightSpaceMatrices GetLightSpaceMatrices(u64 lightId);
// The up vector the shadow view of a light along `direction` is built with.
Core::Math::Vec3 ShadowUpVector(const Core::Math::Vec3& direction);
// The view of a camera at `eye` looking at `target` with the given up vector, laid out as
// Vantor::LookAt.
Core::Math::Mat4x4 LookAtUp(const Core::Math::Vec3& eye, const Core::Math::Vec3& target, const Core::Math::Vec3& up);

}  // namespace Vantor
