// The scene library's rows of the resource type table (resources/ResourceTypes.h): sub-scenes,
// scenes and prefabs, all loaded on demand by their users. The engine enters them at start-up
// (engine/ResourceTypeTable.h); their reflected names are registered by
// RegisterSceneResourceReflection (scene/SceneReflection.h).
#pragma once
#include "resources/ResourceTypes.h"

// ".subscene", "Subscene", on demand: Subscene
extern const ResourceTypeEntry kSubsceneResourceType;
extern const ResourceTypeEntry kSceneResourceType;     // ".scene", "Scene", on demand: Scene
extern const ResourceTypeEntry kPrefabResourceType;    // ".prefab", "Prefab", on demand: Prefab
