// The entity-component root: registry first (Zolt::Entity as id 0), then the one world.
#include "ecs/EcsContext.h"

namespace Zolt {

EcsContext::EcsContext() { worlds.push_back(std::make_unique<World>(this)); }

}  // namespace Zolt
