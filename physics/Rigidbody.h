// Placeholder of the Rigidbody component (type id 8, serialized name "Rigidbody"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Rigidbody.
#pragma once

namespace Quor {

// STUB: no data yet.
struct Rigidbody {};

}  // namespace Quor
