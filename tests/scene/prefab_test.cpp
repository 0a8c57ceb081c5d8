// Prefabs: making one from an entity tree, applying an instance among several, reverting a
// nested instance in place, loading twice, saving what was attached under the master, the
// instances that for-each skips, and files that are never replaced by less than they held.
#include "scene/Prefab.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Scene.h"
#include "scene/Subscene.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/scene/support/PoseChecks.h"
#include "tests/scene/support/SceneProject.h"

namespace {

using Core::Math::Vec3;
using SceneTest::Near;

constexpr u64 kScene = 0xD000000000000001ull;
constexpr u64 kActive = 0xD0000000000000A1ull;
constexpr u64 kSecond = 0xD0000000000000B2ull;
// The damaged-file test counts up from this GUID, one for each of its nine cases (...C3 to ...CB),
// so the other constants must stay out of that range.
constexpr u64 kPrefab = 0xD0000000000000C3ull;
constexpr const char* kPrefabPath = "Assets/Prefab/Crate.prefab";

// A loaded scene with two empty sub-scenes, the first active.
class PrefabTest : public SceneTest::SceneProject {
protected:
  void SetUp() override {
    SceneProject::SetUp();
    AddFile("Assets/Scenes/A.subscene", R"({"Entities": []})", kActive);
    AddFile("Assets/Scenes/B.subscene", R"({"Entities": []})", kSecond);
    // The scene names both sub-scenes by GUID, so their files are registered first and Init runs
    // last. kActive is the one new entities are filed in, which the tests below rely on.
    AddFile("Assets/Scenes/Level.scene", SceneText({kActive, kSecond}, kActive), kScene);
    scenes->Init(kScene);
  }

  // A new entity with a Transform at world `position`.
  u64 At(const std::string& name, const Vec3& position) {
    const u64 id = Create(name);
    TransformOf(id)->SetPosition(position);
    return id;
  }
  // A root with two children (added in this order; the list then holds them last first).
  u64 Tree(const std::string& name, const Vec3& position) {
    // The list ends up as Right, Left. Tests that index ChildrenOf or TreeOfIds count on this: [0]
    // of the children is Right, while creation order is Left, Right.
    const u64 root = At(name, position);
    EXPECT_TRUE(Quor::Hierarchy::SetParent(*world, root, At(name + ".Left", {1, 0, 0})));
    EXPECT_TRUE(Quor::Hierarchy::SetParent(*world, root, At(name + ".Right", {-1, 0, 0})));
    return root;
  }
  // `root` and its descendants, depth first.
  std::vector<u64> TreeOfIds(u64 root) {
    // The root is put in by hand because the walk yields descendants only. For a Tree() the result
    // is root, Right, Left, the same order in which a prefab file lists its records.
    std::vector<u64> tree{root};
    Quor::Hierarchy::ForEachDescendant(*world, root, [&](u64 id) { tree.push_back(id); });
    return tree;
  }
  std::vector<std::string> ChildNames(u64 parent) {
    std::vector<std::string> names;
    for (const u64 c : ChildrenOf(parent)) names.push_back(NameOf(c));
    return names;
  }
  // True when no sub-scene of the scene lists `id`.
  bool Unfiled(u64 id) { return scenes->SubsceneOf(id) == 0; }
  // Gives 0 for an entity that is no instance, so comparing the result with a real master's id
  // also proves that the link component is there.
  u64 MasterOf(u64 instance) {
    const auto* link = Zolt::World::GetComponent<Zolt::PrefabInstance>(world, instance);
    return link != nullptr ? link->Entity.num : 0;
  }
};

TEST_F(PrefabTest, CreatingFromATreeWritesThreeRecordsAndMakesTheSourceAnInstance) {
  const u64 source = Tree("Crate", {4, 0, 0});
  ASSERT_TRUE(Zolt::World::AddComponent<Tag_Selected>(world, source));
  // Taken before the call, so that the later checks compare against the source's own children and
  // not against copies.
  const std::vector<u64> sourceChildren = ChildrenOf(source);
  const std::size_t before = AllEntities().size();

  const u64 guid = CreatePrefab(source, "Crate", kPrefabFolder);
  ASSERT_NE(guid, 0u);
  const std::shared_ptr<Prefab> prefab = PrefabOf(guid);
  ASSERT_TRUE(prefab);
  EXPECT_TRUE(prefab->loaded);
  const u64 master = prefab->Entity;
  EXPECT_EQ(MasterOf(source), master);
  // The source is not turned into the master: root and two children are copied, which adds exactly
  // three entities, and the source stays in the scene linked to the copy.
  EXPECT_EQ(AllEntities().size(), before + 3);

  const std::vector<u64> masterChildren = ChildrenOf(master);
  ASSERT_EQ(masterChildren.size(), 2u);
  EXPECT_EQ(RecordIds(kPrefabPath, "Prefab"),
            (std::vector<u64>{master, masterChildren[0], masterChildren[1]}));
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::MasterPrefab>(world, master));
  EXPECT_FALSE(Zolt::World::HasComponent<Tag_Selected>(world, master))
      << "the editor's selection is no part of the prefab";
  for (const u64 c : masterChildren) {
    EXPECT_TRUE(Zolt::World::HasComponent<Zolt::MasterPrefabChild>(world, c));
    EXPECT_TRUE(Unfiled(c));
  }
  EXPECT_TRUE(Unfiled(master));
  // The sub-scene lists entities in the order they were created, source, Left, Right, while
  // sourceChildren holds Right, Left; hence index 1 before 0. The exact comparison also proves
  // that no master entity was filed here.
  EXPECT_EQ(SubsceneOf(kActive)->entities,
            (std::vector<u64>{source, sourceChildren[1], sourceChildren[0]}));

  // The path is registered now: the same call changes nothing.
  EXPECT_EQ(CreatePrefab(sourceChildren[0], "Crate", kPrefabFolder), guid);
  EXPECT_EQ(AllEntities().size(), before + 3);
  // The second call named a different source. It gets the existing GUID back, and that source must
  // not become an instance of a prefab it was not made from.
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::PrefabInstance>(world, sourceChildren[0]));
}

TEST_F(PrefabTest, HostileNamesAreRefusedBeforeAnythingIsWritten) {
  const u64 source = At("Crate", {0, 0, 0});
  const std::size_t registered = resources->resources.size();
  // Covers climbing out of the folder, both kinds of separator, the empty name and a control
  // character. Each must give 0 and register nothing.
  for (const std::string name : {"../Escaped", "..", "a/b", "a\\b", "", "line\nbreak"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CreatePrefab(source, name, kPrefabFolder), 0u);
  }
  EXPECT_EQ(resources->resources.size(), registered);
  // This is where "../Escaped" would land when joined to Assets/Prefab, so both the prefab and its
  // meta file are looked for there.
  EXPECT_FALSE(folder->Exists("Assets/Escaped.prefab"));
  EXPECT_FALSE(folder->Exists("Assets/Escaped.prefab.meta"));
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::PrefabInstance>(world, source));
  // A decimal GUID, as the editor names its snapshots, is a fine name.
  EXPECT_NE(CreatePrefab(source, "12345678901234567890", kTempPrefabFolder), 0u);
  EXPECT_TRUE(folder->Exists("Assets/Prefab/Temp/12345678901234567890.prefab"));
}

TEST_F(PrefabTest, ApplyingOneOfThreeInstancesRebuildsTheOthersKeepingIdsAndPositions) {
  const u64 a = Tree("Crate", {1, 0, 0});
  const u64 guid = CreatePrefab(a, "Crate", kPrefabFolder);
  const u64 master = PrefabOf(guid)->Entity;
  const Vec3 masterPosition = TransformOf(master)->Position;
  // Cloning a master is how an instance is made: the copy links back to the master, as the
  // assertions below confirm before the test relies on it.
  const u64 b = world->entityManager.CloneEntity(master);
  const u64 c = world->entityManager.CloneEntity(master);
  TransformOf(b)->SetPosition({0, 5, 0});
  TransformOf(c)->SetPosition({0, 0, 9});
  ASSERT_EQ(MasterOf(b), master);
  ASSERT_EQ(MasterOf(c), master);

  // Edit A: rename a child and give it a third one.
  Zolt::World::GetComponent<Zolt::Entity>(world, ChildrenOf(a)[0])->Name = "Renamed";
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, a, At("Extra", {2, 2, 2})));
  // Read after the edit, when the list is Extra, Renamed, Crate.Left. The ids are for checking A
  // itself, the names for checking the master and the other instances, whose children have ids of
  // their own.
  const std::vector<u64> aChildren = ChildrenOf(a);
  const std::vector<std::string> edited = ChildNames(a);

  ApplyPrefabInstance(a);

  EXPECT_EQ(ChildrenOf(a), aChildren) << "the applied instance is left as it is";
  EXPECT_TRUE(Near(TransformOf(a)->Position, {1, 0, 0}));
  EXPECT_EQ(MasterOf(a), master);
  // The master takes on A's tree but must keep its id, since every instance's link and the
  // Prefab's own Entity refer to it. Its position must stay too, rather than become A's.
  ASSERT_TRUE(world->entityManager.EntityExists(master));
  EXPECT_TRUE(Near(TransformOf(master)->Position, masterPosition));
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::MasterPrefab>(world, master));
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::PrefabInstance>(world, master));
  EXPECT_EQ(ChildNames(master), edited);
  for (const u64 child : ChildrenOf(master)) {
    EXPECT_TRUE(Zolt::World::HasComponent<Zolt::MasterPrefabChild>(world, child));
    EXPECT_TRUE(Unfiled(child));
  }
  // Only the root ids of B and C are promised to survive. Their children are rebuilt, so they are
  // compared by name and order, and each new child must be filed in its root's sub-scene.
  const std::pair<u64, Vec3> others[] = {{b, {0, 5, 0}}, {c, {0, 0, 9}}};
  for (const auto& [id, position] : others) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(world->entityManager.EntityExists(id));
    EXPECT_EQ(MasterOf(id), master);
    EXPECT_TRUE(Near(TransformOf(id)->Position, position));
    EXPECT_EQ(ChildNames(id), edited);
    EXPECT_EQ(scenes->SubsceneOf(id), kActive);
    for (const u64 child : ChildrenOf(id)) EXPECT_EQ(scenes->SubsceneOf(child), kActive);
  }
  EXPECT_TRUE(LinksConsistent());
}

TEST_F(PrefabTest, RevertingANestedInstanceKeepsItsParentPlaceAndSubscene) {
  const u64 source = Tree("Crate", {0, 0, 0});
  const u64 master = PrefabOf(CreatePrefab(source, "Crate", kPrefabFolder))->Entity;

  // A parent in the second sub-scene with three children, the instance in the middle.
  const u64 parent = At("Shelf", {10, 0, 0});
  const u64 first = At("First", {11, 0, 0});
  const u64 nested = world->entityManager.CloneEntity(master);
  const u64 last = At("Last", {12, 0, 0});
  // Added last to first, because SetParent puts each new child in front; the list then reads
  // first, nested, last. The middle place matters: a revert that simply parented the instance
  // again would move it to the front.
  for (const u64 child : {last, nested, first}) {
    ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
  }
  // Everything was created into the active sub-scene, so the whole tree, the instance's children
  // included, is moved to the second one. A rebuild that files its entities in the active
  // sub-scene then shows up below.
  for (const u64 id : TreeOfIds(parent)) {
    scenes->RemoveEntityFromSubscenes(id);
    AddEntityToSubscene(id, kSecond);
  }
  TransformOf(nested)->SetPosition({10, 3, 0});
  // The rename makes the revert visible: afterwards the name must be the master's "Crate" again,
  // while id, parent, place in the list and position stay.
  Zolt::World::GetComponent<Zolt::Entity>(world, nested)->Name = "Edited";
  ASSERT_EQ(ChildrenOf(parent), (std::vector<u64>{first, nested, last}));

  RevertPrefabInstance(nested);

  ASSERT_TRUE(world->entityManager.EntityExists(nested));
  EXPECT_EQ(NameOf(nested), "Crate");
  EXPECT_EQ(MasterOf(nested), master);
  EXPECT_EQ(ChildrenOf(parent), (std::vector<u64>{first, nested, last}));
  EXPECT_TRUE(Near(TransformOf(nested)->Position, {10, 3, 0}));
  // The parent stands at x = 10, so world (10, 3, 0) is local (0, 3, 0). Checking both catches a
  // position restored before the parent link, or in the wrong space.
  EXPECT_TRUE(Near(TransformOf(nested)->LocalPosition, {0, 3, 0}));
  EXPECT_EQ(scenes->SubsceneOf(nested), kSecond);
  ASSERT_EQ(ChildrenOf(nested).size(), 2u);
  for (const u64 child : ChildrenOf(nested)) EXPECT_EQ(scenes->SubsceneOf(child), kSecond);
  EXPECT_TRUE(LinksConsistent());
}

TEST_F(PrefabTest, LoadingTwiceMakesOneMaster) {
  const u64 root = Tree("Crate", {0, 0, 0});
  std::vector<u64> ids{root};
  // The tags are set by hand to give the records the form of a saved master, without going through
  // CreatePrefab, which would already have made one.
  for (const u64 c : ChildrenOf(root)) {
    ids.push_back(c);
    ASSERT_TRUE(Zolt::World::AddComponent<Zolt::MasterPrefabChild>(world, c));
  }
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::MasterPrefab>(world, root));
  const std::string text = PrefabText(ids);
  // The text has to be taken while the entities live. They are then destroyed at once, so that
  // loading can give the same ids to the master's tree.
  for (const u64 id : ids) world->entityManager.DestroyEntityNow(id);
  AddFile(kPrefabPath, text, kPrefab);

  LoadAllPrefabs();
  const std::shared_ptr<Prefab> prefab = PrefabOf(kPrefab);
  EXPECT_TRUE(prefab->loaded);
  EXPECT_EQ(prefab->Entity, root) << "the master keeps the id it was saved with";
  const std::size_t count = AllEntities().size();
  EXPECT_EQ(count, 3u);
  // Once through the prefab itself and once through the resource walk: neither may build a second
  // tree, so the count stays at the three entities of the first load.
  EXPECT_TRUE(prefab->Load());
  LoadAllPrefabs();
  EXPECT_EQ(AllEntities().size(), count);
  for (const u64 id : ids) EXPECT_TRUE(Unfiled(id));
}

TEST_F(PrefabTest, SavingTakesInWhatWasAttachedUnderTheMaster) {
  const u64 master = PrefabOf(CreatePrefab(Tree("Crate", {0, 0, 0}), "Crate", kPrefabFolder))->Entity;
  // Filed in the active sub-scene like any new entity. After the save it must be out of there, or
  // the scene and the prefab would both hold it.
  const u64 added = At("Lid", {0, 1, 0});
  ASSERT_EQ(scenes->SubsceneOf(added), kActive);
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, master, added));

  SaveAllPrefabs();
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::MasterPrefabChild>(world, added));
  EXPECT_TRUE(Unfiled(added));
  const std::vector<u64> ids = RecordIds(kPrefabPath, "Prefab");
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], master);
  EXPECT_EQ(ids[1], added) << "depth first, in list order: the new child is first";
}

TEST_F(PrefabTest, InstancesOfDisabledEntitiesAndSubscenesAreNotVisitedNorReverted) {
  const u64 a = At("Crate", {0, 0, 0});
  const u64 guid = CreatePrefab(a, "Crate", kPrefabFolder);
  const u64 master = PrefabOf(guid)->Entity;
  const u64 shown = world->entityManager.CloneEntity(master);
  const u64 off = world->entityManager.CloneEntity(master);
  const u64 hidden = world->entityManager.CloneEntity(master);
  // Two ways of being switched off: this instance by its own tag, the next one through the
  // sub-scene it is moved to.
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Disabled>(world, off));
  scenes->RemoveEntityFromSubscenes(hidden);
  AddEntityToSubscene(hidden, kSecond);
  SubsceneOf(kSecond)->Disable();
  for (const u64 id : {shown, off, hidden}) {
    Zolt::World::GetComponent<Zolt::Entity>(world, id)->Name = "Edited";
  }

  std::vector<u64> visited;
  ForEachPrefabInstance(guid, [&](u64 id) { visited.push_back(id); });
  // Both lists are sorted because the test promises which instances are visited, not in what
  // order.
  std::sort(visited.begin(), visited.end());
  std::vector<u64> expected{a, shown};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(visited, expected);

  // Applying rebuilds only the visited instances: the shown one loses its edited name for the
  // master's, the two switched off keep theirs.
  ApplyPrefabInstance(a);
  EXPECT_EQ(NameOf(shown), "Crate");
  EXPECT_EQ(NameOf(off), "Edited");
  EXPECT_EQ(NameOf(hidden), "Edited");
}

// Prefab file text -> what loading it makes.
struct DamageCase {
  const char* name;
  std::string text;
  bool makesMaster;      // a master is made (and saved back over the file, after a backup)
  std::size_t treeSize;  // the master's tree, when it is made
};

// Damaged prefab files, as users make them by hand: none is saved over without its original
// being kept (as a backup, once) or left in place, and each says what it did not take.
TEST_F(PrefabTest, ADamagedFileIsNeverSavedOverWithoutABackup) {
  const u64 root = Tree("Crate", {0, 0, 0});
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::MasterPrefab>(world, root));
  const std::vector<u64> tree = TreeOfIds(root);  // root, then its two children
  const u64 other = At("Other", {0, 0, 0});
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::MasterPrefab>(world, other));
  const std::string whole = PrefabText(tree);
  // The last record is that of tree[2], so searching from the end hits a mention of its id inside
  // that record. The number is replaced by a string, which cannot be read as an id.
  std::string spoilt = whole;  // the last descendant's id spoilt by hand
  spoilt.replace(spoilt.rfind(std::to_string(tree[2])), std::to_string(tree[2]).size(), "\"x\"");
  const std::string childFirst = PrefabText({tree[1], tree[0], tree[2]});
  const std::string twoMasters = PrefabText({tree[0], tree[1], tree[2], other});
  Zolt::World::GetComponent<Quor::Children>(world, tree[2])->Parent = tree[2];  // parented to itself
  const std::string selfParent = PrefabText(tree);
  // The true parent is put back once the text is taken, so that the live hierarchy is whole again
  // before it is destroyed.
  Zolt::World::GetComponent<Quor::Children>(world, tree[2])->Parent = tree[0];
  // The ids must be free before any case is loaded, since each expects its master to come back
  // under tree[0].
  for (const u64 id : tree) world->entityManager.DestroyEntityNow(id);
  world->entityManager.DestroyEntityNow(other);
  const u64 bystander = At("Bystander", {0, 0, 0});  // an entity of the scene
  std::string reachesOut = whole;  // the master's first child link names the bystander
  // The root's record comes first, so the first "Child" key is the master's, and the next mention
  // of tree[1] after it is the link to its first child.
  const std::size_t link = reachesOut.find("\"Child\"");
  ASSERT_NE(link, std::string::npos);
  const std::size_t num = reachesOut.find(std::to_string(tree[1]), link);
  ASSERT_NE(num, std::string::npos);
  reachesOut.replace(num, std::to_string(tree[1]).size(), std::to_string(bystander));

  // Where a master is made, treeSize counts what can still be reached from it. The unreadable and
  // the self-parented child each cost one of three; the second master is not counted in. When the
  // first link names the bystander, both children are lost, as the list starts at that link, so
  // only the master remains.
  const DamageCase cases[] = {
      {"not JSON", "{\"Prefab\": [", false, 0},
      {"not an array", R"({"Prefab": 12})", false, 0},
      {"master unreadable", R"({"Prefab": [{"EntityGUID": "root"}]})", false, 0},
      {"misspelt key", R"({"Prefabs": []})", false, 0},
      {"a descendant unreadable", spoilt, true, 2},
      {"a child record first", childFirst, true, 3},
      {"a second master record", twoMasters, true, 3},
      {"a child parented to itself", selfParent, true, 2},
      {"a child link that names an entity of the scene", reachesOut, true, 1},
  };
  // A fresh GUID, and so a fresh path, for each case keeps one case's backup from being taken for
  // another's.
  u64 guid = kPrefab;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("Assets/Prefab/") + std::to_string(guid) + ".prefab";
    AddFile(path, c.text, guid);
    TestSupport::LogCapture log(Core::Log::App());
    resources->LoadResource(guid, false);
    const std::shared_ptr<Prefab> prefab = PrefabOf(guid);
    // The warning must name the file, so that a user with many prefabs can tell which one was
    // damaged.
    EXPECT_TRUE(log.Has(spdlog::level::warn, path));
    EXPECT_EQ(prefab->Entity != 0, c.makesMaster);
    if (c.makesMaster) {
      EXPECT_EQ(TreeOfIds(prefab->Entity).size(), c.treeSize);
      EXPECT_EQ(prefab->Entity, tree[0]);
    }
    SaveAllPrefabs();
    // With SaveAllPrefabs before it this makes at least two saves, which is what gives the .bak2
    // check below its meaning.
    resources->UnloadResource(guid, false);  // saves once more on the way out
    // Finishes pending destruction, because the next case loads the same entity ids again and the
    // checks below expect them gone.
    world->entityManager.FlushDestroyedEntities();
    if (c.makesMaster) {
      // The backup must equal the damaged text byte for byte, since the file itself now holds only
      // what could be read.
      EXPECT_EQ(folder->Read(path + ".bak"), c.text);
      EXPECT_FALSE(folder->Exists(path + ".bak2")) << "kept once, not at every save";
      EXPECT_EQ(RecordIds(path, "Prefab").front(), tree[0]) << "saved with the master first";
    } else {
      EXPECT_EQ(folder->Read(path), c.text) << "nothing to save: left as it is";
    }
    // Unloading destroys the master's tree, and in the last case a link in the file led to this
    // entity. It must survive both the load and the unload.
    EXPECT_TRUE(world->entityManager.EntityExists(bystander));
    for (const u64 id : tree) EXPECT_FALSE(world->entityManager.EntityExists(id)) << id;
    EXPECT_FALSE(world->entityManager.EntityExists(other));
    ++guid;
  }
  // Registered without a file: loading makes no master and saving makes no empty file.
  const u64 missing = resources->CreateResource("Assets/Prefab/Missing.prefab");
  resources->LoadResource(missing, false);
  SaveAllPrefabs();
  EXPECT_FALSE(folder->Exists("Assets/Prefab/Missing.prefab"));
}

}  // namespace
