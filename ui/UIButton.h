// Placeholder of the UIButton component (type id 23, serialized name "UIButton"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::UIButton.
#pragma once

namespace Quor {

// STUB: no data yet.
struct UIButton {};

}  // namespace Quor
