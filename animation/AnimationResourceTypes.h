// The animation rows of the resource type table (resources/ResourceTypes.h) and the reflected
// names of their classes, which must be the rows' type names. The engine enters the rows at
// start-up (engine/ResourceTypeTable.h) and calls RegisterAnimationResourceReflection with the
// other reflection registrations.
#pragma once
#include "resources/ResourceTypes.h"

// ".modelanim", "ModelAnim", count-managed: Animation
extern const ResourceTypeEntry kAnimationResourceType;
// ".animcon", "AnimationController", count-managed
extern const ResourceTypeEntry kAnimationControllerResourceType;

// Registers the animation resource classes under their reflected names ("ModelAnim" without
// properties, "AnimationController" with its three) and the controller's parts ("ParameterType",
// "ConditionPredicate", "ParameterValue", "AnimationParameter", "Condition",
// "AnimationTransition", "AnimationState"); later calls do nothing.
void RegisterAnimationResourceReflection();
