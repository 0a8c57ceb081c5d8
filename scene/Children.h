// Placeholder of the Children component (type id 2, serialized name "Children"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Children.
#pragma once

namespace Quor {

// STUB: no data yet.
struct Children {};

}  // namespace Quor
