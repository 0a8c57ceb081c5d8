// Placeholder of the AudioSource component (type id 15, serialized name "AudioSource"): it holds
// the type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::AudioSource.
#pragma once

namespace Quor {

// STUB: no data yet.
struct AudioSource {};

}  // namespace Quor
