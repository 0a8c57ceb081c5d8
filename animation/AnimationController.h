// Placeholder of the AnimationController resource class (files ".animcon", reflected name
// "AnimationController"): it holds the class's place in the resource type table
// (resources/ResourceTypes.h) and loads and unloads nothing until the resource class itself
// replaces this file, keeping the name AnimationController.
#pragma once
#include "resources/Resource.h"

// An animation controller file.
class AnimationController : public Resource {
public:
  RTTR_ENABLE(Resource)
};
