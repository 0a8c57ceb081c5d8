// Zolt::EcsContext: the root of the entity-component library, owned by the engine for its whole
// life: the worlds (the engine creates exactly one) and the type registry.
#pragma once
#include <memory>
#include <vector>

#include "core/Types.h"
#include "ecs/ComponentRegistry.h"
#include "ecs/World.h"

namespace Zolt {

class EcsContext {
public:
  // Builds the registry (Zolt::Entity as id 0) and one world.
  EcsContext();
  EcsContext(const EcsContext&) = delete;
  EcsContext& operator=(const EcsContext&) = delete;

  // The world the engine runs.
  World* ActiveWorld() { return worlds[activeWorld].get(); }

  u32 activeWorld = 0;                         // index of the world the engine runs
  std::vector<std::unique_ptr<World>> worlds;  // the worlds
  ComponentRegistry registry;                  // the type registry
};

}  // namespace Zolt
