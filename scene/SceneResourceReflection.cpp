// Reflected names of the scene resource classes: the type names of their rows of the resource
// type table (scene/SceneResourceTypes.h), which the editor shows as the kind of a resource slot.
#include <mutex>

#include <rttr/registration>

#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/SceneReflection.h"
#include "scene/Subscene.h"

namespace Quor {

void RegisterSceneResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<Subscene>("Subscene");
    rttr::registration::class_<Scene>("Scene");
    rttr::registration::class_<Prefab>("Prefab").property("Entity", &Prefab::Entity);
  });
}

}  // namespace Quor
