// Placeholder of the Script component (type id 14, serialized name "Scripts"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Script.
// The Script descriptor writes the member "Scripts" through the scripting writer: that goes in a
// Zolt::ComponentOps<Quor::Script> specialisation in this header (ecs/ComponentFamily.h).
#pragma once

namespace Quor {

// STUB: no data yet.
struct Script {};

}  // namespace Quor
