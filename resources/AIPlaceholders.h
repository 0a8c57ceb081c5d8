// Placeholders of the artificial-intelligence subsystem's resource classes for ".bt" behaviour
// trees and ".bb" blackboards: they load and unload nothing until that subsystem replaces this
// file with the real classes (same names, reflected names "AIBehaviorTree" and "AIBlackboard").
#pragma once
#include "resources/Resource.h"

// A behaviour-tree file (placeholder).
class AIBTreeJson : public Resource {
public:
  RTTR_ENABLE(Resource)
};

// A blackboard file (placeholder).
class AIBboardJson : public Resource {
public:
  RTTR_ENABLE(Resource)
};
