// Registers every reflected type of the physics subsystem.
#include "physics/PhysicsReflection.h"

#include "physics/CollisionSettings.h"
#include "physics/Rigidbody.h"

namespace Quor {

void RegisterPhysicsReflection() {
  RegisterRigidbodyReflection();
  Physics::RegisterCollisionSettingsReflection();
}

}  // namespace Quor
