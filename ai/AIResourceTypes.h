// The artificial intelligence rows of the resource type table (resources/ResourceTypes.h) and
// the reflected names of their classes, which must be the rows' type names. The engine enters the
// rows at start-up (engine/ResourceTypeTable.h) and calls RegisterAIResourceReflection with the
// other reflection registrations.
#pragma once
#include "resources/ResourceTypes.h"

// ".bt", "AIBehaviorTree", on demand: AIBTreeJson
extern const ResourceTypeEntry kAIBTreeResourceType;
// ".bb", "AIBlackboard", on demand: AIBboardJson
extern const ResourceTypeEntry kAIBboardResourceType;

// Registers the artificial intelligence resource classes (behaviour trees, blackboards) under
// their reflected names; later calls do nothing.
void RegisterAIResourceReflection();
