// Placeholder of the Animation resource class (files ".modelanim", reflected name "ModelAnim"): it
// holds the class's place in the resource type table (resources/ResourceTypes.h) and loads and
// unloads nothing until the resource class itself replaces this file, keeping the name Animation.
#pragma once
#include "resources/Resource.h"

// A converted animation clip.
class Animation : public Resource {
public:
  RTTR_ENABLE(Resource)
};
