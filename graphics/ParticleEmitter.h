// Placeholder of the ParticleEmitter component (type id 21, serialized name "ParticleEmitter"): it
// holds the type's place in the entity world's type table (ecs/TypeTable.h) until the component
// itself replaces this file, keeping the name Quor::ParticleEmitter.
#pragma once

namespace Quor {

// STUB: no data yet.
struct ParticleEmitter {};

}  // namespace Quor
