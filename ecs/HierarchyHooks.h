// The hierarchy steps of destroying and cloning entities. The parent/child links are components
// of the scene library, which is built on this one, so the world knows the hierarchy only through
// these hooks: which descendants a destruction takes along, how a child leaves its parent before
// it is destroyed (Hierarchy::Unparent, its world transform kept), how the top copy of a cloned
// child becomes top-level, and how a clone copies the source's children. The scene library
// installs them once at start-up (Quor::Hierarchy::InstallWorldHooks), before any other thread
// uses a world. Without them a world has no hierarchy: an entity is destroyed and cloned alone.
#pragma once
#include <vector>

#include "core/Types.h"

namespace Zolt {

class World;

struct HierarchyHooks {
  // Appends the descendants of `root` to `order`, each entity after its own descendants and its
  // earlier siblings (the order in which a hierarchy is destroyed); `root` itself is not
  // appended. Nothing for an entity without children.
  void (*collectDescendants)(World& world, u64 root, std::vector<u64>& order) = nullptr;
  // Detaches `entity` from its parent before it is destroyed; nothing when it has none.
  void (*detachFromParent)(World& world, u64 entity) = nullptr;
  // Makes the top copy of a cloned child top-level (called for the depth-0 copy only, before
  // the prefab tags are settled); nothing when the copy has no parent.
  void (*detachCopy)(World& world, u64 copy) = nullptr;
  // Copies the children of `source` below `copy`, in sibling order, each through
  // EntityManager::CloneEntity with `depth` + 1, and links them to the copy.
  void (*cloneChildren)(World& world, u64 source, u64 copy, u32 depth) = nullptr;
};

// Installs the hooks for every world of the process.
void SetHierarchyHooks(const HierarchyHooks& hooks);
// The installed hooks (members null until SetHierarchyHooks).
const HierarchyHooks& GetHierarchyHooks();

}  // namespace Zolt
