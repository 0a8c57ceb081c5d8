// The six contact events of the physics world, one channel each (Core::Event). Each names the two
// entities of a touching pair, the smaller id first. PhysicsWorld::DispatchContactEvents
// publishes them once per fixed step on the main thread: the collision events for pairs of rigid
// bodies, the trigger events for a trigger object and a rigid body.
#pragma once
#include "core/Types.h"

// Two rigid bodies started touching in the latest step.
struct CollisionEnter {
  u64 entityA = 0;  // the smaller entity id of the pair
  u64 entityB = 0;  // the larger entity id
};
// Two rigid bodies touch after the latest step (also in the step they started).
struct CollisionStay {
  u64 entityA = 0;  // the smaller entity id of the pair
  u64 entityB = 0;  // the larger entity id
};
// Two rigid bodies that touched in the step before no longer touch.
struct CollisionExit {
  u64 entityA = 0;  // the smaller entity id of the pair
  u64 entityB = 0;  // the larger entity id
};
// A rigid body started touching a trigger object.
struct TriggerEnter {
  u64 entityA = 0;  // the smaller entity id of the pair
  u64 entityB = 0;  // the larger entity id
};
// A rigid body touches a trigger object after the latest step.
struct TriggerStay {
  u64 entityA = 0;  // the smaller entity id of the pair
  u64 entityB = 0;  // the larger entity id
};
// A rigid body and a trigger object that touched in the step before no longer touch.
struct TriggerExit {
  u64 entityA = 0;  // the smaller entity id of the pair
  u64 entityB = 0;  // the larger entity id
};
