// The render components' registrations, run once each.
#include "graphics/GraphicsReflection.h"

#include "core/Reflection.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Line.h"
#include "graphics/MeshRenderer.h"
#include "graphics/ParticleEmitter.h"
#include "graphics/RenderSettings.h"
#include "resources/Resource.h"

namespace Quor {

// Runs the core and resource registrations ahead of the render components' own. It keeps no
// run-once flag itself, so a repeated call reaches every registration again, and each of them has
// to tolerate that.
void RegisterGraphicsReflection() {
  Core::RegisterCoreReflection();
  RegisterResourceReflection();
  RegisterMeshRendererReflection();
  RegisterCameraReflection();
  RegisterLightReflection();
  RegisterLineReflection();
  RegisterParticleEmitterReflection();
  RegisterRenderSettingsReflection();
}

}  // namespace Quor
