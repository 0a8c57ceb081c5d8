// The reflection registrations of the scene components. Registrations are explicit calls made at
// start-up (and by tests), never static initialisers, which the linker drops from static
// libraries.
#pragma once

namespace Quor {

// Registers every scene component type (Transform, Parent, Children, CatmullRomSpline3D); later
// calls do nothing.
void RegisterSceneReflection();

// Registers Parent ("Parent": "Child") and Children ("Children": "Parent", "Previous", "Next"),
// both hidden from the inspector; later calls do nothing.
void RegisterHierarchyReflection();

// Registers the scene resource classes Subscene, Scene and Prefab (with its property "Entity")
// under their reflected names. Called once by RegisterResourceReflection (resources/Resource.h),
// which registers every resource class.
void RegisterSceneResourceReflection();

}  // namespace Quor
