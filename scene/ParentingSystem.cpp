// The parenting system: the per-root walk that passes world matrices down, and the spread of the
// Disabled tag.
#include "scene/ParentingSystem.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/Event.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/Transform.h"

namespace Quor {

namespace {

// The engine's pass options: owned jobs that any thread may run, at priority 2.
constexpr Core::Scheduler::JobOptions kPassOptions{1, 2, 2};

// Links are checked every frame; a broken hierarchy is reported once per process, not per frame.
void ReportBrokenLinksOnce(u64 parent) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) {
    Core::Log::App()->warn(
        "Parenting: the hierarchy links below {0} are broken or form a cycle; "
        "the entities past the break are not updated",
        parent);
  }
}

// One level of the walk: a node whose children are being visited.
struct Level {
  u64 parent = 0;                  // the node
  Transform* transform = nullptr;  // its Transform
  bool dirty = false;              // its HierarchyDirty as it was when its list was started
  u64 first = 0;                   // its first child
  u64 next = 0;                    // the child to visit next, 0 when the list is done
  Hierarchy::Node nextNode{};      // that child's node, once looked up
};

}  // namespace

ParentingSystem::ParentingSystem(Zolt::World* world) : m_World(world) {}

void ParentingSystem::Init() {
  if (!m_Subscriptions.Empty()) return;
  m_Subscriptions.Add<PlayInit>(&OnPlayInit, this);
  m_Subscriptions.Add<Zolt::ComponentAdded<Zolt::Disabled>>(&OnDisabled, this);
  m_Subscriptions.Add<Zolt::ComponentRemoved<Zolt::Disabled>>(&OnEnabled, this);
}

void ParentingSystem::Shutdown() { m_Subscriptions.Clear(); }

void ParentingSystem::Update() { WalkHierarchies(); }

u64 ParentingSystem::RootOf(Zolt::World& world, u64 id) {
  u64 current = id;
  for (u32 steps = 0; steps < Hierarchy::kMaxLinks; ++steps) {
    const Hierarchy::Node node = Hierarchy::FindNodeInPass(world, current);
    if (!node.exists) return 0;
    if (node.children == nullptr) return current;
    current = node.children->Parent.num;
    if (current == id) return 0;  // parent links in a circle: no root reaches the entity
  }
  return 0;
}

void ParentingSystem::WalkHierarchies() {
  if (m_World == nullptr) return;
  Zolt::EntityManager& entities = m_World->entityManager;
  RootsQuery* roots = entities.GetQuery<RootsQuery>();
  DirtyRootsQuery* dirtyRoots = entities.GetQuery<DirtyRootsQuery>();
  DirtyChildrenQuery* dirtyChildren = entities.GetQuery<DirtyChildrenQuery>();
  if (roots == nullptr || dirtyRoots == nullptr || dirtyChildren == nullptr) return;
  Zolt::World& world = *m_World;

  // Which hierarchies hold a marked node: one flag per row, read column by column.
  m_Marked.clear();
  m_MarkedChildren.clear();
  std::size_t rootCount = 0;
  dirtyRoots->ForEach([this, &rootCount](const Zolt::Entity& e, const Transform& t, const Parent&) {
    ++rootCount;
    if (t.HierarchyDirty != 0) m_Marked.push_back(e.id);
  });
  dirtyChildren->ForEach([this](const Zolt::Entity& e, const Transform& t, const Children&) {
    if (t.HierarchyDirty != 0) m_MarkedChildren.push_back(e.id);
  });
  if (m_Marked.empty() && m_MarkedChildren.empty()) return;  // every hierarchy is unchanged

  // With few marked children their roots are found by walking up; with many, walking every
  // hierarchy is cheaper than that.
  const bool walkAll = m_MarkedChildren.size() * 4 > rootCount;
  if (!walkAll) {
    for (const u64 id : m_MarkedChildren) {
      if (const u64 root = RootOf(world, id)) m_Marked.push_back(root);
    }
    std::sort(m_Marked.begin(), m_Marked.end());
    m_Marked.erase(std::unique(m_Marked.begin(), m_Marked.end()), m_Marked.end());
  }
  const std::vector<u64>& marked = m_Marked;
  roots->ParallelForEach(
      [&world, &marked, walkAll](const Zolt::Entity& root, Parent& links) {
        if (walkAll || std::binary_search(marked.begin(), marked.end(), root.id)) {
          UpdateChildTransforms(world, root.id, links.Child.num);
        }
      },
      kPassOptions);
}

void ParentingSystem::UpdateChildTransforms(Zolt::World& world, u64 parent, u64 first) {
  const Hierarchy::Node top = Hierarchy::FindNodeInPass(world, parent);
  if (top.transform == nullptr) return;
  // Depth first without recursion, so a deep hierarchy cannot exhaust a job thread's stack; the
  // levels of one thread are kept between walks.
  thread_local std::vector<Level> levels;
  levels.clear();
  levels.push_back({parent, top.transform, top.transform->HierarchyDirty != 0, first, first, {}});
  levels.back().nextNode = Hierarchy::FindNodeInPass(world, first);
  u32 visits = 0;
  while (!levels.empty()) {
    Level& level = levels.back();
    const u64 c = level.next;
    if (c == 0) {
      level.transform->HierarchyDirty = 0;
      levels.pop_back();
      continue;
    }
    const Hierarchy::Node node = level.nextNode;
    // Each entity is reached only from the parent its own link names (and never the walk's
    // start), so no entity is visited twice; the cap is the last guard.
    if (node.children == nullptr || node.children->Parent.num != level.parent || c == parent ||
        ++visits > Hierarchy::kMaxLinks) {
      ReportBrokenLinksOnce(level.parent);
      level.next = 0;
      continue;
    }
    // The sibling after c, when it names c back; a list that leads back to its start ends here.
    const u64 next = node.children->Next.num;
    level.next = 0;
    if (next != 0) {
      const Hierarchy::Node n = Hierarchy::FindNodeInPass(world, next);
      if (next != level.first && next != c && n.children != nullptr &&
          n.children->Parent.num == level.parent && n.children->Previous.num == c) {
        level.next = next;
        level.nextNode = n;
      } else {
        ReportBrokenLinksOnce(level.parent);
      }
    }
    Transform* t = node.transform;
    if (t == nullptr) continue;  // no Transform: the entity and its descendants are skipped
    if (level.dirty) {
      Transform& p = *level.transform;
      t->SetParentMatrix(p.GetWorldMatrix());
      t->ParentPosition = p.Position;
      t->ParentRotation = p.Rotation;
      t->ParentScale = p.Scale;
      t->ParentEulerAngles = p.EulerAngles;
    }
    const u64 grandchild = node.parent != nullptr ? node.parent->Child.num : 0;
    if (grandchild == 0) {
      t->HierarchyDirty = 0;
      continue;
    }
    // `level` may move when the list grows: take what the new level needs first.
    const bool dirty = t->HierarchyDirty != 0;
    levels.push_back(
        {c, t, dirty, grandchild, grandchild, Hierarchy::FindNodeInPass(world, grandchild)});
  }
}

bool ParentingSystem::OnPlayInit(void* context, PlayInit) {
  static_cast<ParentingSystem*>(context)->WalkHierarchies();
  return false;
}

bool ParentingSystem::OnDisabled(void* context, Zolt::ComponentAdded<Zolt::Disabled> event) {
  if (!Core::CheckMainThread("Quor::ParentingSystem::OnDisabled")) return false;
  Zolt::World* world = static_cast<ParentingSystem*>(context)->m_World;
  if (world == nullptr || !Zolt::World::HasComponent<Parent>(world, event.entity)) return false;
  Hierarchy::ForEachChild(*world, event.entity, [world](u64 child) {
    // Adding the tag publishes its event for the child, which spreads it further down.
    if (!Zolt::World::HasComponent<Zolt::Disabled>(world, child)) {
      Zolt::World::AddComponent<Zolt::Disabled>(world, child);
    }
  });
  return false;
}

bool ParentingSystem::OnEnabled(void* context, Zolt::ComponentRemoved<Zolt::Disabled> event) {
  if (!Core::CheckMainThread("Quor::ParentingSystem::OnEnabled")) return false;
  Zolt::World* world = static_cast<ParentingSystem*>(context)->m_World;
  if (world == nullptr || !Zolt::World::HasComponent<Parent>(world, event.entity)) return false;
  Hierarchy::ForEachChild(*world, event.entity, [world](u64 child) {
    if (Zolt::World::HasComponent<Zolt::Disabled>(world, child)) {
      Zolt::World::RemoveComponent<Zolt::Disabled>(world, child);
    }
  });
  return false;
}

}  // namespace Quor
