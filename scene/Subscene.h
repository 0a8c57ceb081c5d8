// Placeholder of the Subscene resource class (files ".subscene", reflected name "Subscene"): it
// holds the class's place in the resource type table (resources/ResourceTypes.h) and loads and
// unloads nothing until the resource class itself replaces this file, keeping the name Subscene.
#pragma once
#include "resources/Resource.h"

// A sub-scene: a group of entities of a scene.
class Subscene : public Resource {
public:
  RTTR_ENABLE(Resource)
};
