// The world's events, one channel per event type (Core::Event): a component or tag type T was
// added to or is being removed from an entity, an entity was created or destroyed. Each carries
// the entity id.
#pragma once
#include "core/Types.h"

namespace Zolt {

// T was added: published after the entity is in its new archetype with T's value in place.
template <typename T>
struct ComponentAdded {
  u64 entity = 0;  // id of the entity that gained T
};

// T is being removed: published while the entity's value of T still exists.
template <typename T>
struct ComponentRemoved {
  u64 entity = 0;  // id of the entity that loses T
};

// An entity was created (in its base archetype, or as a clone).
struct EntityCreated {
  u64 entity = 0;  // id of the new entity
};

// An entity is destroyed: published after the removal events of all its types.
struct EntityDestroyed {
  u64 entity = 0;  // id of the destroyed entity
};

}  // namespace Zolt
