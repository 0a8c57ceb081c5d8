// The entity operations that follow the hierarchy links: the subtree order in which a hierarchy
// is destroyed, the prefab and hierarchy steps of a clone, and the detaching of a child by its
// links. A parent has Quor::Parent (its first child); a child has Quor::Children (its parent and
// its previous and next sibling). The hooks of the scene library (ecs/HierarchyHooks.h) add the
// transform part.
//
// Hierarchies can come from files, so every walk checks each link against the entity it came
// from and is bounded: a broken or cyclic list ends the walk instead of looping or recursing
// without end.
#include "core/Log.h"
#include "ecs/Entity.h"
#include "ecs/EntityManager.h"
#include "ecs/HierarchyHooks.h"
#include "scene/Children.h"
#include "scene/Parent.h"

namespace Zolt {
namespace {

HierarchyHooks g_Hooks;

}  // namespace

void SetHierarchyHooks(const HierarchyHooks& hooks) { g_Hooks = hooks; }

const HierarchyHooks& GetHierarchyHooks() { return g_Hooks; }

namespace {

// `child` if it is a child of `parent` by its own link, else 0.
u64 ChildOf(EntityManager& entities, u64 parent, u64 child) {
  if (child == 0) return 0;
  const Quor::Children* links = entities.GetLive<Quor::Children>(child);
  return links != nullptr && links->Parent.num == parent ? child : 0;
}

// The first child of `parent`, or 0.
u64 FirstChild(EntityManager& entities, u64 parent) {
  const Quor::Parent* p = entities.GetLive<Quor::Parent>(parent);
  return p != nullptr ? ChildOf(entities, parent, p->Child.num) : 0;
}

// The sibling after `child` under `parent`, or 0.
u64 NextSibling(EntityManager& entities, u64 parent, u64 child) {
  const Quor::Children* links = entities.GetLive<Quor::Children>(child);
  return links != nullptr ? ChildOf(entities, parent, links->Next.num) : 0;
}

}  // namespace

void EntityManager::CollectSubtree(u64 id, std::vector<u64>& order) {
  struct Level {
    u64 entity = 0;     // the entity of this level
    u64 nextChild = 0;  // its child to visit next, 0 when all are visited
  };
  std::vector<Level> path{{id, FirstChild(*this, id)}};
  u32 visits = 0;  // bounds a cyclic hierarchy
  while (!path.empty()) {
    Level& top = path.back();
    if (top.nextChild != 0 && visits < kMaxEntities) {
      ++visits;
      const u64 child = top.nextChild;
      top.nextChild = NextSibling(*this, top.entity, child);  // read before the child is touched
      path.push_back({child, FirstChild(*this, child)});
      continue;
    }
    order.push_back(top.entity);
    path.pop_back();
  }
}

bool EntityManager::DetachFromParent(u64 child) {
  const Quor::Children* links = GetLive<Quor::Children>(child);
  if (links == nullptr) return false;
  const u64 parent = links->Parent.num;
  const u64 previous = links->Previous.num;
  const u64 next = links->Next.num;
  // Every change below may move rows: each value is looked up again.
  if (Quor::Parent* p = GetLive<Quor::Parent>(parent); p != nullptr && p->Child.num == child) {
    if (next != 0) {
      p->Child = next;
    } else {
      RemoveComponent<Quor::Parent>(parent);
    }
  }
  if (previous != 0) {
    if (Quor::Children* p = GetLive<Quor::Children>(previous)) p->Next = next;
  }
  if (next != 0) {
    if (Quor::Children* n = GetLive<Quor::Children>(next)) n->Previous = previous;
  }
  RemoveComponent<Quor::Children>(child);
  return true;
}

void EntityManager::FinishClone(u64 source, u64 clone, u32 depth) {
  if (depth == 0 && HasLive<Quor::Children>(clone)) {
    // The top copy of a child becomes top-level; the source's parent and siblings stay.
    const HierarchyHooks& hooks = GetHierarchyHooks();
    if (hooks.resetParentMatrix != nullptr) hooks.resetParentMatrix(*world, clone);
    RemoveComponent<Quor::Children>(clone);
  }
  if (HasLive<MasterPrefab>(clone)) {
    RemoveComponent<MasterPrefab>(clone);
    AddComponent<PrefabInstance>(clone);
    if (PrefabInstance* instance = GetLive<PrefabInstance>(clone)) instance->Entity = source;
  }
  if (HasLive<MasterPrefabChild>(clone)) RemoveComponent<MasterPrefabChild>(clone);
  if (HasLive<Quor::Parent>(source)) CloneChildren(source, clone, depth);
}

void EntityManager::CloneChildren(u64 source, u64 clone, u32 depth) {
  u64 previousCopy = 0;
  if (depth + 1 >= kMaxHierarchyDepth) {
    Core::Log::Core()->error(
        "Entity {0} is more than {1} levels deep in its hierarchy; its children are not cloned",
        source, kMaxHierarchyDepth);
  } else {
    u32 count = 0;  // bounds a cyclic sibling list
    for (u64 child = FirstChild(*this, source); child != 0 && count < kMaxEntities; ++count) {
      const u64 next = NextSibling(*this, source, child);
      const u64 copy = CloneEntity(child, 0, depth + 1);
      if (copy != 0) {
        if (previousCopy == 0) {
          if (Quor::Parent* p = GetLive<Quor::Parent>(clone)) p->Child = copy;
        } else if (Quor::Children* p = GetLive<Quor::Children>(previousCopy)) {
          p->Next = copy;
        }
        if (Quor::Children* links = GetLive<Quor::Children>(copy)) {
          links->Parent = clone;
          links->Previous = previousCopy;
          links->Next = 0;  // the following copy links itself in
        }
        previousCopy = copy;
      }
      child = next;
    }
  }
  // A copy whose children could not be copied is no parent: its Parent would name the
  // source's child.
  if (previousCopy == 0 && HasLive<Quor::Parent>(clone)) {
    RemoveComponent<Quor::Parent>(clone);
  }
}

}  // namespace Zolt
