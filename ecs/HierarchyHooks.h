// The two steps of destroying and cloning entities that belong to the scene library, which is
// built on this one: detaching a child from its parent while keeping its world transform
// (Hierarchy::Unparent) and giving an entity an identity parent matrix
// (Transform::SetParentMatrix). The scene library installs them once at start-up, before any
// other thread uses a world. Until then the world detaches a child through its links alone
// (Zolt::EntityManager::DetachFromParent) and leaves transforms as they are.
#pragma once
#include "core/Types.h"

namespace Zolt {

class World;

struct HierarchyHooks {
  // Detaches `child` (which has Children) from its parent; it becomes a top-level entity.
  void (*unparent)(World& world, u64 child) = nullptr;
  // Sets the parent matrix of the entity's Transform to the identity; nothing without one.
  void (*resetParentMatrix)(World& world, u64 entity) = nullptr;
};

// Installs the hooks for every world of the process.
void SetHierarchyHooks(const HierarchyHooks& hooks);
// The installed hooks (members null until SetHierarchyHooks).
const HierarchyHooks& GetHierarchyHooks();

}  // namespace Zolt
