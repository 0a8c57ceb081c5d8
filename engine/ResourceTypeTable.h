// The engine's resource type table: the rows every subsystem defines beside its resource classes
// (resources/ResourceTypes.h explains a row), composed here in the order the engine enters them
// into its resource manager at start-up:
//
//    1 ".subscene"  "Subscene"             on demand  scene/SceneResourceTypes.h
//    2 ".scene"     "Scene"                on demand  scene/SceneResourceTypes.h
//    3 ".prefab"    "Prefab"               on demand  scene/SceneResourceTypes.h
//    4 ".model"     "Model"                           resources/ResourceTypes.h
//    5 ".tex"       "Texture"                         resources/ResourceTypes.h
//    6 ".cs"        "CSharpScripts"                   scripting/ScriptingResourceTypes.h
//    7 ".ogg"       "Audio"                           audio/AudioResourceTypes.h
//    8 ".ttf"       "Font"                            resources/ResourceTypes.h
//    9 ".modelanim" "ModelAnim" (Animation)           animation/AnimationResourceTypes.h
//   10 ".animcon"   "AnimationController"             animation/AnimationResourceTypes.h
//   11 ".bt"        "AIBehaviorTree"       on demand  ai/AIResourceTypes.h
//   12 ".bb"        "AIBlackboard"         on demand  ai/AIResourceTypes.h
//
// Every meta version is 1. A subsystem that adds a resource type defines its row next to its
// class and adds it here (CONTRIBUTING.md, "Plugging a subsystem in").
#pragma once
#include <array>
#include <cstddef>

#include "resources/ResourceTypes.h"

class ResourceManager;

// Number of rows of the table.
inline constexpr std::size_t kResourceTypeCount = 12;

// The rows in the table's order.
const std::array<const ResourceTypeEntry*, kResourceTypeCount>& ResourceTypeTable();
// Enters every row of the table into `manager`, in the table's order.
void RegisterResourceTypes(ResourceManager& manager);
