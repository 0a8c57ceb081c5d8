// Sub-scenes: the ".subscene" file's round trip, enabling and disabling, unloading trees child
// first, links from files that loop or name missing parents, records that cannot be read, and
// the filing functions.
#include "scene/Subscene.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "core/Log.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "ecs/WorldEvents.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Parent.h"
#include "scene/Scene.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/scene/support/SceneProject.h"

namespace {

// Checks sub-scenes by building entities in the world, writing them as records and loading them
// back through a scene that lists the sub-scene. LoadFrom is the usual route, and it clears the
// world, so anything to compare with the original entities must be captured before it. Afterwards
// the tests compare the sub-scene's id list, the world's records, the saved file and the queue of
// entities waiting to be destroyed. That queue takes effect only on a flush, which lets a test
// check its order first and the empty world after.
constexpr u64 kScene = 0xE000000000000001ull;
constexpr u64 kSub = 0xE0000000000000A1ull;
constexpr u64 kOther = 0xE0000000000000B2ull;
constexpr const char* kScenePath = "Assets/Scenes/Level.scene";
constexpr const char* kSubPath = "Assets/Scenes/Level.subscene";
constexpr const char* kOtherPath = "Assets/Scenes/Other.subscene";

class SubsceneTest : public SceneTest::SceneProject {
protected:
  // Writes the sub-scene file from the live entities `ids`, empties the world and loads the
  // scene that lists the sub-scene.
  void LoadFrom(const std::vector<u64>& ids) {
    // The text must be taken while the entities are alive; after ClearWorld there is nothing left
    // to write records from.
    AddFile(kSubPath, SubsceneText(ids), kSub);
    ClearWorld();
    // SceneText lists the sub-scene with "Disabled": false, so whatever is loaded this way starts
    // enabled.
    AddFile(kScenePath, SceneText({kSub}, kSub), kScene);
    scenes->Init(kScene);
  }
  std::shared_ptr<Subscene> Sub() { return SubsceneOf(kSub); }
};

// Event handler that adds one to the int passed at subscription, so each test can keep separate
// counters per event type. Unsubscribing takes the same function and counter pointer.
template <typename E>
bool Count(void* counter, E) {
  ++*static_cast<int*>(counter);
  return false;
}

TEST_F(SubsceneTest, SaveWritesTheListedEntitiesAndLoadMakesThemAgain) {
  const u64 parent = Create("Parent");
  const u64 child = Create("Child");
  const u64 other = Create("Loner");
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
  TransformOf(other)->SetLocalPosition({1.0f, 2.0f, 3.0f});
  // Keyed by id, so the comparison after loading does not depend on the order in which the world
  // lists its entities.
  const std::map<u64, std::string> before = WorldRecords();
  LoadFrom({parent, child, other});

  EXPECT_EQ(Sub()->entities, (std::vector<u64>{parent, child, other}));
  EXPECT_EQ(WorldRecords(), before);
  ASSERT_TRUE(Sub()->Save());
  EXPECT_EQ(RecordIds(kSubPath, "Entities"), (std::vector<u64>{parent, child, other}));
  EXPECT_EQ(FileRecords(kSubPath, "Entities"), before);
  // The file was read whole, so saving over it loses nothing and no backup is made.
  EXPECT_FALSE(folder->Exists(std::string(kSubPath) + ".bak"));
}

TEST_F(SubsceneTest, DisableAndEnableTagOnlyWhatNeedsIt) {
  const u64 a = Create("A");
  const u64 b = Create("B");
  LoadFrom({a, b});
  int added = 0;
  int removed = 0;
  // Subscribed after LoadFrom, so events published while loading are not counted.
  Core::Event::Subscribe<Zolt::ComponentAdded<Zolt::SceneDisabled>>(
      &Count<Zolt::ComponentAdded<Zolt::SceneDisabled>>, &added);
  Core::Event::Subscribe<Zolt::ComponentRemoved<Zolt::SceneDisabled>>(
      &Count<Zolt::ComponentRemoved<Zolt::SceneDisabled>>, &removed);
  Sub()->entities.push_back(0xE0000000000000FFull);  // an id whose entity is gone is skipped

  Sub()->Disable();
  EXPECT_TRUE(Sub()->disabled);
  // The list holds three ids but only A and B have entities, so two tags are added.
  EXPECT_EQ(added, 2);
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::SceneDisabled>(world, a));
  Sub()->Disable();
  EXPECT_EQ(added, 2) << "disabling a disabled sub-scene publishes nothing";

  const u64 later = Create("Later");  // filed into the disabled sub-scene, not tagged
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::SceneDisabled>(world, later));
  Sub()->Enable();
  EXPECT_FALSE(Sub()->disabled);
  // A and B lose their tags; Later never had one, so the count is 2 and not 3.
  EXPECT_EQ(removed, 2);
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::SceneDisabled>(world, b));
  Sub()->Enable();
  EXPECT_EQ(removed, 2);

  // The counters are locals of this test, so a subscription left behind would write through a
  // dangling pointer on the next event. The checks since subscribing are all EXPECT, because a
  // failed ASSERT would return before reaching this.
  Core::Event::Unsubscribe<Zolt::ComponentAdded<Zolt::SceneDisabled>>(
      &Count<Zolt::ComponentAdded<Zolt::SceneDisabled>>, &added);
  Core::Event::Unsubscribe<Zolt::ComponentRemoved<Zolt::SceneDisabled>>(
      &Count<Zolt::ComponentRemoved<Zolt::SceneDisabled>>, &removed);
}

TEST_F(SubsceneTest, TheSceneFileDecidesWhetherLoadedEntitiesAreDisabled) {
  // Saved while disabled, the records carry the tag; a scene file that lists the sub-scene as
  // enabled loads them enabled.
  const u64 a = Create("A");
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::SceneDisabled>(world, a));
  LoadFrom({a});
  EXPECT_FALSE(Sub()->disabled);
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::SceneDisabled>(world, a));
}

TEST_F(SubsceneTest, UnloadQueuesEachChildBeforeItsParentAndEmptiesTheList) {
  const u64 parent = Create("Parent");
  const u64 child = Create("Child");
  const u64 grandchild = Create("Grandchild");
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, child, grandchild));
  LoadFrom({parent, child, grandchild});

  ASSERT_TRUE(Sub()->Unload());
  EXPECT_TRUE(Sub()->entities.empty());
  // The list was loaded parent first, yet the queue runs from the deepest entity up, so no parent
  // is destroyed while a child of it is still waiting.
  EXPECT_EQ(world->entityManager.PendingDestroy(), (std::vector<u64>{grandchild, child, parent}));
  world->entityManager.FlushDestroyedEntities();
  EXPECT_TRUE(AllEntities().empty());
}

TEST_F(SubsceneTest, ChildOfAnotherSubscenesRootLeavesWithThatRoot) {
  const u64 parent = Create("Parent");
  const u64 child = Create("Child");
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
  // The parent link crosses two files: the child's record is in kOther and names a parent whose
  // record is in kSub.
  AddFile(kOtherPath, SubsceneText({child}), kOther);
  AddFile(kSubPath, SubsceneText({parent}), kSub);
  ClearWorld();
  AddFile(kScenePath, SceneText({kSub, kOther}, kSub), kScene);
  scenes->Init(kScene);

  ASSERT_TRUE(SubsceneOf(kOther)->Unload());
  EXPECT_TRUE(world->entityManager.PendingDestroy().empty()) << "its root is elsewhere";
  // The root takes its whole tree along, including the child that was filed in the other
  // sub-scene.
  ASSERT_TRUE(Sub()->Unload());
  EXPECT_EQ(world->entityManager.PendingDestroy(), (std::vector<u64>{child, parent}));
}

TEST_F(SubsceneTest, LinksThatLoopOrNameMissingParentsNeitherHangNorLeaveEntitiesBehind) {
  // A and B name each other as parent and first child; C names a parent that does not exist.
  const u64 a = Create("A");
  const u64 b = Create("B");
  const u64 c = Create("C");
  // The links are written straight into the components, one side at a time. The Children component
  // holds the id of the entity's parent and the Parent component holds its first child, so this
  // loop sets the upward links: A to B, B to A, and C to 77, which no entity has.
  for (const auto& [child, parent] : {std::pair{a, b}, std::pair{b, a}, std::pair{c, u64{77}}}) {
    ASSERT_TRUE(Zolt::World::AddComponent<Quor::Children>(world, child));
    Zolt::World::GetComponent<Quor::Children>(world, child)->Parent = parent;
  }
  // The downward links close the loop in the other direction too, so a walk from parent to child
  // would also go round for ever without a bound.
  for (const auto& [parent, child] : {std::pair{a, b}, std::pair{b, a}}) {
    ASSERT_TRUE(Zolt::World::AddComponent<Quor::Parent>(world, parent));
    Zolt::World::GetComponent<Quor::Parent>(world, parent)->Child = child;
  }
  TestSupport::LogCapture log(Core::Log::App());
  LoadFrom({a, b, c});
  ASSERT_EQ(AllEntities().size(), 3u);
  EXPECT_TRUE(log.Has(spdlog::level::warn, "the parent links of entity " + std::to_string(a) + " form a cycle"));
  // C's chain simply ends at an id with no entity. That is not a cycle, so it draws no such
  // warning.
  EXPECT_FALSE(log.Has(spdlog::level::warn, "the parent links of entity " + std::to_string(c)));

  ASSERT_TRUE(Sub()->Save());  // the walks of writing stay bounded too
  ASSERT_TRUE(Sub()->Unload());
  world->entityManager.FlushDestroyedEntities();
  // A and B have no root above them and C's parent is missing, but all three must still be queued,
  // or they would outlive their sub-scene.
  EXPECT_TRUE(AllEntities().empty());
}

TEST_F(SubsceneTest, UnloadingDeepChainsQueuesEachRootOnceAndLeavesNothing) {
  // A root with a chain of 300 below it, and a chain of 300 whose top names a missing parent,
  // listed bottom first, so every walk up meets entities an earlier walk has answered.
  const u64 root = Create("Root");
  std::vector<u64> chain{root};
  for (int i = 0; i < 300; ++i) {
    chain.push_back(Create("Link"));
    // Each new link goes under the one made before it. At the end chain holds 301 ids, with the
    // root at index 0 and the deepest link at index 300.
    ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, chain[chain.size() - 2], chain.back()));
  }
  std::vector<u64> orphans;
  for (int i = 0; i < 300; ++i) {
    orphans.push_back(Create("Orphan"));
    if (i > 0) {
      ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, orphans[orphans.size() - 2], orphans.back()));
    }
  }
  // The top orphan has no parent link yet, so the component is added by hand to hold the missing
  // parent's id.
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::Children>(world, orphans.front()));
  Zolt::World::GetComponent<Quor::Children>(world, orphans.front())->Parent = 77;
  // Reversed, the list starts with chain[300], has the root at index 300, then the lowest orphan
  // at 301 and the top one at 600.
  std::vector<u64> listed(chain.rbegin(), chain.rend());
  listed.insert(listed.end(), orphans.rbegin(), orphans.rend());
  LoadFrom(listed);

  ASSERT_TRUE(Sub()->Unload());
  const std::vector<u64> queued = world->entityManager.PendingDestroy();
  // All 301 ids of the chain lead up to this root, so queueing its tree once for each of them
  // would repeat it.
  EXPECT_EQ(std::count(queued.begin(), queued.end(), root), 1) << "the root is queued once, with its chain";
  EXPECT_EQ(queued.front(), chain.back()) << "the deepest link goes first";
  world->entityManager.FlushDestroyedEntities();
  EXPECT_TRUE(AllEntities().empty());
}

// A record the reader cannot take whole (a second record whose id is text, a misspelt key in a
// record, in its data or in a component, a key given twice) is noted; the first save keeps the
// file as a backup, and only the first.
TEST_F(SubsceneTest, RecordsThatCannotBeReadWholeAreKeptInACopyOfTheFile) {
  const u64 good = Create("Good");
  const std::string whole = SubsceneText({good});
  // Gives the good text with the first occurrence of `from` replaced. A pattern that is not found
  // fails the test and returns the text unchanged, since replace would throw on npos.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = whole;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  std::string secondRecord = whole;
  // The last closing bracket in the text ends the "Entities" array, so the new record becomes its
  // second element.
  secondRecord.insert(secondRecord.rfind(']'),
                      R"(, {"ArchetypeSignature": {"Components": [], "Tags": []}, "EntityGUID": "x", "Data": []})");
  const std::pair<const char*, std::string> cases[] = {
      {"a record whose id is text", secondRecord},
      {"a misspelt record key", replaced("\"Data\"", "\"Datum\"")},
      {"a misspelt component", replaced("\"Transform\": {", "\"Transfrom\": {")},
      {"a misspelt property", replaced("\"LocalPosition\"", "\"LocalPositon\"")},
      {"a key given twice", replaced("\"Name\": \"Good\"", "\"Name\": \"Good\", \"Name\": \"Bad\"")},
  };
  ClearWorld();
  AddFile(kSubPath, whole, kSub);
  AddFile(kScenePath, SceneText({kSub}, kSub), kScene);
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // A copy left by the previous case would take the ".bak" name, so both are removed before each
    // round. Removing a file that does not exist is not an error.
    for (const char* kept : {".bak", ".bak2"}) std::filesystem::remove(std::string(kSubPath) + kept);
    folder->Write(kSubPath, text);
    TestSupport::LogCapture log(Core::Log::App());
    scenes->Init(kScene);

    // In every case the good entity is still loaded: the damage costs the part that could not be
    // read, not the whole file.
    EXPECT_EQ(Sub()->entities, std::vector<u64>{good});
    EXPECT_TRUE(log.Has(spdlog::level::warn, "was not read whole")) << name;
    ASSERT_TRUE(Sub()->Save());
    EXPECT_EQ(folder->Read(std::string(kSubPath) + ".bak"), text);
    EXPECT_EQ(RecordIds(kSubPath, "Entities"), std::vector<u64>{good});
    // The first save has rewritten the file from what was loaded, so the second has nothing unread
    // to protect.
    ASSERT_TRUE(Sub()->Save());
    EXPECT_FALSE(folder->Exists(std::string(kSubPath) + ".bak2"));
    resources->UnloadResource(kScene, false);
    world->entityManager.FlushDestroyedEntities();
    scenes->Shutdown();
  }
}

TEST_F(SubsceneTest, AnUnloadedSubsceneDoesNotWriteOverItsFile) {
  const u64 a = Create("A");
  const std::string text = SubsceneText({a});
  AddFile(kSubPath, text, kSub);
  scenes->Init(0);
  // The sub-scene was never loaded and its list is empty, so writing it would drop A's record from
  // the file.
  EXPECT_FALSE(Sub()->Save());
  EXPECT_EQ(folder->Read(kSubPath), text);
}

TEST_F(SubsceneTest, FilingFunctionsRemoveTheFirstOccurrenceAndAppend) {
  AddFile(kSubPath, R"({"Entities": []})", kSub);
  scenes->Init(0);
  // These ids have no entities behind them, as the functions work on the list alone. The 2 stands
  // at indexes 1 and 3; removing it takes the one at index 1 and keeps the order of the rest.
  Sub()->entities = {1, 2, 3, 2};
  EXPECT_TRUE(RemoveEntityFromSubscene(2, kSub));
  EXPECT_EQ(Sub()->entities, (std::vector<u64>{1, 3, 2}));
  // An id that is not in the list and a sub-scene that is not registered both give false.
  EXPECT_FALSE(RemoveEntityFromSubscene(9, kSub));
  EXPECT_FALSE(RemoveEntityFromSubscene(1, kOther));
  AddEntityToSubscene(7, kSub);
  AddEntityToSubscene(7, kOther);  // not registered: nothing
  EXPECT_EQ(Sub()->entities, (std::vector<u64>{1, 3, 2, 7}));
}

}  // namespace
