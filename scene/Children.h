// Quor::Children: the component of an entity that has a parent (type id 2, serialized and
// reflected as "Children"): its parent and its neighbours in the parent's list of children,
// which starts at the parent's Quor::Parent::Child (scene/Parent.h).
#pragma once
#include "core/GUID.h"

namespace Quor {

struct Children {
  Core::GUID Parent = 0;    // id of the parent entity
  Core::GUID Previous = 0;  // id of the previous sibling; 0 for the first child
  Core::GUID Next = 0;      // id of the next sibling; 0 for the last child
};

}  // namespace Quor
