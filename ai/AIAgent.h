// Placeholder of the AIAgent component (type id 12, serialized name "AIAgent"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::AIAgent.
#pragma once
#include <rttr/rttr_enable.h>

#include "ecs/Entity.h"

namespace Quor {

// STUB: no data yet.
struct AIAgent : Zolt::Component {
  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
