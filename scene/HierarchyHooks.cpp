// The hierarchy steps the world runs through its hooks (ecs/HierarchyHooks.h): the descendants a
// destruction takes along, the detaching of a destroyed child, and the hierarchy part of a clone.
// A parent has Parent (its first child); a child has Children (its parent and its previous and
// next sibling).
//
// Hierarchies can come from files, so every walk checks each link against the entity it came
// from and is bounded: a broken or cyclic list ends the walk instead of looping or recursing
// without end.
#include <vector>

#include "core/Log.h"
#include "ecs/EntityManager.h"
#include "ecs/HierarchyHooks.h"
#include "ecs/World.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Parent.h"
#include "scene/Transform.h"

namespace Quor::Hierarchy {
namespace {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;

// `child` if it is a child of `parent` by its own link, else 0.
u64 ChildOf(Zolt::EntityManager& entities, u64 parent, u64 child) {
  if (child == 0) return 0;
  const Children* links = entities.GetComponent<Children>(child);
  return links != nullptr && links->Parent.num == parent ? child : 0;
}

// The first child of `parent`, or 0.
u64 FirstChild(Zolt::EntityManager& entities, u64 parent) {
  const Parent* p = entities.GetComponent<Parent>(parent);
  return p != nullptr ? ChildOf(entities, parent, p->Child.num) : 0;
}

// The sibling after `child` under `parent`, or 0.
u64 NextSibling(Zolt::EntityManager& entities, u64 parent, u64 child) {
  const Children* links = entities.GetComponent<Children>(child);
  return links != nullptr ? ChildOf(entities, parent, links->Next.num) : 0;
}

void CollectDescendants(Zolt::World& world, u64 root, std::vector<u64>& order) {
  Zolt::EntityManager& entities = world.entityManager;
  const u64 first = FirstChild(entities, root);
  if (first == 0) return;
  struct Level {
    u64 entity = 0;     // the entity of this level
    u64 nextChild = 0;  // its child to visit next, 0 when all are visited
  };
  std::vector<Level> path{{root, first}};
  u32 visits = 0;  // bounds a cyclic hierarchy
  while (!path.empty()) {
    Level& top = path.back();
    if (top.nextChild != 0 && visits < Zolt::kMaxEntities) {
      ++visits;
      const u64 child = top.nextChild;
      top.nextChild = NextSibling(entities, top.entity, child);  // read before the child is touched
      path.push_back({child, FirstChild(entities, child)});
      continue;
    }
    if (top.entity != root) order.push_back(top.entity);
    path.pop_back();
  }
}

void DetachFromParent(Zolt::World& world, u64 entity) {
  if (Zolt::World::HasComponent<Children>(&world, entity)) Unparent(world, entity);
}

void DetachCopy(Zolt::World& world, u64 copy) {
  if (!Zolt::World::HasComponent<Children>(&world, copy)) return;
  if (Transform* t = Zolt::World::GetComponent<Transform>(&world, copy)) {
    t->SetParentMatrix(Mat4x4::Identity());
    // The copies of the old parent's pose go too, or the setters would still apply them.
    t->ParentPosition = Vec3(0.0f, 0.0f, 0.0f);
    t->ParentScale = Vec3(1.0f, 1.0f, 1.0f);
    t->ParentRotation = Quaternion();
    t->ParentEulerAngles = Vec3(0.0f, 0.0f, 0.0f);
  }
  Zolt::World::RemoveComponent<Children>(&world, copy);
}

void CloneChildren(Zolt::World& world, u64 source, u64 copy, u32 depth) {
  Zolt::EntityManager& entities = world.entityManager;
  if (!entities.HasComponent<Parent>(source)) return;
  u64 previousCopy = 0;
  if (depth + 1 >= Zolt::kMaxHierarchyDepth) {
    Core::Log::Core()->error(
        "Entity {0} is more than {1} levels deep in its hierarchy; its children are not cloned",
        source, Zolt::kMaxHierarchyDepth);
  } else {
    u32 count = 0;  // bounds a cyclic sibling list
    for (u64 child = FirstChild(entities, source); child != 0 && count < Zolt::kMaxEntities; ++count) {
      const u64 next = NextSibling(entities, source, child);
      const u64 childCopy = entities.CloneEntity(child, 0, depth + 1);
      if (childCopy != 0) {
        if (previousCopy == 0) {
          if (Parent* p = entities.GetComponent<Parent>(copy)) p->Child = childCopy;
        } else if (Children* p = entities.GetComponent<Children>(previousCopy)) {
          p->Next = childCopy;
        }
        if (Children* links = entities.GetComponent<Children>(childCopy)) {
          links->Parent = copy;
          links->Previous = previousCopy;
          links->Next = 0;  // the following copy links itself in
        }
        previousCopy = childCopy;
      }
      child = next;
    }
  }
  // A copy whose children could not be copied is no parent: its Parent would name the
  // source's child.
  if (previousCopy == 0 && entities.HasComponent<Parent>(copy)) entities.RemoveComponent<Parent>(copy);
}

}  // namespace

void InstallWorldHooks() {
  Zolt::HierarchyHooks hooks;
  hooks.collectDescendants = &CollectDescendants;
  hooks.detachFromParent = &DetachFromParent;
  hooks.detachCopy = &DetachCopy;
  hooks.cloneChildren = &CloneChildren;
  Zolt::SetHierarchyHooks(hooks);
}

}  // namespace Quor::Hierarchy
