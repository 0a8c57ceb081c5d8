// Placeholder of the UIText component (type id 19, serialized name "UIText"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::UIText.
#pragma once

namespace Quor {

// STUB: no data yet.
struct UIText {};

}  // namespace Quor
