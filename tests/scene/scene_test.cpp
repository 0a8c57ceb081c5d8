// Scenes: the ".scene" file's sub-scene list with the older "Loaded" key, the filing of each
// sub-scene's entities into it while it loads, the active sub-scene, removing sub-scenes,
// unloading, and never losing a file the scene could not read.
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/Subscene.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/scene/support/SceneProject.h"

namespace {

using SceneTest::SceneProject;

// Runs a scene through a project of real files: tests write sub-scene and scene files, call Init
// on the scene manager, then look at the Scene and Subscene objects, the world's entities and the
// files saved back. Sub-scene text is made from live entities, so a test creates them, writes them
// out and clears the world; what is there after Init was made from the files. A test that loads
// twice unloads the scene and shuts the manager down before the next Init. Unloading only queues
// entities, and they leave the world when FlushDestroyedEntities runs.
constexpr u64 kScene = 0xF000000000000001ull;  // above 2^63, as half of all GUIDs are
constexpr u64 kA = 0xF0000000000000A1ull;
constexpr u64 kB = 0xF0000000000000B2ull;
constexpr const char* kScenePath = "Assets/Scenes/Level.scene";
constexpr const char* kAPath = "Assets/Scenes/A.subscene";
constexpr const char* kBPath = "Assets/Scenes/B.subscene";

class SceneFileTest : public SceneProject {
protected:
  // A sub-scene file at `path` holding the entities `names` (top-level, with a Transform); the
  // world is left empty. The ids are returned in order.
  std::vector<u64> AddSubscene(const std::string& path, u64 guid,
                               const std::vector<std::string>& names) {
    std::vector<u64> ids;
    for (const std::string& name : names) ids.push_back(Create(name));
    // The records are written from live entities, so this has to come before the world is cleared.
    AddFile(path, SubsceneText(ids), guid);
    // This empties the whole world, not just the entities made above, so anything a test created
    // earlier must already be in a file. The returned ids stay useful because loading makes the
    // entities again under the same ids.
    ClearWorld();
    return ids;
  }
};

// Element of "Subscenes" -> disabled after loading.
struct DisabledCase {
  const char* members;
  bool disabled;
};

TEST_F(SceneFileTest, LoadedAndDisabledDecideTogether) {
  const DisabledCase cases[] = {
      {R"("Loaded": false)", true},
      {R"("Loaded": true)", false},
      {R"("Loaded": true, "Disabled": true)", false},  // "Loaded" wins when present
      {R"("Loaded": false, "Disabled": false)", true},
      {R"("Disabled": true)", true},
      {R"("Disabled": false)", false},
      {"", false},  // neither: enabled
  };
  const std::vector<u64> ids = AddSubscene(kAPath, kA, {"One"});
  // Registered once with placeholder text; the loop then overwrites the file under the same GUID.
  AddFile(kScenePath, "{}", kScene);
  for (const DisabledCase& c : cases) {
    SCOPED_TRACE(c.members);
    // The first row gives {"Subscenes": [{"Loaded": false, "GUID": ...}]}. The empty row leaves
    // out the comma as well, since a leading comma would make the file invalid JSON.
    folder->Write(kScenePath, std::string(R"({"Subscenes": [{)") + c.members +
                                  (*c.members != 0 ? ", " : "") + R"("GUID": )" +
                                  std::to_string(kA) + "}]}");
    scenes->Init(kScene);
    EXPECT_EQ(SubsceneOf(kA)->disabled, c.disabled);
    EXPECT_EQ(Zolt::World::HasComponent<Zolt::SceneDisabled>(world, ids[0]), c.disabled);
    // The next round loads the same entity ids again, so the old ones must be gone from the world
    // and the manager shut down first.
    resources->UnloadResource(kScene, false);
    world->entityManager.FlushDestroyedEntities();
    scenes->Shutdown();
  }
}

// The old key is understood on reading and replaced on writing: "Loaded": false comes back as
// "Disabled": true, so the meaning survives while the key changes.
TEST_F(SceneFileTest, LegacyLoadedFalseLoadsDisabledAndSavesAsDisabledTrue) {
  const std::vector<u64> ids = AddSubscene(kAPath, kA, {"One", "Two"});
  AddFile(kScenePath,
          R"({"Subscenes": [{"Loaded": false, "GUID": )" + std::to_string(kA) +
              R"(}], "ActiveSubscene": )" + std::to_string(kA) + "}",
          kScene);
  scenes->Init(kScene);

  const std::shared_ptr<Subscene> a = SubsceneOf(kA);
  EXPECT_TRUE(a->disabled);
  EXPECT_EQ(a->entities, ids);
  for (const u64 id : ids) EXPECT_TRUE(Zolt::World::HasComponent<Zolt::SceneDisabled>(world, id));

  ASSERT_TRUE(SceneOf(kScene)->Save());
  const auto document = ReadJson(kScenePath);
  ASSERT_TRUE(document->IsObject());
  const rapidjson::Value& element = (*document)["Subscenes"][0];
  EXPECT_FALSE(element.HasMember("Loaded"));
  ASSERT_TRUE(element.HasMember("Disabled"));
  EXPECT_TRUE(element["Disabled"].GetBool());
  // Read as unsigned, because these GUIDs have their top bit set and do not fit a signed 64-bit
  // integer.
  EXPECT_EQ(element["GUID"].GetUint64(), kA);
  EXPECT_EQ((*document)["ActiveSubscene"].GetUint64(), kA);
  // The file's members in their order: "Subscenes", then "ActiveSubscene".
  EXPECT_STREQ(document->MemberBegin()->name.GetString(), "Subscenes");
}

TEST_F(SceneFileTest, TwoSubscenesWithActiveZeroEachGetTheirOwnEntities) {
  const std::vector<u64> inA = AddSubscene(kAPath, kA, {"A1", "A2"});
  const std::vector<u64> inB = AddSubscene(kBPath, kB, {"B1"});
  // An active id of 0 names no sub-scene, so the scene has to choose one itself, and each file's
  // entities must still be filed by the file they came from, not by which sub-scene is active.
  AddFile(kScenePath, SceneText({kA, kB}, 0), kScene);
  scenes->Init(kScene);

  const std::shared_ptr<Scene> scene = SceneOf(kScene);
  EXPECT_EQ(scene->subscenes, (std::unordered_set<u64>{kA, kB}));
  EXPECT_EQ(SubsceneOf(kA)->entities, inA);
  EXPECT_EQ(SubsceneOf(kB)->entities, inB);
  EXPECT_EQ(scene->activeSubscene, kA) << "the first sub-scene loaded stays active";

  // After loading, a new entity goes to the end of the active sub-scene's list, here A's, and B's
  // list stays as it was.
  const u64 made = Create("New");
  EXPECT_EQ(SubsceneOf(kA)->entities.back(), made);
  EXPECT_EQ(SubsceneOf(kB)->entities, inB);
}

TEST_F(SceneFileTest, ActiveSubsceneIsTakenOnlyWhenItIsOneOfTheScene) {
  AddSubscene(kAPath, kA, {"A1"});
  AddSubscene(kBPath, kB, {"B1"});
  AddFile(kScenePath, SceneText({kA, kB}, kB), kScene);
  scenes->Init(kScene);
  EXPECT_EQ(SceneOf(kScene)->activeSubscene, kB);
  resources->UnloadResource(kScene, false);
  scenes->Shutdown();

  // A stale "ActiveSubscene" (here a sub-scene of no scene) would file new entities where the
  // scene never saves them.
  folder->Write(kScenePath, SceneText({kA}, kB));
  // Capturing starts after the first load, so the warning found below belongs to the second.
  TestSupport::LogCapture log(Core::Log::App());
  scenes->Init(kScene);
  EXPECT_EQ(SceneOf(kScene)->activeSubscene, kA);
  EXPECT_TRUE(log.Has(spdlog::level::warn, "is not one of its sub-scenes"));
}

TEST_F(SceneFileTest, UnregisteredSubsceneIsSkippedAndLeftOutOfTheNextSave) {
  AddSubscene(kAPath, kA, {"A1"});
  constexpr u64 kGone = 0xF0000000000000CCull;
  // kGone is both first in the list and the active one, so this covers a skipped element and an
  // active id that has to fall back.
  AddFile(kScenePath, SceneText({kGone, kA}, kGone), kScene);
  TestSupport::LogCapture log(Core::Log::App());
  scenes->Init(kScene);
  EXPECT_TRUE(log.Has(spdlog::level::warn,
                      "Failed to fill up resource with guid: " + std::to_string(kGone)));
  const std::shared_ptr<Scene> scene = SceneOf(kScene);
  EXPECT_EQ(scene->subscenes, std::unordered_set<u64>{kA});
  EXPECT_EQ(scene->activeSubscene, kA);
  ASSERT_TRUE(scene->Save());
  const auto document = ReadJson(kScenePath);
  ASSERT_EQ((*document)["Subscenes"].Size(), 1u);
  EXPECT_EQ((*document)["Subscenes"][0]["GUID"].GetUint64(), kA);
}

TEST_F(SceneFileTest, RemovingSubscenesMovesTheActiveOne) {
  // The sub-scenes hold no entities, since only the scene's list and its active id matter here.
  AddFile(kAPath, R"({"Entities": []})", kA);
  AddFile(kBPath, R"({"Entities": []})", kB);
  AddFile(kScenePath, SceneText({kA, kB}, kA), kScene);
  scenes->Init(kScene);
  const std::shared_ptr<Scene> scene = SceneOf(kScene);

  // An id the scene does not list gives false and changes nothing; the second removal of kB at the
  // end is the same case.
  EXPECT_FALSE(scene->RemoveSubscene(0xF0000000000000CCull));
  EXPECT_TRUE(scene->RemoveSubscene(kA));
  EXPECT_EQ(scene->activeSubscene, kB) << "the other one becomes active";
  EXPECT_TRUE(SubsceneOf(kA)->loaded) << "removing does not unload";
  EXPECT_TRUE(scene->RemoveSubscene(kB));
  // Zero means no active sub-scene once the last one has been removed.
  EXPECT_EQ(scene->activeSubscene, 0u);
  EXPECT_FALSE(scene->RemoveSubscene(kB));
}

TEST_F(SceneFileTest, UnloadQueuesEverySubscenesTreesAndEmptiesTheScene) {
  const u64 parent = Create("Parent");
  const u64 child = Create("Child");
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
  AddFile(kAPath, SubsceneText({parent, child}), kA);
  ClearWorld();
  const std::vector<u64> inB = AddSubscene(kBPath, kB, {"B1"});
  AddFile(kScenePath, SceneText({kA, kB}, kA), kScene);
  scenes->Init(kScene);
  // Without this check, the empty world at the end could also mean that nothing had been loaded.
  ASSERT_EQ(AllEntities().size(), 3u);

  resources->UnloadResource(kScene, false);
  // The resource manager still finds the scene after unloading: the object stays registered and
  // only its contents are dropped.
  const std::shared_ptr<Scene> scene = SceneOf(kScene);
  EXPECT_TRUE(scene->subscenes.empty());
  EXPECT_EQ(scene->activeSubscene, 0u);
  EXPECT_TRUE(SubsceneOf(kA)->entities.empty());
  EXPECT_FALSE(SubsceneOf(kB)->loaded);
  world->entityManager.FlushDestroyedEntities();
  EXPECT_TRUE(AllEntities().empty());
}

TEST_F(SceneFileTest, AnUnreadableSceneFileIsKeptBeforeItIsReplaced) {
  const std::string broken = R"({"Subscenes": [{"GUID": 12,)";  // cut off by hand
  AddFile(kScenePath, broken, kScene);
  scenes->Init(kScene);
  const std::shared_ptr<Scene> scene = SceneOf(kScene);
  // A file that cannot be parsed still gives a loaded, empty scene. Saving is therefore allowed,
  // and would lose the old text if no copy were made first.
  EXPECT_TRUE(scene->loaded);
  EXPECT_TRUE(scene->subscenes.empty());

  ASSERT_TRUE(scene->Save());
  EXPECT_EQ(folder->Read(std::string(kScenePath) + ".bak"), broken);
  EXPECT_TRUE(ReadJson(kScenePath)->IsObject());
  // Once saved, the file is the scene's own: the next save keeps no second copy.
  ASSERT_TRUE(scene->Save());
  EXPECT_FALSE(folder->Exists(std::string(kScenePath) + ".bak2"));
}

TEST_F(SceneFileTest, AnUnloadedSceneDoesNotWriteOverItsFile) {
  AddSubscene(kAPath, kA, {"A1"});
  const std::string text = SceneText({kA}, kA);
  AddFile(kScenePath, text, kScene);
  // Init(0) loads no scene, so kScene is registered but never read. Its list is empty in memory,
  // and writing that out would erase the sub-scene named in the file.
  scenes->Init(0);
  TestSupport::LogCapture log(Core::Log::App());
  EXPECT_FALSE(SceneOf(kScene)->Save());
  EXPECT_EQ(folder->Read(kScenePath), text);
  EXPECT_TRUE(log.Has(spdlog::level::err, "not saved"));
}

}  // namespace
