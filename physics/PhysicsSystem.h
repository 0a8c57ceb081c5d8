// Quor::PhysicsSystem, first system of the fixed-step group. STUB: a stand-in that holds the
// system's place and display name ("PhysicsSystem") in the system groups until the physics
// subsystem replaces this file, keeping the name; its Init, Shutdown and Update do nothing.
#pragma once
#include "ecs/System.h"

namespace Quor {

class PhysicsSystem final : public Zolt::System {
public:
  // Nothing to set up yet.
  void Init() override {}
  // Nothing to undo yet.
  void Shutdown() override {}
  // One fixed step of the physics world: nothing yet.
  void Update() override {}
};

}  // namespace Quor
