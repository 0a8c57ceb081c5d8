// Placeholder of the Parent component (type id 1, serialized name "Parent"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Parent.
#pragma once
#include "core/GUID.h"

namespace Quor {

// STUB: only the link the entity world's destroy and clone walks read.
struct Parent {
  Core::GUID Child;  // id of the first child in the sibling list
};

}  // namespace Quor
