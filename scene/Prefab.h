// Placeholder of the Prefab resource class (files ".prefab", reflected name "Prefab"): it holds the
// class's place in the resource type table (resources/ResourceTypes.h) and loads and unloads
// nothing until the resource class itself replaces this file, keeping the name Prefab.
#pragma once
#include "resources/Resource.h"

// A prefab: a master entity tree that instances are cloned from.
class Prefab : public Resource {
public:
  RTTR_ENABLE(Resource)
};
