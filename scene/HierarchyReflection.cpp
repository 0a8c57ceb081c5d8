// Reflection of the two link components, both hidden from the inspector: "Parent" ("Child") and
// "Children" ("Parent", "Previous", "Next").
#include <mutex>

#include <rttr/registration>

#include "core/Reflection.h"
#include "scene/Children.h"
#include "scene/Parent.h"
#include "scene/SceneReflection.h"

namespace Quor {

void RegisterHierarchyReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    registration::class_<Parent>("Parent")(metadata(METADATA_TYPE::HIDDEN, true))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Child", &Parent::Child);
    registration::class_<Children>("Children")(metadata(METADATA_TYPE::HIDDEN, true))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Parent", &Children::Parent)
        .property("Previous", &Children::Previous)
        .property("Next", &Children::Next);
  });
}

}  // namespace Quor
