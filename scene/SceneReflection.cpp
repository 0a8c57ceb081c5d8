// The scene library's registrations, run once.
#include "scene/SceneReflection.h"

#include "core/Reflection.h"
#include "resources/Resource.h"
#include "scene/CatmullRomSpline3D.h"
#include "scene/Transform.h"

namespace Quor {

// Runs the core and resources registrations first, then those of the scene components and resource
// classes; it keeps no once-flag itself and relies on its callees' guards.
void RegisterSceneReflection() {
  Core::RegisterCoreReflection();
  RegisterResourceReflection();
  RegisterTransformReflection();
  RegisterHierarchyReflection();
  RegisterSplineReflection();
  RegisterSceneResourceReflection();
}

}  // namespace Quor
