// The hierarchy functions: attaching and detaching with the world transform kept, checked walks
// over the sibling lists, and the sibling swaps.
#include "scene/Hierarchy.h"

#include <vector>

#include "core/Log.h"
#include "core/MathFunctions.h"
#include "ecs/Archetype.h"
#include "ecs/ComponentFamily.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "scene/Children.h"
#include "scene/Parent.h"
#include "scene/Transform.h"

namespace Quor::Hierarchy {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;

namespace {

// The value of the column holding `typeHash` at `row`, or null when the archetype has no such
// column.
template <typename T>
T* ValueAt(const Zolt::ArchetypeStorage& storage, i32 row) {
  const i32 column = storage.ColumnOf(Zolt::DescriptorOf<T>().typeHash);
  if (column < 0) return nullptr;
  return static_cast<T*>(storage.Value(static_cast<u64>(column), static_cast<u32>(row)));
}

// `c` is a child of `parent` by its own link.
bool IsChildOf(const Node& c, u64 parent) {
  return c.children != nullptr && c.children->Parent.num == parent;
}

void WarnBrokenLink(u64 parent, u64 child, const char* what) {
  Core::Log::App()->warn("Hierarchy: the children of {0} end at {1}: {2}", parent, child, what);
}

// The sibling after `c` (a checked child of `parent`, whose list starts at `first`): 0 after the
// last child, and also, with a warning, when the link names an entity that does not name `c` back
// or leads back to the first child.
u64 CheckedNext(Zolt::World& world, u64 parent, u64 first, u64 c, const Node& node) {
  const u64 next = node.children->Next.num;
  if (next == 0) return 0;
  if (next == first || next == c) {
    WarnBrokenLink(parent, c, "the next link leads back into the list");
    return 0;
  }
  const Node n = FindNode(world, next);
  if (!IsChildOf(n, parent) || n.children->Previous.num != c) {
    WarnBrokenLink(parent, c, "the next sibling is missing or does not link back");
    return 0;
  }
  return next;
}

// The first child of `id` when it checks out as a child of `id`; else 0 (with a warning when
// `id` names a first child that does not name it back).
u64 CheckedFirstChild(Zolt::World& world, u64 id) {
  const Node p = FindNode(world, id);
  if (p.parent == nullptr) return 0;
  const u64 first = p.parent->Child.num;
  if (first == 0) return 0;
  if (!IsChildOf(FindNode(world, first), id)) {
    WarnBrokenLink(id, first, "the first child is missing or names another parent");
    return 0;
  }
  return first;
}

void WarnTooManyLinks(u64 id) {
  Core::Log::App()->warn(
      "Hierarchy: the links below {0} reach more than {1} entities; the walk "
      "stops (the links form a cycle)",
      id, kMaxLinks);
}

// Re-expresses the child's world pose in the space of the parent's world matrix `wp`, after the
// child's parent copies have been set from the parent.
void KeepWorldPose(Transform& child, const Transform& parent, const Mat4x4& wp, const Mat4x4& wc) {
  child.SetParentMatrix(wp);
  child.ParentPosition = parent.Position;
  child.ParentRotation = parent.Rotation;
  child.ParentScale = parent.Scale;
  child.ParentEulerAngles = parent.EulerAngles;

  Mat4x4 local = wp;
  Core::Math::Inverse(local);
  local = local * wc;
  Vec3 translation = child.LocalPosition;
  Vec3 scale = child.LocalScale;
  Vec3 skew;
  Quaternion rotation = child.LocalRotation;
  DecomposeTransform(local, translation, scale, skew, rotation);
  rotation.Normalize();

  child.LocalPosition = translation;
  child.Position = child.TransformPoint(translation);
  child.SetLocalRotation(rotation);
  child.LocalScale = scale;
  child.Scale = child.ParentScale * child.LocalScale;
  child.MarkAllDirty();
}

// The child's world pose becomes its local one, under an identity parent.
void MakeTopLevel(Transform& t) {
  t.LocalPosition = t.Position;
  t.LocalScale = t.Scale;
  t.LocalRotation = t.Rotation;
  t.LocalEulerAngles = t.EulerAngles;
  t.ParentMatrix = Mat4x4::Identity();
  t.ParentPosition = Vec3(0.0f, 0.0f, 0.0f);
  t.ParentScale = Vec3(1.0f, 1.0f, 1.0f);
  t.ParentRotation = Quaternion();
  t.ParentEulerAngles = Vec3(0.0f, 0.0f, 0.0f);
  t.MarkAllDirty();
}

}  // namespace

namespace {

// The node of `id`; a row flagged destroyed counts as missing when `live` is set.
Node LookUp(Zolt::World& world, u64 id, bool live) {
  Node node;
  if (id == 0) return node;
  const Zolt::EntityLocation* location = world.entityManager.entityTable.Find(id);
  if (location == nullptr || location->archetype == nullptr || location->row < 0) return node;
  const Zolt::ArchetypeStorage& storage = location->archetype->storage;
  const u32 row = static_cast<u32>(location->row);
  if (row >= storage.Allocated()) return node;
  if (live && storage.EntityAt(row).IsDestroyed()) return node;
  node.exists = true;
  node.parent = ValueAt<Parent>(storage, location->row);
  node.children = ValueAt<Children>(storage, location->row);
  node.transform = ValueAt<Transform>(storage, location->row);
  return node;
}

}  // namespace

Node FindNode(Zolt::World& world, u64 id) { return LookUp(world, id, true); }

Node FindNodeInPass(Zolt::World& world, u64 id) { return LookUp(world, id, false); }

bool IsAncestor(Zolt::World& world, u64 ancestor, u64 id) {
  u64 current = id;
  for (u32 steps = 0; steps < kMaxLinks; ++steps) {
    const Node node = FindNode(world, current);
    if (node.children == nullptr) return false;
    current = node.children->Parent.num;
    if (current == ancestor) return true;
    if (current == id) return false;  // a cycle of parent links that does not pass `ancestor`
  }
  WarnTooManyLinks(id);
  return false;
}

bool InParentCycle(Zolt::World& world, u64 id) {
  auto up = [&](u64 e) -> u64 {
    const Node node = FindNode(world, e);
    return node.children != nullptr ? node.children->Parent.num : 0;
  };
  // Two walkers up the links, one twice as fast: they meet only when the links loop.
  u64 slow = id;
  u64 fast = id;
  for (u32 steps = 0; steps < kMaxLinks; ++steps) {
    fast = up(fast);
    if (fast == 0) return false;
    fast = up(fast);
    if (fast == 0) return false;
    slow = up(slow);
    if (slow == fast) return true;
  }
  return true;
}

bool SetParent(Zolt::World& world, u64 parent, u64 child) {
  if (parent == child) {
    Core::Log::App()->warn("Hierarchy: entity {0} cannot be its own parent", child);
    return false;
  }
  if (!FindNode(world, parent).exists || !FindNode(world, child).exists) {
    Core::Log::App()->warn("Hierarchy: cannot parent {0} under {1}: no such entity", child, parent);
    return false;
  }
  if (IsAncestor(world, child, parent)) {
    Core::Log::App()->warn("Hierarchy: cannot parent {0} under its own descendant {1}", child,
                           parent);
    return false;
  }
  // A child has one parent: leave the old list first, so both lists stay whole.
  if (FindNode(world, child).children != nullptr) Unparent(world, child);

  Zolt::World::AddComponent<Children>(&world, child);
  Node c = FindNode(world, child);
  if (c.children == nullptr) return false;  // the add was refused (logged by the world)
  c.children->Parent = parent;

  Node p = FindNode(world, parent);
  if (c.transform != nullptr && p.transform != nullptr) {
    const Mat4x4 wc = c.transform->GetWorldMatrix();
    const Mat4x4 wp = p.transform->GetWorldMatrix();
    KeepWorldPose(*c.transform, *p.transform, wp, wc);
  }

  if (p.parent == nullptr) {
    Zolt::World::AddComponent<Parent>(&world, parent);
    p = FindNode(world, parent);
    if (p.parent == nullptr) {  // refused: undo the child's half of the link
      if (Transform* t = FindNode(world, child).transform) MakeTopLevel(*t);
      Zolt::World::RemoveComponent<Children>(&world, child);
      return false;
    }
    p.parent->Child = 0;
  }

  const u64 oldFirst = p.parent->Child.num;
  c = FindNode(world, child);
  if (oldFirst != 0) {
    const Node first = FindNode(world, oldFirst);
    if (IsChildOf(first, parent)) {
      first.children->Previous = child;
      c.children->Next = oldFirst;
    } else {
      WarnBrokenLink(parent, oldFirst, "the first child is missing or names another parent");
    }
  }
  p.parent->Child = child;
  return true;
}

bool Unparent(Zolt::World& world, u64 child) {
  const Node c = FindNode(world, child);
  if (c.children == nullptr) return false;
  const u64 parent = c.children->Parent.num;
  u64 previous = c.children->Previous.num;
  u64 next = c.children->Next.num;

  // Neighbours that do not name this child back are not touched.
  const Node prevNode = FindNode(world, previous);
  if (previous != 0 && (!IsChildOf(prevNode, parent) || prevNode.children->Next.num != child)) {
    previous = 0;
  }
  const Node nextNode = FindNode(world, next);
  if (next != 0 && (!IsChildOf(nextNode, parent) || nextNode.children->Previous.num != child)) {
    next = 0;
  }

  const Node p = FindNode(world, parent);
  if (p.transform != nullptr) p.transform->HierarchyDirty = 1;
  if (c.transform != nullptr) MakeTopLevel(*c.transform);

  if (p.parent != nullptr && p.parent->Child.num == child) {
    if (next != 0) {
      p.parent->Child = next;
    } else {
      Zolt::World::RemoveComponent<Parent>(&world, parent);
    }
  }
  if (previous != 0) {
    if (Children* links = FindNode(world, previous).children) links->Next = next;
  }
  if (next != 0) {
    if (Children* links = FindNode(world, next).children) links->Previous = previous;
  }
  Zolt::World::RemoveComponent<Children>(&world, child);
  return true;
}

void ForEachChild(Zolt::World& world, u64 id, const std::function<void(u64)>& f) {
  const u64 first = CheckedFirstChild(world, id);
  u64 c = first;
  for (u32 steps = 0; c != 0; ++steps) {
    if (steps == kMaxLinks) {
      WarnTooManyLinks(id);
      return;
    }
    const Node node = FindNode(world, c);
    if (!IsChildOf(node, id) || c == id) return;  // detached by `f`, or a link to itself
    const u64 next = CheckedNext(world, id, first, c, node);
    f(c);
    c = next;
  }
}

void ForEachDescendant(Zolt::World& world, u64 id, const std::function<void(u64)>& f) {
  // Depth first without recursion: each level remembers where its list goes on.
  struct Level {
    u64 parent = 0;  // the entity whose list this is
    u64 first = 0;   // its first child
    u64 next = 0;    // the sibling to visit when the level below is done
  };
  std::vector<Level> levels;
  u64 parent = id;
  u64 first = CheckedFirstChild(world, id);
  u64 c = first;
  for (u32 steps = 0;;) {
    if (c == 0) {
      if (levels.empty()) return;
      parent = levels.back().parent;
      first = levels.back().first;
      c = levels.back().next;
      levels.pop_back();
      continue;
    }
    if (steps++ == kMaxLinks) {
      WarnTooManyLinks(id);
      return;
    }
    // Each entity is reached only from the parent its own link names, so a walk can meet an
    // entity twice only by coming back to where it started (parent links in a circle).
    const Node node = FindNode(world, c);
    if (!IsChildOf(node, parent) || c == id) {  // detached by `f`, or the circle closes
      c = 0;
      continue;
    }
    const u64 next = CheckedNext(world, parent, first, c, node);
    f(c);
    levels.push_back({parent, first, next});
    parent = c;
    first = CheckedFirstChild(world, c);
    c = first;
  }
}

namespace {

// The checked links of a child `e` and its neighbours, for the swaps.
struct Siblings {
  Node e{};          // the child being moved
  u64 parent = 0;    // its parent
  u64 previous = 0;  // its previous sibling
  u64 next = 0;      // its next sibling
};

bool ReadSiblings(Zolt::World& world, u64 id, Siblings& s) {
  s.e = FindNode(world, id);
  if (s.e.children == nullptr) return false;
  s.parent = s.e.children->Parent.num;
  s.previous = s.e.children->Previous.num;
  s.next = s.e.children->Next.num;
  return true;
}

// `neighbour` is a child of `parent` whose `link` names `id`.
bool LinksBack(const Node& neighbour, u64 parent, u64 id, bool nextLink) {
  if (!IsChildOf(neighbour, parent)) return false;
  return (nextLink ? neighbour.children->Next.num : neighbour.children->Previous.num) == id;
}

void WarnSwap(u64 id) {
  Core::Log::App()->warn("Hierarchy: the sibling links around {0} are broken; not moved", id);
}

}  // namespace

bool MoveUp(Zolt::World& world, u64 e) {
  Siblings s;
  if (!ReadSiblings(world, e, s) || s.previous == 0) return false;
  const u64 p = s.previous;
  const Node pn = FindNode(world, p);
  if (!LinksBack(pn, s.parent, e, true)) {
    WarnSwap(e);
    return false;
  }
  const u64 n = s.next;
  const u64 pp = pn.children->Previous.num;
  const Node nn = FindNode(world, n);
  const Node ppn = FindNode(world, pp);
  const Node owner = FindNode(world, s.parent);
  if ((n != 0 && !LinksBack(nn, s.parent, e, false)) ||
      (pp != 0 && !LinksBack(ppn, s.parent, p, true)) ||
      (pp == 0 && (owner.parent == nullptr || owner.parent->Child.num != p))) {
    WarnSwap(e);
    return false;
  }
  if (n != 0) nn.children->Previous = p;
  if (pp != 0) {
    ppn.children->Next = e;
  } else {
    owner.parent->Child = e;
  }
  s.e.children->Previous = pp;
  pn.children->Next = n;
  s.e.children->Next = p;
  pn.children->Previous = e;
  return true;
}

bool MoveDown(Zolt::World& world, u64 e) {
  Siblings s;
  if (!ReadSiblings(world, e, s) || s.next == 0) return false;
  const u64 n = s.next;
  const Node nn = FindNode(world, n);
  if (!LinksBack(nn, s.parent, e, false)) {
    WarnSwap(e);
    return false;
  }
  const u64 p = s.previous;
  const u64 nnId = nn.children->Next.num;
  const Node nnn = FindNode(world, nnId);
  const Node pn = FindNode(world, p);
  const Node owner = FindNode(world, s.parent);
  if ((nnId != 0 && !LinksBack(nnn, s.parent, n, false)) ||
      (p != 0 && !LinksBack(pn, s.parent, e, true)) ||
      (p == 0 && (owner.parent == nullptr || owner.parent->Child.num != e))) {
    WarnSwap(e);
    return false;
  }
  if (nnId != 0) nnn.children->Previous = e;
  if (p != 0) {
    pn.children->Next = n;
  } else {
    owner.parent->Child = n;
  }
  s.e.children->Next = nnId;
  nn.children->Previous = p;
  s.e.children->Previous = n;
  nn.children->Next = e;
  return true;
}

}  // namespace Quor::Hierarchy
