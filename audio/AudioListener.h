// Placeholder of the AudioListener component (type id 16, serialized name "AudioListener"): it
// holds the type's place in the entity world's type table (ecs/TypeTable.h) until the component
// itself replaces this file, keeping the name Quor::AudioListener.
#pragma once
#include <rttr/rttr_enable.h>

#include "ecs/Entity.h"

namespace Quor {

// STUB: no data yet.
struct AudioListener : Zolt::Component {
  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
