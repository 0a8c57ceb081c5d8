// Placeholder of the AIBTreeJson resource class (files ".bt", reflected name "AIBehaviorTree"): it
// holds the class's place in the resource type table (resources/ResourceTypes.h) and loads and
// unloads nothing until the resource class itself replaces this file, keeping the name AIBTreeJson.
#pragma once
#include "resources/Resource.h"

// A behaviour-tree file.
class AIBTreeJson : public Resource {
public:
  RTTR_ENABLE(Resource)
};
