// Placeholder of the UIElement component (type id 18, serialized name "UIElement"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::UIElement.
#pragma once

namespace Quor {

// STUB: no data yet.
struct UIElement {};

}  // namespace Quor
