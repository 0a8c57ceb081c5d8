// Placeholder of the UISlider component (type id 25, serialized name "UISlider"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::UISlider.
#pragma once

namespace Quor {

// STUB: no data yet.
struct UISlider {};

}  // namespace Quor
