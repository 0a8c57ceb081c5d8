// The scene manager: play and stop with their events in order and the world back to the files
// after the stop frame, the save on play whenever the editor is enabled, a second play, a scene
// switch during play, pausing, making scenes and sub-scenes (hostile names and an existing
// sub-scene refused), moving entities between sub-scenes, and the handlers' subscriptions.
#include "scene/SceneManager.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "core/Log.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "ecs/WorldEvents.h"
#include "scene/Hierarchy.h"
#include "scene/PlayEvents.h"
#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/Subscene.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/scene/support/SceneProject.h"

namespace {

// Resource ids the tests hand to AddFile, Init and SubsceneOf. They must differ from one another,
// because the same id both names a file on disk and finds its resource again.
constexpr u64 kLevel = 0xC000000000000001ull;
constexpr u64 kLevelSub = 0xC0000000000000A1ull;
constexpr u64 kOther = 0xC000000000000002ull;
constexpr u64 kOtherSub = 0xC0000000000000B2ull;
constexpr u64 kPrefab = 0xC0000000000000C3ull;
constexpr const char* kLevelPath = "Assets/Scenes/Level.scene";
constexpr const char* kLevelSubPath = "Assets/Scenes/Level.subscene";

// Records the play-control events in order; at PlayInit it also notes how many entities exist.
class Recorder {
public:
  // The handlers are static functions that receive this object as their context pointer, so a
  // Recorder has to stay at one address from construction to destruction.
  Recorder(Zolt::World* world_) : world(world_) {
    Core::Event::Subscribe<FirstPlay>(&OnFirstPlay, this);
    Core::Event::Subscribe<PlayInit>(&OnPlayInit, this);
    Core::Event::Subscribe<PauseScene>(&OnPause, this);
    Core::Event::Subscribe<StopInit>(&OnStopInit, this);
    Core::Event::Subscribe<LastStop>(&OnLastStop, this);
  }
  // Each Unsubscribe repeats the function and context pair given in the constructor. A
  // subscription left behind would call into a dead Recorder in the next test.
  ~Recorder() {
    Core::Event::Unsubscribe<FirstPlay>(&OnFirstPlay, this);
    Core::Event::Unsubscribe<PlayInit>(&OnPlayInit, this);
    Core::Event::Unsubscribe<PauseScene>(&OnPause, this);
    Core::Event::Unsubscribe<StopInit>(&OnStopInit, this);
    Core::Event::Unsubscribe<LastStop>(&OnLastStop, this);
  }
  // Emptying the list as it is read means each expectation covers only the events since the
  // previous Take. existedAtPlayInit is not reset here.
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  Zolt::World* world = nullptr;
  std::vector<std::string> events;
  std::vector<u64> watched;  // entities whose existence PlayInit notes
  // Gains one entry per watched id at each PlayInit, in the order of watched, and nothing while
  // watched is empty.
  std::vector<bool> existedAtPlayInit;

private:
  static bool OnFirstPlay(void* self, FirstPlay) { return Note(self, "FirstPlay"); }
  static bool OnPlayInit(void* self, PlayInit) {
    auto* r = static_cast<Recorder*>(self);
    for (const u64 id : r->watched) {
      r->existedAtPlayInit.push_back(r->world->entityManager.EntityExists(id));
    }
    return Note(self, "PlayInit");
  }
  static bool OnPause(void* self, PauseScene e) {
    // The flag goes into the recorded text, so the unpause at play and the pause at stop can be
    // told apart in the expected order.
    return Note(self, e.paused ? "PauseScene(true)" : "PauseScene(false)");
  }
  static bool OnStopInit(void* self, StopInit) { return Note(self, "StopInit"); }
  static bool OnLastStop(void* self, LastStop) { return Note(self, "LastStop"); }
  static bool Note(void* self, const char* what) {
    static_cast<Recorder*>(self)->events.push_back(what);
    return false;
  }
};

// Fixture for the tests below. The Make helpers build entities in the live world, write them out
// as files and then clear the world, so call them before Init: afterwards they would wipe what the
// scene had loaded.
class SceneManagerTest : public SceneTest::SceneProject {
protected:
  // "Level" with one sub-scene holding a parent with a child and a second root; returns them.
  std::vector<u64> MakeLevel() {
    const u64 parent = Create("Parent");
    const u64 child = Create("Child");
    const u64 loner = Create("Loner");
    EXPECT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
    // SubsceneText is given ids only, so it must run while the entities still exist. After
    // ClearWorld they can come back only by loading this file.
    AddFile(kLevelSubPath, SubsceneText({parent, child, loner}), kLevelSub);
    ClearWorld();
    // The second argument of SceneText names the active sub-scene, the one that new entities are
    // filed in.
    AddFile(kLevelPath, SceneText({kLevelSub}, kLevelSub), kLevel);
    return {parent, child, loner};
  }
  // "Other" with one sub-scene holding one entity; returns it.
  u64 MakeOther() {
    const u64 thing = Create("Thing");
    AddFile("Assets/Scenes/Other.subscene", SubsceneText({thing}), kOtherSub);
    ClearWorld();
    AddFile("Assets/Scenes/Other.scene", SceneText({kOtherSub}, kOtherSub), kOther);
    return thing;
  }
  // A loaded prefab whose master is one entity; returns the master.
  u64 MakePrefab() {
    const u64 master = Create("Master");
    EXPECT_TRUE(Zolt::World::AddComponent<Zolt::MasterPrefab>(world, master));
    AddFile("Assets/Prefab/Thing.prefab", PrefabText({master}), kPrefab);
    ClearWorld();
    return master;
  }
  // The end of a frame as the engine runs it.
  void EndFrame() {
    // Queued destructions are carried out before the scene change, so the change does not meet
    // entities that are still waiting to go.
    world->entityManager.FlushDestroyedEntities();
    scenes->ProcessSceneChange();
  }
  void Rename(u64 id, const std::string& name) {
    // The component pointer is used unchecked: id must be a living entity that has a Zolt::Entity
    // component.
    Zolt::World::GetComponent<Zolt::Entity>(world, id)->Name = name;
  }
  // The world's records without the prefab master `master`.
  std::map<u64, std::string> SceneRecords(u64 master) {
    std::map<u64, std::string> records = WorldRecords();
    // The master lives in the same world but is listed in no sub-scene, so it has to go before the
    // records can equal those of a sub-scene file.
    records.erase(master);
    return records;
  }
};

TEST_F(SceneManagerTest, PlayThenStopPublishesInOrderAndTheStopFrameBringsBackTheFiles) {
  const std::vector<u64> level = MakeLevel();
  const u64 master = MakePrefab();
  scenes->Init(kLevel);
  LoadAllPrefabs();
  Recorder recorder(world);

  // Edits before play: the save at play must carry them.
  Rename(level[2], "Edited before play");
  // Created after Init, so it is filed in the active sub-scene. That is why the save has to
  // contain it although the original file did not.
  const u64 added = Create("Added before play");
  // Taken before play and compared with the world after the stop frame, to show that the reload
  // leaves the master as it was.
  const std::map<u64, std::string> masterBefore = {{master, WorldRecords().at(master)}};

  Core::Event::Publish(PlayScene{});
  EXPECT_EQ(recorder.Take(),
            (std::vector<std::string>{"FirstPlay", "PlayInit", "PauseScene(false)"}));
  EXPECT_TRUE(scenes->playing);
  EXPECT_FALSE(scenes->paused);
  EXPECT_EQ(timeScale, 1.0f);
  EXPECT_EQ(scenes->savedScene, kLevel);
  const std::map<u64, std::string> saved = FileRecords(kLevelSubPath, "Entities");
  // File and world are compared whole: the rename and the added entity must both have reached the
  // disk, and the master must not have.
  EXPECT_EQ(saved, SceneRecords(master));
  EXPECT_EQ(saved.count(added), 1u);

  // Play changes the world: all of it is dropped at stop.
  Rename(level[0], "Renamed in play");
  // With the rename above and the destruction below, this covers a changed, an added and a removed
  // entity, the three ways play can make the world differ from the files.
  Create("Made in play");
  world->entityManager.DestroyEntity(level[2]);
  world->entityManager.FlushDestroyedEntities();
  // A value other than 1, so that the later check for 1.0 proves a reset and not just an untouched
  // default.
  timeScale = 0.25f;

  Core::Event::Publish(StopScene{});
  EXPECT_EQ(recorder.Take(),
            (std::vector<std::string>{"PauseScene(true)", "StopInit", "LastStop"}));
  EXPECT_FALSE(scenes->playing);
  EXPECT_TRUE(scenes->paused);
  // Stop only requests the reload. The world keeps its play state until ProcessSceneChange, called
  // by EndFrame, takes up pendingScene and sets it back to 0.
  EXPECT_EQ(scenes->pendingScene, kLevel);
  EXPECT_EQ(scenes->savedScene, 0u);

  EndFrame();
  EXPECT_TRUE(recorder.Take().empty()) << "no play-time events after a stop";
  EXPECT_EQ(scenes->pendingScene, 0u);
  EXPECT_EQ(scenes->currentScene, kLevel);
  EXPECT_EQ(timeScale, 1.0f);
  EXPECT_EQ(SceneRecords(master), saved);
  std::map<u64, std::string> masterAfter = WorldRecords();
  for (auto it = masterAfter.begin(); it != masterAfter.end();) {
    // Drops every record but the master's. Erasing invalidates the iterator, so the loop goes on
    // from the one that erase returns.
    it = it->first == master ? std::next(it) : masterAfter.erase(it);
  }
  EXPECT_EQ(masterAfter, masterBefore) << "the prefab master is no part of the scene";
  // Four entities: the three from MakeLevel and the one added before play. Reloading must not list
  // any of them twice.
  EXPECT_EQ(SubsceneOf(kLevelSub)->entities.size(), saved.size());
}

// Editor enabled, editor shown -> whether play saves.
struct SaveCase {
  bool enabled;
  bool shown;
  bool saves;
};

TEST_F(SceneManagerTest, PlaySavesWheneverTheEditorIsEnabledShownOrNot) {
  const SaveCase cases[] = {{true, true, true}, {true, false, true}, {false, false, false}};
  // The files are made once and carry over between cases. The child goes from "Child" to "Child+"
  // and then "Child++" in the two saving cases; in the third, "Child+++" is dropped and "Child++"
  // returns.
  const std::vector<u64> level = MakeLevel();
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", shown " << c.shown);
    editorEnabled = c.enabled;
    editorShown = c.shown;
    scenes->Init(kLevel);
    const std::string before = folder->Read(kLevelSubPath);
    const std::string name = NameOf(level[1]);
    // The rename makes a save visible: without a change in the world, a rewritten file could hold
    // the same text as before.
    Rename(level[1], name + "+");
    Core::Event::Publish(PlayScene{});
    EXPECT_TRUE(scenes->playing);
    EXPECT_EQ(folder->Read(kLevelSubPath) != before, c.saves);
    Core::Event::Publish(StopScene{});
    EndFrame();
    EXPECT_EQ(NameOf(level[1]), c.saves ? name + "+" : name) << "the edit survives when saved";
    // Unloads the level before Shutdown, so the next case's Init starts again from the file and
    // not from entities left in the world.
    resources->UnloadResource(kLevel, false);
    EndFrame();
    scenes->Shutdown();
  }
}

TEST_F(SceneManagerTest, AFailedSaveRefusesPlay) {
  MakeLevel();
  scenes->Init(kLevel);
  // The sub-scene's file cannot be replaced: a folder with a file in it stands in its place.
  std::filesystem::remove(folder->project / kLevelSubPath);
  folder->Write(std::string(kLevelSubPath) + "/blocker");
  Recorder recorder(world);
  TestSupport::LogCapture log(Core::Log::App());
  Core::Event::Publish(PlayScene{});
  EXPECT_FALSE(scenes->playing);
  // A refused play must leave no trace: no scene to return to, no events, and the editor still
  // paused.
  EXPECT_EQ(scenes->savedScene, 0u);
  EXPECT_TRUE(recorder.Take().empty());
  EXPECT_TRUE(scenes->paused);
  EXPECT_TRUE(log.Has(spdlog::level::err, "Play refused"));
}

TEST_F(SceneManagerTest, ASecondPlayPublishesNothingAndAStopOutsidePlayNeither) {
  MakeLevel();
  scenes->Init(kLevel);
  Recorder recorder(world);
  Core::Event::Publish(StopScene{});
  EXPECT_TRUE(recorder.Take().empty());
  // A pending scene here would make the next frame end reload the level and throw away unsaved
  // edits.
  EXPECT_EQ(scenes->pendingScene, 0u);

  Core::Event::Publish(PlayScene{});
  recorder.Take();
  // A second save would write this entity and change the file, and a second start would put
  // timeScale back to 1. Both are set up to expose a repeated play.
  Create("Made in play");
  const std::string saved = folder->Read(kLevelSubPath);
  timeScale = 0.5f;
  Core::Event::Publish(PlayScene{});
  EXPECT_TRUE(recorder.Take().empty());
  EXPECT_EQ(folder->Read(kLevelSubPath), saved) << "no second save";
  EXPECT_EQ(timeScale, 0.5f);
}

TEST_F(SceneManagerTest, PauseSetsThePausedFlag) {
  // Id 0 means no scene, so the flag is tested with nothing loaded and without play.
  scenes->Init(0);
  EXPECT_TRUE(scenes->paused) << "edit mode counts as paused";
  Core::Event::Publish(PauseScene{false});
  EXPECT_FALSE(scenes->paused);
  Core::Event::Publish(PauseScene{true});
  EXPECT_TRUE(scenes->paused);
}

TEST_F(SceneManagerTest, ASwitchDuringPlayStopsAndRestartsAroundTheNewEntities) {
  const std::vector<u64> level = MakeLevel();
  const u64 thing = MakeOther();
  scenes->Init(kLevel);
  Recorder recorder(world);
  Core::Event::Publish(PlayScene{});
  recorder.Take();

  bool switchingWhileLoading = false;
  // The lambda captures nothing, so it can serve as a plain handler function; the flag reaches it
  // through the context pointer.
  auto watch = [](void* flag, Zolt::EntityCreated) {
    *static_cast<bool*>(flag) = SceneManager::Active()->switching;
    return false;
  };
  Core::Event::Subscribe<Zolt::EntityCreated>(watch, &switchingWhileLoading);
  // Set after the first PlayInit, so existedAtPlayInit holds just the one answer from the switch.
  recorder.watched = {thing};
  timeScale = 0.25f;
  // A switch is requested by setting pendingScene and happens in EndFrame, not at this line.
  scenes->pendingScene = kOther;
  EndFrame();
  Core::Event::Unsubscribe<Zolt::EntityCreated>(watch, &switchingWhileLoading);

  // FirstPlay, LastStop and PauseScene are absent: the play session goes on, and only the
  // per-scene stop and start are repeated around the load.
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"StopInit", "PlayInit"}));
  EXPECT_EQ(recorder.existedAtPlayInit, std::vector<bool>{true});
  EXPECT_TRUE(switchingWhileLoading);
  EXPECT_FALSE(scenes->switching);
  EXPECT_TRUE(scenes->playing);
  EXPECT_EQ(scenes->currentScene, kOther);
  // Still the scene play began in, not the one switched to; the stop below relies on it to return
  // to the level.
  EXPECT_EQ(scenes->savedScene, kLevel);
  EXPECT_EQ(timeScale, 1.0f);
  EXPECT_FALSE(world->entityManager.EntityExists(level[0]));

  Core::Event::Publish(StopScene{});
  EndFrame();
  EXPECT_EQ(scenes->currentScene, kLevel) << "stop returns to where play began";
  EXPECT_FALSE(world->entityManager.EntityExists(thing));
  for (const u64 id : level) EXPECT_TRUE(world->entityManager.EntityExists(id));
}

TEST_F(SceneManagerTest, CreateSceneWritesASceneWithItsOwnActiveSubsceneOnce) {
  scenes->Init(0);
  const u64 guid = scenes->CreateScene("Level2");
  ASSERT_NE(guid, 0u);
  for (const char* path : {"Assets/Scenes/Level2.scene", "Assets/Scenes/Level2.scene.meta",
                           "Assets/Scenes/Level2.subscene", "Assets/Scenes/Level2.subscene.meta"}) {
    EXPECT_TRUE(folder->Exists(path)) << path;
  }
  const u64 subscene = resources->guidsByPath.at("Assets/Scenes/Level2.subscene");
  const std::shared_ptr<Scene> scene = SceneOf(guid);
  EXPECT_EQ(scene->subscenes, std::unordered_set<u64>{subscene});
  EXPECT_EQ(scene->activeSubscene, subscene);
  // Creating a scene registers it without opening it; the current scene stays as it was until
  // pendingScene is set below.
  EXPECT_FALSE(scene->loaded);
  EXPECT_EQ(scenes->currentScene, 0u);
  EXPECT_EQ(RecordIds("Assets/Scenes/Level2.subscene", "Entities"), std::vector<u64>{});
  const auto document = ReadJson("Assets/Scenes/Level2.scene");
  EXPECT_EQ((*document)["ActiveSubscene"].GetUint64(), subscene);

  // Count and text are taken before the second call, which must return the same id, register
  // nothing and leave the file unwritten.
  const std::size_t registered = resources->resources.size();
  const std::string text = folder->Read("Assets/Scenes/Level2.scene");
  EXPECT_EQ(scenes->CreateScene("Level2"), guid);
  EXPECT_EQ(resources->resources.size(), registered);
  EXPECT_EQ(folder->Read("Assets/Scenes/Level2.scene"), text);

  // Switching to it files new entities into its sub-scene.
  scenes->pendingScene = guid;
  EndFrame();
  const u64 made = Create("New");
  EXPECT_EQ(SubsceneOf(subscene)->entities, std::vector<u64>{made});
}

TEST_F(SceneManagerTest, CreateSceneRefusesANameWhoseSubsceneExists) {
  scenes->Init(0);
  const u64 kept = Create("Kept");
  const std::string text = SubsceneText({kept});
  // Registered, and merely lying in the folder: both are someone's entities.
  AddFile("Assets/Scenes/Taken.subscene", text, kLevelSub);
  // Written to the folder without being registered, so a check against the resource table alone
  // would miss it.
  folder->Write("Assets/Scenes/Stray.subscene", text);
  for (const char* name : {"Taken", "Stray"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(scenes->CreateScene(name), 0u);
    // The refusal has to come before anything is written, or a scene file without its own
    // sub-scene would be left behind.
    EXPECT_FALSE(folder->Exists(std::string("Assets/Scenes/") + name + ".scene"));
    EXPECT_FALSE(folder->Exists(std::string("Assets/Scenes/") + name + ".scene.meta"));
    EXPECT_EQ(folder->Read(std::string("Assets/Scenes/") + name + ".subscene"), text);
  }
  EXPECT_EQ(scenes->CreateSubscene("Taken"), 0u);
  EXPECT_EQ(scenes->CreateSubscene("Stray"), 0u);
  EXPECT_EQ(folder->Read("Assets/Scenes/Stray.subscene"), text);
}

TEST_F(SceneManagerTest, HostileNamesMakeNoSceneAndNoSubscene) {
  scenes->Init(0);
  const std::size_t registered = resources->resources.size();
  for (const std::string name : {"../../Escaped", "..", "Sub/Dir", "Back\\Slash", "", "Bell\a"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(scenes->CreateScene(name), 0u);
    EXPECT_EQ(scenes->CreateSubscene(name), 0u);
  }
  EXPECT_EQ(resources->resources.size(), registered);
  // From Assets/Scenes, "../../Escaped" climbs two folders and would land in the project root,
  // which is where these two checks look.
  EXPECT_FALSE(folder->Exists("Escaped.scene"));
  EXPECT_FALSE(folder->Exists("Escaped.subscene"));
  EXPECT_FALSE(folder->Exists("Assets/Scenes/Sub"));
}

TEST_F(SceneManagerTest, MovingAnEntityBetweenSubscenes) {
  AddFile("Assets/Scenes/A.subscene", R"({"Entities": []})", kLevelSub);
  AddFile("Assets/Scenes/B.subscene", R"({"Entities": []})", kOtherSub);
  // The first sub-scene is active, so a and b are both filed there on creation, in the order a, b.
  AddFile(kLevelPath, SceneText({kLevelSub, kOtherSub}, kLevelSub), kLevel);
  scenes->Init(kLevel);
  const u64 a = Create("A");
  const u64 b = Create("B");

  // The return value is the sub-scene the entity was in before. A move to the same one still takes
  // it out and appends it, turning a, b into b, a.
  EXPECT_EQ(scenes->MoveEntityToSubscene(a, kLevelSub), kLevelSub);
  EXPECT_EQ(SubsceneOf(kLevelSub)->entities, (std::vector<u64>{b, a})) << "listed once, at the end";
  EXPECT_EQ(scenes->MoveEntityToSubscene(a, kOtherSub), kLevelSub);
  EXPECT_EQ(SubsceneOf(kOtherSub)->entities, std::vector<u64>{a});
  EXPECT_EQ(SubsceneOf(kLevelSub)->entities, std::vector<u64>{b});
  const u64 loose = 0xC0000000000000FFull;
  EXPECT_EQ(scenes->MoveEntityToSubscene(loose, kLevelSub), 0u) << "listed nowhere before";
  // Moving to what is no sub-scene would leave the entity in no file.
  EXPECT_EQ(scenes->MoveEntityToSubscene(b, kLevel), kLevelSub);
  EXPECT_EQ(scenes->SubsceneOf(b), kLevelSub);
}

TEST_F(SceneManagerTest, ShutdownTakesEveryHandlerAway) {
  // Counted before Init, since other subscribers may exist; the checks below look at the
  // difference, one more after Init and back to this after Shutdown.
  const std::size_t created = Core::Event::GetChannel<Zolt::EntityCreated>().SubscriberCount();
  const std::size_t play = Core::Event::GetChannel<PlayScene>().SubscriberCount();
  MakeLevel();
  scenes->Init(kLevel);
  EXPECT_EQ(SceneManager::Active(), scenes.get());
  EXPECT_EQ(Core::Event::GetChannel<Zolt::EntityCreated>().SubscriberCount(), created + 1);
  EXPECT_EQ(Core::Event::GetChannel<PlayScene>().SubscriberCount(), play + 1);
  scenes->Shutdown();
  EXPECT_EQ(SceneManager::Active(), nullptr);
  EXPECT_EQ(Core::Event::GetChannel<Zolt::EntityCreated>().SubscriberCount(), created);
  EXPECT_EQ(Core::Event::GetChannel<PlayScene>().SubscriberCount(), play);
  EXPECT_EQ(Core::Event::GetChannel<StopScene>().SubscriberCount(), 0u);
  // The sub-scene resource outlives Shutdown, so a filing handler still attached would show up as
  // a longer list after the Create below.
  const std::size_t listed = SubsceneOf(kLevelSub)->entities.size();
  Create("After");
  Core::Event::Publish(PlayScene{});
  EXPECT_EQ(SubsceneOf(kLevelSub)->entities.size(), listed);
  EXPECT_FALSE(scenes->playing);
}

}  // namespace
