// Placeholder of the Parent component (type id 1, serialized name "Parent"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Parent.
#pragma once

namespace Quor {

// STUB: no data yet.
struct Parent {};

}  // namespace Quor
