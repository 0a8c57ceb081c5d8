// Placeholder of the Transform component (type id 4, serialized name "Transform"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Transform.
#pragma once

namespace Quor {

// STUB: no data yet.
struct Transform {};

}  // namespace Quor
