// Placeholder of the Line component (type id 20, serialized name "Line"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Line.
#pragma once

namespace Quor {

// STUB: no data yet.
struct Line {};

}  // namespace Quor
