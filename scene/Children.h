// Placeholder of the Children component (type id 2, serialized name "Children"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Children.
#pragma once
#include "core/GUID.h"

namespace Quor {

// STUB: only the links the entity world's destroy and clone walks read.
struct Children {
  Core::GUID Parent;    // id of the parent entity
  Core::GUID Previous;  // id of the previous sibling; 0 for the first child
  Core::GUID Next;      // id of the next sibling; 0 for the last child
};

}  // namespace Quor
