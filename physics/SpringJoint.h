// Placeholder of the SpringJoint component (type id 9, serialized name "SpringJoint"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::SpringJoint.
#pragma once

namespace Quor {

// STUB: no data yet.
struct SpringJoint {};

}  // namespace Quor
