// The scripting rows of the resource type table (resources/ResourceTypes.h) and the reflected
// names of their classes, which must be the rows' type names. The engine enters the rows at
// start-up (engine/ResourceTypeTable.h) and calls RegisterScriptingResourceReflection with the
// other reflection registrations.
#pragma once
#include "resources/ResourceTypes.h"

// ".cs", "CSharpScripts", count-managed: CSharpScript
extern const ResourceTypeEntry kCSharpScriptResourceType;

// Registers the scripting resource classes under their reflected names; later calls do nothing.
void RegisterScriptingResourceReflection();
