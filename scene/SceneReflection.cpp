// The scene components' registrations, run once.
#include "scene/SceneReflection.h"

#include "core/Reflection.h"
#include "scene/CatmullRomSpline3D.h"
#include "scene/Transform.h"

namespace Quor {

void RegisterSceneReflection() {
  Core::RegisterCoreReflection();
  RegisterTransformReflection();
  RegisterHierarchyReflection();
  RegisterSplineReflection();
}

}  // namespace Quor
