// Placeholder of the Animator component (type id 7, serialized name "Animator"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Animator.
#pragma once
#include <rttr/rttr_enable.h>

#include "ecs/Entity.h"

namespace Quor {

// STUB: no data yet.
struct Animator : Zolt::Component {
  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
