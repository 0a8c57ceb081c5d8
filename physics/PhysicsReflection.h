// The reflection of the physics subsystem's types: the Rigidbody with "ColliderShape", the
// SpringJoint, "CollisionSettings" and "CollisionMatrix". One explicit call at start-up (and
// by the physics tests); later calls do nothing.
#pragma once

namespace Quor {

void RegisterPhysicsReflection();

}  // namespace Quor
