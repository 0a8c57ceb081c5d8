// Placeholder of the AIWaypoints component (type id 10, serialized name "AIWaypoints"): it holds
// the type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::AIWaypoints.
#pragma once
#include <rttr/rttr_enable.h>

#include "ecs/Entity.h"

namespace Quor {

// STUB: no data yet.
struct AIWaypoints : Zolt::Component {
  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
