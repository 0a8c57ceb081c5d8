// Placeholder of the UICheckbox component (type id 24, serialized name "UICheckbox"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::UICheckbox.
#pragma once

namespace Quor {

// STUB: no data yet.
struct UICheckbox {};

}  // namespace Quor
