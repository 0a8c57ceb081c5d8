// Placeholder of the Light component (type id 17, serialized name "Light"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Light.
#pragma once

namespace Quor {

// STUB: no data yet.
struct Light {};

}  // namespace Quor
