// The entity operations that follow the hierarchy: the subtree a destruction takes along, the
// prefab and hierarchy steps of a clone. The hierarchy itself (its links and transforms) belongs
// to the scene library and reaches the world through the hooks of ecs/HierarchyHooks.h.
#include "ecs/Entity.h"
#include "ecs/EntityManager.h"
#include "ecs/HierarchyHooks.h"

namespace Zolt {
namespace {

HierarchyHooks g_Hooks;

}  // namespace

void SetHierarchyHooks(const HierarchyHooks& hooks) { g_Hooks = hooks; }

const HierarchyHooks& GetHierarchyHooks() { return g_Hooks; }

void EntityManager::CollectDescendants(u64 id, std::vector<u64>& order) {
  if (g_Hooks.collectDescendants != nullptr) g_Hooks.collectDescendants(*world, id, order);
}

void EntityManager::FinishClone(u64 source, u64 clone, u32 depth) {
  // The top copy of a child becomes top-level; the source's parent and siblings stay.
  const EntityLocation* record = FindLive(clone);
  if (record == nullptr) return;
  const bool hasParent = HasHierarchyType(*record, HierarchyType::Parent);
  if (depth == 0 && g_Hooks.detachCopy != nullptr &&
      HasHierarchyType(*record, HierarchyType::Children)) {
    g_Hooks.detachCopy(*world, clone);
  }
  if (HasLive<MasterPrefab>(clone)) {
    RemoveComponent<MasterPrefab>(clone);
    AddComponent<PrefabInstance>(clone);
    if (PrefabInstance* instance = GetLive<PrefabInstance>(clone)) instance->Entity = source;
  }
  if (HasLive<MasterPrefabChild>(clone)) RemoveComponent<MasterPrefabChild>(clone);
  // The copy has the source's types, so only a copy with Parent has children to copy.
  if (g_Hooks.cloneChildren != nullptr && hasParent) {
    g_Hooks.cloneChildren(*world, source, clone, depth);
  }
}

}  // namespace Zolt
