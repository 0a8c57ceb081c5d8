// Reflection of the entity world's own components.
#include "ecs/Entity.h"

#include <mutex>
#include <rttr/registration>

#include "core/Reflection.h"

namespace Zolt {

// Makes the listed members of two components reachable by name through rttr; Entity's id and
// location are not registered, so reflection does not show them.
void RegisterEcsReflection() {
  static std::once_flag once;
  // Concurrent callers wait here until the first has finished, so none returns with types half
  // registered.
  std::call_once(once, [] {
    using namespace rttr;
    registration::class_<Entity>("Entity")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Name", &Entity::Name)
        .property("Tag", &Entity::Tag)(metadata(Core::METADATA_TYPE::HIDDEN, true))
        .property("Layer", &Entity::Layer)(metadata(Core::METADATA_TYPE::HIDDEN, true));
    registration::class_<PrefabInstance>("PrefabInstance")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Entity", &PrefabInstance::Entity);
  });
}

}  // namespace Zolt
