// Placeholder of the AIBTree component (type id 13, serialized name "AIBTree"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::AIBTree.
#pragma once
#include <rttr/rttr_enable.h>

#include "ecs/Entity.h"

namespace Quor {

// STUB: no data yet.
struct AIBTree : Zolt::Component {
  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
