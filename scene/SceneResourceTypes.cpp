// The rows of the scene resource classes.
#include "scene/SceneResourceTypes.h"

#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/Subscene.h"

// Ties each scene file extension to a type name and a MakeResource factory; the header's extern
// declarations give these const rows external linkage.
const ResourceTypeEntry kSubsceneResourceType{".subscene", "Subscene", true, 1, &MakeResource<Subscene>};
const ResourceTypeEntry kSceneResourceType{".scene", "Scene", true, 1, &MakeResource<Scene>};
const ResourceTypeEntry kPrefabResourceType{".prefab", "Prefab", true, 1, &MakeResource<Prefab>};
