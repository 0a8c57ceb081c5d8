// Quor::Hierarchy: the free functions that change and walk the parent/child links of a world's
// entities (Quor::Parent on a parent, Quor::Children on each child) and keep them consistent:
// - an entity has Children exactly when it has a parent, whose id its Parent link holds;
// - an entity has Parent exactly when it has a child, the first of its list;
// - along a parent's list each child's Next is the following child (0 after the last) and each
//   child's Previous the preceding one (0 for the first);
// - no entity is its own ancestor: SetParent refuses a link that would close a cycle.
// Attaching and detaching keep the child's world transform.
//
// Links also come from files, so nothing here trusts them: every walk checks each step (the child
// exists, names this parent, and its neighbour names it back), stops a list at the first broken
// or cyclic link with a warning on "APP", and visits at most kMaxLinks entities, so no walk runs
// forever or reads through a missing record.
//
// Adding or removing Parent or Children moves an entity to another archetype, which moves its
// values: every component is looked up again after each such step. The functions run on the main
// thread or in a job whose pass does not walk the archetypes they change.
#pragma once
#include <functional>

#include "core/Types.h"
#include "ecs/EntityTable.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

struct Parent;
struct Children;
struct Transform;

namespace Hierarchy {

// Most entities one walk visits: a world holds no more live entities than this, so only a cycle
// can reach it.
inline constexpr u32 kMaxLinks = Zolt::kMaxEntities;

// The link components and the transform of one entity, found with one entity-table lookup. The
// pointers are valid until the next structural change of the world.
struct Node {
  bool exists = false;             // the world has the entity
  Parent* parent = nullptr;        // its Parent (it has children), or null
  Children* children = nullptr;    // its Children (it has a parent), or null
  Transform* transform = nullptr;  // its Transform, or null
};

// The node of entity `id` (exists false, all null, when the world has no such entity).
Node FindNode(Zolt::World& world, u64 id);

// FindNode without the test for a row destroyed during a pass (one memory access less per
// entity): for walks during which nothing is destroyed, such as the parenting pass. A destroyed
// row still holds its values until the pass ends, so nothing invalid is read.
Node FindNodeInPass(Zolt::World& world, u64 id);

// Makes `child` the first child of `parent`, keeping the child's world transform. A child that
// already has a parent is detached from it first. Refused (false, with a warning) when either
// entity does not exist, when they are the same entity, or when `child` is an ancestor of
// `parent` (the link would close a cycle).
bool SetParent(Zolt::World& world, u64 parent, u64 child);

// Detaches `child` from its parent; it becomes a top-level entity whose local transform is its
// world one. The parent loses Parent when this was its last child. False when `child` has no
// parent (or does not exist).
bool Unparent(Zolt::World& world, u64 child);

// Calls `f` with each direct child of `id`, in list order; nothing when `id` has no children.
// The next link is read before each call, so `f` may detach or queue the child it is given.
void ForEachChild(Zolt::World& world, u64 id, const std::function<void(u64)>& f);

// Calls `f` with every descendant of `id`, depth first: each entity before its own children,
// siblings in list order. As in ForEachChild, `f` may detach the entity it is given.
void ForEachDescendant(Zolt::World& world, u64 id, const std::function<void(u64)>& f);

// Swaps `id` with its previous sibling. False (nothing changed) when it is the first child, has
// no parent, or its links are broken.
bool MoveUp(Zolt::World& world, u64 id);

// Swaps `id` with its next sibling. False (nothing changed) when it is the last child, has no
// parent, or its links are broken.
bool MoveDown(Zolt::World& world, u64 id);

// True when `ancestor` is `id`'s parent, its parent's parent, and so on.
bool IsAncestor(Zolt::World& world, u64 ancestor, u64 id);

// True when the parent links above `id` come back to an entity they passed already (a cycle read
// from a file, an entity parented to itself). Links that end at a missing parent are no cycle.
bool InParentCycle(Zolt::World& world, u64 id);

// Installs the world's hierarchy steps (ecs/HierarchyHooks.h, scene/HierarchyHooks.cpp): a
// destruction takes the descendants along, children first; destroying a child detaches it with
// Unparent (its world transform kept); the top copy of a cloned child gets an identity parent
// matrix (so its local pose becomes its world pose), loses its copies of the old parent's pose
// and its Children; a clone copies the source's children in sibling order. Called once at
// start-up, before any other thread uses a world.
void InstallWorldHooks();

}  // namespace Hierarchy
}  // namespace Quor
