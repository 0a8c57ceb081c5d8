// The scene tests' world: the engine's type table, the hierarchy hooks, the invariant check.
#include "SceneWorld.h"

#include <set>

#include "ecs/Entity.h"
#include "ecs/World.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Parent.h"
#include "scene/SceneReflection.h"

namespace SceneTest {

// `world` is a borrowed pointer into `context`, so it is valid only while the context lives, until
// TearDown resets it.
void SceneWorld::SetUp() {
  Quor::RegisterSceneReflection();
  Quor::Hierarchy::InstallWorldHooks();
  context = std::make_unique<Zolt::EcsContext>();
  context->registry.RegisterComponentTypes();
  world = context->ActiveWorld();
}

void SceneWorld::TearDown() { context.reset(); }

// Places the entity in the base archetype. EXPECT records a failure but lets the test run on, so
// the null check is still needed before the call; 0 is returned in that case.
u64 SceneWorld::CreateBare(const std::string& name) {
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  EXPECT_NE(base, nullptr);
  if (base == nullptr) return 0;
  const u64 id = base->CreateEntity(0);
  EXPECT_NE(id, 0u);
  if (Zolt::Entity* e = Zolt::World::GetComponent<Zolt::Entity>(world, id)) e->Name = name;
  return id;
}

u64 SceneWorld::Create(const std::string& name) {
  const u64 id = CreateBare(name);
  EXPECT_TRUE(Zolt::World::AddComponent<Quor::Transform>(world, id));
  return id;
}

Quor::Transform* SceneWorld::TransformOf(u64 id) {
  return Zolt::World::GetComponent<Quor::Transform>(world, id);
}

// The cap ends the walk even when the links form a loop, so a result of exactly 64 ids may be cut
// short. Back links are not checked here.
std::vector<u64> SceneWorld::ChildrenOf(u64 parent) {
  std::vector<u64> list;
  const Quor::Parent* p = Zolt::World::GetComponent<Quor::Parent>(world, parent);
  u64 c = p != nullptr ? p->Child.num : 0;
  while (c != 0 && list.size() < 64) {
    list.push_back(c);
    const Quor::Children* links = Zolt::World::GetComponent<Quor::Children>(world, c);
    c = links != nullptr ? links->Next.num : 0;
  }
  return list;
}

// Ids come archetype by archetype in row order, not sorted.
std::vector<u64> SceneWorld::AllEntities() {
  std::vector<u64> ids;
  for (Zolt::ArchetypeEntry& entry : world->entityManager.archetypes) {
    const Zolt::ArchetypeStorage& storage = entry.archetype->storage;
    for (u32 row = 0; row < storage.Live(); ++row) {
      // A row below Live() can still hold an entity marked destroyed, so each one is tested.
      if (!storage.EntityAt(row).IsDestroyed()) ids.push_back(storage.EntityAt(row).id);
    }
  }
  return ids;
}

::testing::AssertionResult SceneWorld::LinksConsistent() {
  // Works in two passes: the first walks each list down from its Parent and records who lists
  // whom, the second holds every entity against that record.
  const std::vector<u64> all = AllEntities();
  std::map<u64, u64> listedUnder;  // child -> the parent whose list holds it
  for (const u64 id : all) {
    const Quor::Parent* p = Zolt::World::GetComponent<Quor::Parent>(world, id);
    if (p == nullptr) continue;
    u64 previous = 0;
    u64 c = p->Child.num;
    if (c == 0) return ::testing::AssertionFailure() << id << " has Parent but no first child";
    for (std::size_t steps = 0; c != 0; ++steps) {
      if (steps > all.size())
        return ::testing::AssertionFailure() << "the list of " << id << " loops";
      const Quor::Children* links = Zolt::World::GetComponent<Quor::Children>(world, c);
      if (links == nullptr) {
        return ::testing::AssertionFailure()
               << c << " is listed under " << id << " without Children";
      }
      if (links->Parent.num != id) {
        return ::testing::AssertionFailure()
               << c << " is listed under " << id << " but names " << links->Parent.num;
      }
      // `previous` starts at 0, so the first child must name 0; in a list 5, 6 the second must
      // name 5.
      if (links->Previous.num != previous) {
        return ::testing::AssertionFailure()
               << c << " names " << links->Previous.num << " as previous, not " << previous;
      }
      // The map spans all lists, so a child found again in this list or another's fails. One
      // parent per child also gives the climb below a single path.
      if (!listedUnder.emplace(c, id).second) {
        return ::testing::AssertionFailure() << c << " is listed twice";
      }
      previous = c;
      c = links->Next.num;
    }
  }
  for (const u64 id : all) {
    const bool hasChildren = Zolt::World::HasComponent<Quor::Children>(world, id);
    if (hasChildren != (listedUnder.count(id) != 0)) {
      return ::testing::AssertionFailure()
             << id
             << (hasChildren ? " has Children but is in no list" : " is listed without Children");
    }
    // Climbs until an entity that nobody lists. With 5 under 6 and 6 under 5, the climb from 5
    // adds 6, then meets 5 again and fails.
    std::set<u64> seen{id};
    for (u64 up = id; listedUnder.count(up) != 0;) {
      up = listedUnder[up];
      if (!seen.insert(up).second)
        return ::testing::AssertionFailure() << id << " is its own ancestor";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace SceneTest
