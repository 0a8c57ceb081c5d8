// Quor::ParentingSystem: keeps child transforms in step with their parents and passes the
// Zolt::Disabled tag down the hierarchy.
//
// Every update (and at play start) it walks every hierarchy from its root (an entity with
// Parent and without Children that is neither disabled, in a disabled sub-scene, nor part of a
// prefab master): a child whose parent's HierarchyDirty is set gets the parent's world matrix
// (Transform::SetParentMatrix) and copies of its world position, rotation, scale and Euler
// angles; every node's children are walked whether or not the node itself changed, so a change
// deep in a tree reaches its own subtree; every visited HierarchyDirty is cleared. A hierarchy
// with no marked node would come out of that walk unchanged, so it is not walked at all: the
// flags are first read column by column to find the roots of the marked ones. Roots are walked
// in a parallel pass over the roots (ranges of rows on several threads); each entity has one
// parent, so two threads never touch the same Transform.
//
// Disabling an entity tags its children, whose own added-tag events tag theirs in turn; the
// spread stops below a child that already had the tag. Enabling removes the tag the same way.
//
// The world groups hold two instances: one in the fixed-step group after physics and one at the
// head of the frame group. Links may come from files: the walk follows only children that name
// their parent back and siblings that link both ways, skips an entity without Transform together
// with its descendants, and visits at most Hierarchy::kMaxLinks entities per root.
#pragma once
#include <vector>

#include "core/Event.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "ecs/Tags.h"
#include "ecs/WorldEvents.h"
#include "scene/Children.h"
#include "scene/Parent.h"
#include "scene/PlayEvents.h"
#include "scene/Transform.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

class ParentingSystem : public Zolt::System {
public:
  // The roots of the hierarchies it walks.
  using RootsQuery =
      Zolt::Query<Zolt::Components<const Zolt::Entity, Parent>, Zolt::Tags<>,
                  Zolt::Exclude<Zolt::Disabled, Zolt::SceneDisabled, Zolt::MasterPrefab,
                                Zolt::MasterPrefabChild, Children>>;

  // The roots again with their Transform, and every child: read first, one HierarchyDirty per
  // row, to find the hierarchies that hold a marked node.
  using DirtyRootsQuery =
      Zolt::Query<Zolt::Components<const Zolt::Entity, const Transform, const Parent>, Zolt::Tags<>,
                  Zolt::Exclude<Zolt::Disabled, Zolt::SceneDisabled, Zolt::MasterPrefab,
                                Zolt::MasterPrefabChild, Children>>;
  using DirtyChildrenQuery =
      Zolt::Query<Zolt::Components<const Zolt::Entity, const Transform, const Children>,
                  Zolt::Tags<>, Zolt::NoExclusions>;

  // A system over `world`'s hierarchies.
  explicit ParentingSystem(Zolt::World* world);
  ~ParentingSystem() override = default;
  ParentingSystem(const ParentingSystem&) = delete;
  ParentingSystem& operator=(const ParentingSystem&) = delete;

  // Subscribes, in this order, the play-start handler to PlayInit, the disable handler to
  // ComponentAdded<Disabled> and the enable handler to ComponentRemoved<Disabled> (once; they
  // end with Shutdown or the system's destruction).
  void Init() override;
  // Unsubscribes the three handlers.
  void Shutdown() override;
  // The hierarchy walk over every root.
  void Update() override;

  // The walk below one node `parent` whose list starts at `first`: each child's parent matrix
  // and copies are refreshed when `parent` is marked HierarchyDirty, then its own children are
  // walked; every visited HierarchyDirty, `parent`'s included, ends cleared. Nothing when
  // `parent` has no Transform.
  static void UpdateChildTransforms(Zolt::World& world, u64 parent, u64 first);

  // The root above `id` (the first entity without Children up its parent links; `id` itself
  // when it has no parent), or 0 when the links up end at a missing entity or go round in a
  // circle.
  static u64 RootOf(Zolt::World& world, u64 id);

private:
  // Walks every hierarchy that holds a node marked HierarchyDirty (one parallel pass over the
  // roots). A hierarchy without one would come out of the walk exactly as it went in, so it is
  // skipped: an unchanged hierarchy costs one flag read per entity, in column order.
  void WalkHierarchies();

  // Play start (and every scene switch during play): the same walk. Returns false.
  static bool OnPlayInit(void* context, PlayInit event);
  // Tags every direct child of the entity that lacks Zolt::Disabled. Returns false.
  static bool OnDisabled(void* context, Zolt::ComponentAdded<Zolt::Disabled> event);
  // Takes Zolt::Disabled from every direct child that carries it. Returns false.
  static bool OnEnabled(void* context, Zolt::ComponentRemoved<Zolt::Disabled> event);

  Zolt::World* m_World = nullptr;     // the world whose hierarchies it keeps
  std::vector<u64> m_Marked;          // roots of the hierarchies to walk this time, sorted
  std::vector<u64> m_MarkedChildren;  // children marked HierarchyDirty this time
  Core::Event::Subscriptions m_Subscriptions;  // the three handlers, from Init to Shutdown
};

}  // namespace Quor
