// Quor::Parent: the component of an entity that has children (type id 1, serialized and
// reflected as "Parent"). It names the first child; the children form a doubly linked list
// through their Quor::Children components (scene/Children.h). A hierarchy root is an entity with
// Parent and without Children. The links are kept consistent by the hierarchy functions
// (scene/Hierarchy.h); links read from files may still be wrong, so every walk over them is
// bounded and skips ids that name no entity.
#pragma once
#include "core/GUID.h"

namespace Quor {

struct Parent {
  Core::GUID Child = 0;  // id of the first child in the sibling list
};

}  // namespace Quor
