// The reflection registrations of the scene components and resource classes. Registrations are explicit calls made at
// start-up (and by tests), never static initialisers, which the linker drops from static
// libraries.
#pragma once

namespace Quor {

// Registers the resources library's types (RegisterResourceReflection), every scene component
// type (Transform, Parent, Children, CatmullRomSpline3D) and the scene resource classes; later
// calls do nothing.
void RegisterSceneReflection();

// Registers Parent ("Parent": "Child") and Children ("Children": "Parent", "Previous", "Next"),
// both hidden from the inspector; later calls do nothing.
void RegisterHierarchyReflection();

// Registers the scene resource classes Subscene, Scene and Prefab (with its property "Entity")
// under their reflected names, the type names of their rows (scene/SceneResourceTypes.h); later
// calls do nothing.
void RegisterSceneResourceReflection();

}  // namespace Quor
