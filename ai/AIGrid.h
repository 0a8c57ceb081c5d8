// Placeholder of the AIGrid component (type id 11, serialized name "AIGrid"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::AIGrid.
#pragma once
#include <rttr/rttr_enable.h>

#include "ecs/Entity.h"

namespace Quor {

// STUB: no data yet.
struct AIGrid : Zolt::Component {
  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
