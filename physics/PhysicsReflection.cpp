// Registers every reflected type of the physics subsystem.
#include "physics/PhysicsReflection.h"

#include "physics/CollisionSettings.h"
#include "physics/Rigidbody.h"
#include "physics/SpringJoint.h"

namespace Quor {

void RegisterPhysicsReflection() {
  RegisterRigidbodyReflection();
  RegisterSpringJointReflection();
  Physics::RegisterCollisionSettingsReflection();
}

}  // namespace Quor
