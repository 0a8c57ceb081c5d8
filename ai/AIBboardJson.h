// Placeholder of the AIBboardJson resource class (files ".bb", reflected name "AIBlackboard"): it
// holds the class's place in the resource type table (resources/ResourceTypes.h) and loads and
// unloads nothing until the resource class itself replaces this file, keeping the name
// AIBboardJson.
#pragma once
#include "resources/Resource.h"

// A blackboard file.
class AIBboardJson : public Resource {
public:
  RTTR_ENABLE(Resource)
};
