// Placeholder of the MeshRenderer component (type id 5, serialized name "MeshRenderer"): it holds
// the type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::MeshRenderer.
#pragma once

namespace Quor {

// STUB: no data yet.
struct MeshRenderer {};

}  // namespace Quor
