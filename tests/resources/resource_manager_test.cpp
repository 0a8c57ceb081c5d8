// The asset registry in a temporary "Assets" folder: registration and the exact ".meta" form,
// the files users copy or break, dependency counts, required counts, deletion, renaming and
// shutdown. Asynchronous loads here go to a scheduler without workers, so they run only where
// the registry runs queued jobs itself.
#include "resources/ResourceManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/UserFile.h"
#include "engine/Engine.h"
#include "engine/ResourceTypeTable.h"
#include "resources/ResourceHandle.h"
#include "resources/Texture.h"
#include "tests/resources/support/AssetsFolder.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/resources/support/ModelSamples.h"
#include "tests/resources/support/StubResources.h"

using TestSupport::MetaText;

namespace {

constexpr u64 kMaxGuid = 18446744073709551615ull;

class ResourceManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineReflection();  // every resource class of the table
    TestSupport::ResetStubs();
    RegisterResourceTypes(manager);
    manager.RegisterType(TestSupport::kStubType);
    manager.RegisterType(TestSupport::kOnDemandStubType);
    ResourceManager::SetActive(&manager);
  }
  void TearDown() override { ResourceManager::SetActive(nullptr); }

  // Writes a file and its ".meta" file and registers it.
  u64 AddWithMeta(const std::string& path, u64 guid, unsigned priority,
                  const std::vector<u64>& dependencies = {}) {
    assets.Write(path);
    assets.Write(path + ".meta", MetaText(guid, priority, dependencies));
    return manager.CreateResource(path);
  }
  // Writes a file without a ".meta" file and registers it.
  u64 AddNew(const std::string& path, const std::string& bytes = "data") {
    assets.Write(path, bytes);
    return manager.CreateResource(path);
  }
  std::shared_ptr<Resource> Find(u64 guid) const { return manager.FindResource(guid); }
  bool Loaded(u64 guid) const { return Find(guid) && Find(guid)->loaded; }

  TestSupport::AssetsFolder assets;  // first: the working folder of everything below
  Core::Scheduler scheduler{0};      // no workers: queued jobs wait for a helping thread
  ResourceManager manager{scheduler};
};

TEST_F(ResourceManagerTest, NewFileGetsPriority3AndAByteExactMeta) {
  const u64 guid = AddNew("Assets/Textures/Wood.tex");
  ASSERT_NE(guid, 0u);
  const std::shared_ptr<Resource> wood = Find(guid);
  ASSERT_TRUE(wood);
  EXPECT_NE(std::dynamic_pointer_cast<Texture>(wood), nullptr);
  EXPECT_EQ(wood->guid, guid);
  EXPECT_EQ(wood->path, "Assets/Textures/Wood.tex");
  EXPECT_EQ(wood->priority, 3);
  EXPECT_FALSE(wood->loaded);
  EXPECT_EQ(wood->dependents, 0);
  EXPECT_EQ(assets.Read("Assets/Textures/Wood.tex.meta"), MetaText(guid, 3));
  EXPECT_EQ(manager.requiredCounts.at(guid), 0);
  EXPECT_EQ(manager.guidsByPath.at("Assets/Textures/Wood.tex"), guid);
  EXPECT_EQ(manager.guidsByExtension.at(".tex"), std::unordered_set<u64>{guid});
  // Nothing else is left beside them (the ".meta" file is written beside itself, then renamed).
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("Assets/Textures"))
    files.insert(entry.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"Wood.tex", "Wood.tex.meta"}));
}

TEST_F(ResourceManagerTest, RefusesUnknownExtensionsAndTheSamePathTwice) {
  const u64 first = AddNew("Assets/Wood.tex");
  ASSERT_NE(first, 0u);
  for (const std::string path : {"Assets/Wood.tex", "Assets/Notes.txt", "Assets/Level.SCENE",
                                 "Assets/Wood.tex.meta", "Assets/NoExtension"}) {
    SCOPED_TRACE(path);
    assets.Write(path);
    TestSupport::LogCapture app(Core::Log::App());
    EXPECT_EQ(manager.CreateResource(path), 0u);
    EXPECT_TRUE(app.Has(spdlog::level::warn,
                        "Failed to create resource at the given path \"" + path + "\"."));
  }
  EXPECT_EQ(manager.resources.size(), 1u);
  EXPECT_EQ(manager.guidsByPath.at("Assets/Wood.tex"), first);
}

TEST_F(ResourceManagerTest, StartUpRegistersEveryTypedFileSilentlyAndScanAnnouncesNewOnes) {
  for (const std::string path :
       {"Assets/a.tex", "Assets/Models/b.model", "Assets/Scenes/c.scene", "Assets/Notes.txt",
        "Assets/Level.SCENE", "Assets/Deep/er/d.modelanim"})
    assets.Write(path);
  TestSupport::LogCapture app(Core::Log::App());
  manager.RegisterAssets();
  std::set<std::string> registered;
  for (const auto& [path, guid] : manager.guidsByPath) registered.insert(path);
  EXPECT_EQ(registered,
            (std::set<std::string>{"Assets/a.tex", "Assets/Models/b.model", "Assets/Scenes/c.scene",
                                   "Assets/Deep/er/d.modelanim"}));
  EXPECT_TRUE(app.Has(spdlog::level::info, "Loading resources..."));
  EXPECT_TRUE(app.Has(spdlog::level::info, "Resources loaded."));
  EXPECT_FALSE(app.Has(spdlog::level::warn, "New resource detected"));
  EXPECT_FALSE(app.Has(spdlog::level::warn, "Failed to create"));
  // The ".meta" files written by the registration are never registered themselves.
  EXPECT_TRUE(assets.Exists("Assets/a.tex.meta"));
  const std::shared_ptr<Resource> clip = Find(manager.guidsByPath.at("Assets/Deep/er/d.modelanim"));
  EXPECT_EQ(rttr::type::get(*clip).get_name().to_string(), "ModelAnim");

  assets.Write("Assets/Fonts/e.ttf");
  manager.ScanAssets();
  EXPECT_TRUE(app.Has(spdlog::level::warn, "New resource detected at Assets/Fonts/e.ttf"));
  EXPECT_EQ(manager.guidsByPath.count("Assets/Fonts/e.ttf"), 1u);
  EXPECT_EQ(manager.resources.size(), 5u);
}

TEST_F(ResourceManagerTest, MissingAssetsFolderRegistersNothing) {
  std::filesystem::remove_all(assets.project / "Assets");
  manager.RegisterAssets();
  EXPECT_TRUE(manager.resources.empty());
}

TEST_F(ResourceManagerTest, MetaValuesRoundTripThroughRegistrationAndShutdown) {
  struct Case {
    u64 guid;
    unsigned priority;
    std::vector<u64> dependencies;
  };
  const Case cases[] = {
      {kMaxGuid, 0, {}},
      {1, 4, {5, 4294967296ull + 7, kMaxGuid}},
      {9223372036854775808ull, 2, {3}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = "Assets/t" + std::to_string(n++) + ".tex";
    SCOPED_TRACE(path);
    const u64 guid = AddWithMeta(path, c.guid, c.priority, c.dependencies);
    EXPECT_EQ(guid, c.guid);
    const std::shared_ptr<Resource> resource = Find(guid);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->priority, c.priority);
    EXPECT_EQ(resource->dependencies, std::set<u64>(c.dependencies.begin(), c.dependencies.end()));
  }
  // Shutdown writes every ".meta" file from what was read, whatever the file holds by then.
  assets.Write("Assets/t0.tex.meta", "{\"GUID\": 18446744073709551615}");
  manager.Shutdown();
  n = 0;
  for (const Case& c : cases)
    EXPECT_EQ(assets.Read("Assets/t" + std::to_string(n++) + ".tex.meta"),
              MetaText(c.guid, c.priority, c.dependencies));
  EXPECT_TRUE(manager.resources.empty());
}

TEST_F(ResourceManagerTest, MetaFilesAlreadyHoldingTheTextAreNotRewritten) {
  const u64 same = AddWithMeta("Assets/Same.tex", 5, 1);
  const u64 changed = AddWithMeta("Assets/Changed.tex", 6, 1);
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time("Assets/Same.tex.meta", old);
  std::filesystem::last_write_time("Assets/Changed.tex.meta", old);
  Find(changed)->priority = 0;
  manager.WriteMeta(same);
  manager.WriteMeta(changed);
  EXPECT_EQ(std::filesystem::last_write_time("Assets/Same.tex.meta"), old);
  EXPECT_NE(std::filesystem::last_write_time("Assets/Changed.tex.meta"), old);
  EXPECT_EQ(assets.Read("Assets/Changed.tex.meta"), MetaText(6, 0));
}

TEST_F(ResourceManagerTest, MissingMembersReadAsPriorityZeroAndNoDependencies) {
  assets.Write("Assets/a.tex");
  assets.Write("Assets/a.tex.meta", "{\"GUID\": 77}");
  EXPECT_EQ(manager.CreateResource("Assets/a.tex"), 77u);
  EXPECT_EQ(Find(77)->priority, 0);
  EXPECT_TRUE(Find(77)->dependencies.empty());
  EXPECT_EQ(assets.Read("Assets/a.tex.meta"), "{\"GUID\": 77}");  // not rewritten yet
}

TEST_F(ResourceManagerTest, PriorityAboveFourIsClampedWithAWarning) {
  TestSupport::LogCapture app(Core::Log::App());
  const u64 guid = AddWithMeta("Assets/a.tex", 12, 9);
  EXPECT_EQ(Find(guid)->priority, 4);
  EXPECT_TRUE(app.Has(spdlog::level::warn, "asks for priority 9"));
  manager.Shutdown();
  EXPECT_EQ(assets.Read("Assets/a.tex.meta"), MetaText(12, 4));
}

TEST_F(ResourceManagerTest, CopiedAssetWithItsMetaGetsANewGuid) {
  AddWithMeta("Assets/A.tex", 42, 1, {7});
  assets.Write("Assets/Copy of A.tex");
  assets.Write("Assets/Copy of A.tex.meta", MetaText(42, 1, {7}));
  TestSupport::LogCapture app(Core::Log::App());
  const u64 copy = manager.CreateResource("Assets/Copy of A.tex");
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, 42u);
  EXPECT_TRUE(app.Has(spdlog::level::warn,
                      "\"Assets/Copy of A.tex\" has the GUID 42 of "
                      "\"Assets/A.tex\""));
  EXPECT_EQ(Find(42)->path, "Assets/A.tex");
  EXPECT_EQ(Find(copy)->path, "Assets/Copy of A.tex");
  EXPECT_EQ(manager.guidsByPath.at("Assets/Copy of A.tex"), copy);
  EXPECT_EQ(manager.guidsByExtension.at(".tex"), (std::unordered_set<u64>{42, copy}));
  // The copy keeps what its sidecar said apart from the GUID, and the sidecar says so at once.
  EXPECT_EQ(Find(copy)->priority, 1);
  EXPECT_EQ(assets.Read("Assets/Copy of A.tex.meta"), MetaText(copy, 1, {7}));
  EXPECT_EQ(assets.Read("Assets/A.tex.meta"), MetaText(42, 1, {7}));
}

// A ".meta" file whose GUID cannot be used: its asset registers as a new file at once, and the
// file is kept as a backup before the new one replaces it.
TEST_F(ResourceManagerTest, MetaWithoutAUsableGuidIsKeptAsABackupAndTheAssetRegistersAsNew) {
  const char* const texts[] = {
      "{\"GUID\": 12",       // not JSON
      "[12]",                 // not an object
      "{\"Version\": 1}",     // no GUID
      "{\"GUID\": 0}",        // GUID 0 means none
      "{\"GUID\": \"12\"}",   // a string
      "{\"GUID\": -12}",      // negative
      "{\"GUID\": 12.5}",     // a fraction
  };
  int n = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string path = "Assets/b" + std::to_string(n++) + ".tex";
    assets.Write(path);
    assets.Write(path + ".meta", text);
    TestSupport::LogCapture app(Core::Log::App());
    const u64 guid = manager.CreateResource(path);
    ASSERT_NE(guid, 0u);
    EXPECT_NE(guid, 12u);
    EXPECT_EQ(Find(guid)->priority, 3);
    EXPECT_EQ(assets.Read(path + ".meta.bak"), text);
    EXPECT_EQ(assets.Read(path + ".meta"), MetaText(guid, 3));
    EXPECT_TRUE(app.Has(spdlog::level::warn, "Meta file \"" + path + ".meta\""));
    EXPECT_TRUE(app.Has(spdlog::level::warn, "it is kept as \"" + path + ".meta.bak\""));
  }
}

// A ".meta" file whose GUID is good but which is not read whole (a misspelt key, a value of the
// wrong kind or out of range): the asset keeps its GUID and takes what can be read; the file is
// kept as a backup by the first save over it, and only then.
TEST_F(ResourceManagerTest, MetaReadInPartKeepsItsGuidAndIsKeptByTheFirstSave) {
  struct Case {
    const char* text;
    u8 priority;
    std::vector<u64> dependencies;
  };
  const Case cases[] = {
      {"{\"GUID\": 12, \"Priorty\": 2}", 0, {}},                   // a misspelt key
      {"{\"GUID\": 12, \"Priority\": \"high\"}", 0, {}},            // priority of the wrong kind
      {"{\"GUID\": 12, \"Priority\": -1}", 0, {}},                  // negative priority
      {"{\"GUID\": 12, \"Priority\": 9}", 4, {}},                   // out of range: loads at 4
      {"{\"GUID\": 12, \"Dependencies\": 3}", 0, {}},               // not an array
      {"{\"GUID\": 12, \"Dependencies\": [1, -2]}", 0, {1}},         // an element that is no GUID
      {"{\"GUID\": 12, \"Priority\": 1, \"Priority\": 2}", 1, {}},  // a duplicate key
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = "Assets/p" + std::to_string(n++) + ".tex";
    assets.Write(path);
    assets.Write(path + ".meta", c.text);
    const u64 guid = manager.CreateResource(path);
    ASSERT_EQ(guid, 12u);
    EXPECT_EQ(Find(guid)->priority, c.priority);
    EXPECT_EQ(Find(guid)->dependencies, std::set<u64>(c.dependencies.begin(), c.dependencies.end()));
    EXPECT_EQ(assets.Read(path + ".meta"), c.text) << "not written at registration";
    manager.WriteMeta(guid);
    EXPECT_EQ(assets.Read(path + ".meta.bak"), c.text);
    EXPECT_EQ(assets.Read(path + ".meta"), MetaText(12, c.priority, c.dependencies));
    manager.WriteMeta(guid);
    EXPECT_FALSE(assets.Exists(path + ".meta.bak2"));
    manager.DeleteResource(guid);
  }
}

// When no backup name is free, a ".meta" file that was not read whole is never written over:
// the asset keeps the GUID the file gives, or runs this session with a new one.
TEST_F(ResourceManagerTest, MetaThatCannotBeKeptIsNeverWrittenOver) {
  int n = 0;
  for (const char* text : {"{\"GUID\": 12, \"Priorty\": 2}", "{\"GUID\": 12"}) {
    SCOPED_TRACE(text);
    const std::string path = "Assets/k" + std::to_string(n++) + ".tex";
    assets.Write(path);
    assets.Write(path + ".meta", text);
    for (int b = 1; b <= Core::kBackupNames; ++b) {
      assets.Write(path + ".meta.bak" + (b == 1 ? std::string() : std::to_string(b)), "taken");
    }
    TestSupport::LogCapture app(Core::Log::App());
    const u64 guid = manager.CreateResource(path);
    ASSERT_NE(guid, 0u);
    EXPECT_EQ(guid == 12u, text[std::strlen(text) - 1] == '}') << "a readable GUID is kept";
    manager.WriteMeta(guid);
    EXPECT_EQ(assets.Read(path + ".meta"), text);
    EXPECT_TRUE(app.Has(spdlog::level::err, "no backup name is free"));
    EXPECT_EQ(assets.Read(path + ".meta.bak"), "taken");
    manager.DeleteResource(guid);
  }
}

TEST_F(ResourceManagerTest, AnEarlierBackupIsNeverOverwritten) {
  assets.Write("Assets/a.tex");
  assets.Write("Assets/a.tex.meta", "broken one");
  assets.Write("Assets/a.tex.meta.bak", "older backup");
  const u64 guid = manager.CreateResource("Assets/a.tex");
  EXPECT_EQ(assets.Read("Assets/a.tex.meta.bak"), "older backup");
  EXPECT_EQ(assets.Read("Assets/a.tex.meta.bak2"), "broken one");
  EXPECT_EQ(assets.Read("Assets/a.tex.meta"), MetaText(guid, 3));
}

TEST_F(ResourceManagerTest, DependenciesLoadAfterTheirDependentAndBlockItsUnload) {
  const u64 b = AddWithMeta("Assets/B.stub", 200, 2);
  const u64 a = AddWithMeta("Assets/A.stub", 100, 2, {b, 999});  // 999 is registered nowhere
  manager.LoadResource(a, false);
  EXPECT_EQ(TestSupport::StubCalls(),
            (std::vector<std::string>{"load Assets/A.stub", "load Assets/B.stub"}));
  EXPECT_TRUE(Loaded(a));
  EXPECT_TRUE(Loaded(b));
  EXPECT_EQ(Find(b)->dependents, 1);
  EXPECT_EQ(manager.resources.count(999), 0u);
  EXPECT_EQ(manager.requiredCounts.count(999), 0u);

  {
    TestSupport::LogCapture app(Core::Log::App());
    manager.UnloadResource(b, false);
    EXPECT_TRUE(app.Has(spdlog::level::warn,
                        "Unable to unload resource \"Assets/B.stub\" with 1 resources dependent "
                        "on it!"));
  }
  EXPECT_TRUE(Loaded(b));

  manager.UnloadResource(a, false);
  EXPECT_FALSE(Loaded(a));
  EXPECT_TRUE(Loaded(b));
  EXPECT_EQ(Find(b)->dependents, 0);
  manager.UnloadResource(b, false);
  EXPECT_FALSE(Loaded(b));
  EXPECT_EQ(manager.loadsInFlight, 0);
}

TEST_F(ResourceManagerTest, LoadingALoadedResourceAgainDoesNothing) {
  const u64 b = AddWithMeta("Assets/B.stub", 200, 2);
  const u64 a = AddWithMeta("Assets/A.stub", 100, 2, {b});
  manager.LoadResource(a, false);
  manager.LoadResource(a, false);
  manager.LoadResource(b, false);
  EXPECT_EQ(TestSupport::StubCalls().size(), 2u);
  EXPECT_EQ(Find(b)->dependents, 1);
}

TEST_F(ResourceManagerTest, FailedLoadLoadsNoDependencyAndFailedUnloadStaysLoaded) {
  assets.Write("Assets/Old.tex",
               TestSupport::TextureBytes(TestSupport::SmallTexture(), 10));  // converter too old
  assets.Write("Assets/Old.tex.meta", MetaText(100, 2, {200}));
  const u64 old = manager.CreateResource("Assets/Old.tex");
  const u64 dependency = AddWithMeta("Assets/D.stub", 200, 2);
  TestSupport::LogCapture app(Core::Log::App());
  manager.LoadResource(old, false);
  EXPECT_TRUE(
      app.Has(spdlog::level::warn, "Resource at \"Assets/Old.tex\" failed to load properly."));
  EXPECT_FALSE(Loaded(old));
  EXPECT_FALSE(Loaded(dependency));
  EXPECT_EQ(Find(dependency)->dependents, 0);

  TestSupport::StubBehaviour stuck;
  stuck.unloadSucceeds = false;
  TestSupport::SetStubBehaviour("Assets/D.stub", stuck);
  manager.LoadResource(dependency, false);
  manager.UnloadResource(dependency, false);
  EXPECT_TRUE(
      app.Has(spdlog::level::warn, "Resource at \"Assets/D.stub\" failed to unload properly."));
  EXPECT_TRUE(Loaded(dependency));
  // A failed load can be tried again.
  assets.Write("Assets/Old.tex", TestSupport::TextureBytes(TestSupport::SmallTexture()));
  manager.LoadResource(old, false);
  EXPECT_TRUE(Loaded(old));
}

TEST_F(ResourceManagerTest, LoadAllAppliesRequiredCountsToCountManagedTypesOnly) {
  const u64 wanted = AddWithMeta("Assets/Wanted.stub", 1, 2);
  const u64 unwanted = AddWithMeta("Assets/Unwanted.stub", 2, 2);
  const u64 scene = AddWithMeta("Assets/Level.scene", 3, 2);
  const u64 tree = AddWithMeta("Assets/Tree.bt", 4, 2);
  const u64 demand = AddWithMeta("Assets/Demand.stubdemand", 5, 2);
  const u64 font = AddWithMeta("Assets/Font.ttf", 6, 2);
  manager.LoadResource(unwanted, false);
  manager.LoadResource(demand, false);  // on demand: loaded by its user, left alone below
  ResourceHandle wantedHandle(".stub");
  wantedHandle.SetGUID(wanted);
  ResourceHandle sceneHandle(".scene");
  sceneHandle.SetGUID(scene);
  ResourceHandle fontHandle(".ttf");
  fontHandle.SetGUID(font);
  manager.LoadAllResources(false);
  EXPECT_TRUE(Loaded(wanted));
  EXPECT_FALSE(Loaded(unwanted));
  EXPECT_FALSE(Loaded(scene));
  EXPECT_FALSE(Loaded(tree));
  EXPECT_TRUE(Loaded(demand));
  EXPECT_TRUE(Loaded(font));  // fonts read nothing, so they load as soon as they are required

  fontHandle.Release();
  manager.LoadAllResources(false);
  EXPECT_FALSE(Loaded(font));
  EXPECT_TRUE(Loaded(demand));
}

TEST_F(ResourceManagerTest, WithoutWorkersTheStartUpWaitRunsThePriorityZeroLoadsItself) {
  const u64 first = AddWithMeta("Assets/First.stub", 1, 0);
  const u64 later = AddWithMeta("Assets/Later.stub", 2, 3);
  ResourceHandle firstHandle = ResourceHandle::ConstructFromGUID(first);
  ResourceHandle laterHandle = ResourceHandle::ConstructFromGUID(later);
  manager.LoadAllResources(true);
  EXPECT_TRUE(Loaded(first));
  EXPECT_EQ(manager.priorityZeroLoadsInFlight, 0);
  // The priority-3 load stays queued for the workers: the wait took on no other work.
  EXPECT_FALSE(Loaded(later));
  EXPECT_EQ(manager.loadsInFlight, 1);
  manager.Shutdown();  // finishes the queued load first, then unloads both (in map order)
  const std::vector<std::string> calls = TestSupport::StubCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "load Assets/First.stub");
  EXPECT_EQ(calls[1], "load Assets/Later.stub");
  EXPECT_EQ(std::set<std::string>(calls.begin() + 2, calls.end()),
            (std::set<std::string>{"unload Assets/First.stub", "unload Assets/Later.stub"}));
}

TEST_F(ResourceManagerTest, AsynchronousLoadCountsInFlightFromTheMomentItIsQueued) {
  const u64 a = AddWithMeta("Assets/A.stub", 1, 0);
  manager.LoadResource(a, true);
  EXPECT_EQ(manager.loadsInFlight, 1);
  EXPECT_EQ(manager.priorityZeroLoadsInFlight, 1);
  manager.LoadResource(a, true);  // already queued: not queued twice
  EXPECT_EQ(manager.loadsInFlight, 1);
  Core::Scheduler::QueuedJob job = scheduler.PopJob();
  ASSERT_TRUE(job);
  EXPECT_EQ(job.job->Group(), 2);
  EXPECT_EQ(job.job->Priority(), 0);
  EXPECT_FALSE(scheduler.PopJob());
  Core::Scheduler::RunJob(job);
  EXPECT_TRUE(Loaded(a));
  EXPECT_EQ(manager.loadsInFlight, 0);
  EXPECT_EQ(manager.priorityZeroLoadsInFlight, 0);
}

TEST_F(ResourceManagerTest, DeleteUnloadsThenForgetsAndKeepsTheCountEntry) {
  const u64 b = AddWithMeta("Assets/B.stub", 200, 2);
  const u64 a = AddWithMeta("Assets/A.stub", 100, 2, {b});
  ResourceHandle handle = ResourceHandle::ConstructFromGUID(a);
  manager.LoadAllResources(false);
  ASSERT_TRUE(Loaded(a));
  manager.DeleteResource(a);
  EXPECT_EQ(TestSupport::StubCalls().back(), "unload Assets/A.stub");
  EXPECT_EQ(Find(a), nullptr);
  EXPECT_EQ(manager.guidsByPath.count("Assets/A.stub"), 0u);
  EXPECT_EQ(manager.guidsByExtension.at(".stub"), std::unordered_set<u64>{b});
  EXPECT_EQ(manager.requiredCounts.at(a), 1);
  EXPECT_EQ(Find(b)->dependents, 0);
  EXPECT_EQ(handle.Get<Resource>(), nullptr);  // the object is gone
  manager.DeleteResource(a);                   // unregistered: nothing
  manager.DeleteResource(12345);
  // The file can be registered again, with the GUID its ".meta" file keeps.
  EXPECT_EQ(manager.CreateResource("Assets/A.stub"), a);
}

TEST_F(ResourceManagerTest, DeleteOfAResourceOthersDependOnWarnsAndStillForgetsIt) {
  const u64 b = AddWithMeta("Assets/B.stub", 200, 2);
  const u64 a = AddWithMeta("Assets/A.stub", 100, 2, {b});
  manager.LoadResource(a, false);
  TestSupport::LogCapture app(Core::Log::App());
  manager.DeleteResource(b);
  EXPECT_TRUE(app.Has(spdlog::level::warn, "Unable to unload resource \"Assets/B.stub\" with 1"));
  EXPECT_EQ(Find(b), nullptr);
  manager.UnloadResource(a, false);  // its missing dependency is skipped
  EXPECT_FALSE(Loaded(a));
}

TEST_F(ResourceManagerTest, DeleteWaitsForAQueuedLoadOfTheResource) {
  const u64 a = AddWithMeta("Assets/A.stub", 100, 3);
  manager.LoadResource(a, true);
  manager.DeleteResource(a);  // runs the queued load itself, then unloads
  EXPECT_EQ(TestSupport::StubCalls(),
            (std::vector<std::string>{"load Assets/A.stub", "unload Assets/A.stub"}));
  EXPECT_EQ(manager.loadsInFlight, 0);
  EXPECT_EQ(Find(a), nullptr);
}

TEST_F(ResourceManagerTest, RenameMovesThePathAndKeepsTheResource) {
  const u64 a = AddWithMeta("Assets/A.tex", 100, 1, {5});
  const std::shared_ptr<Resource> before = Find(a);
  manager.RenameResource("Assets/Missing.tex", "Assets/Other.tex");  // unregistered: nothing
  EXPECT_EQ(manager.guidsByPath.size(), 1u);
  manager.RenameResource("Assets/A.tex", "Assets/Sub/B.tex");
  EXPECT_EQ(Find(a), before);
  EXPECT_EQ(before->path, "Assets/Sub/B.tex");
  EXPECT_EQ(manager.guidsByPath.at("Assets/Sub/B.tex"), a);
  EXPECT_EQ(manager.guidsByPath.count("Assets/A.tex"), 0u);
  EXPECT_EQ(before->priority, 1);
  EXPECT_EQ(before->dependencies, std::set<u64>{5});
  // The old path is free for a new file.
  EXPECT_NE(AddNew("Assets/A.tex"), 0u);
}

TEST_F(ResourceManagerTest, ShutdownUnloadsCountManagedResourcesAndWritesEveryMeta) {
  const u64 texture = AddWithMeta("Assets/Wood.tex", 1, 2);
  assets.Write("Assets/Wood.tex", TestSupport::TextureBytes(TestSupport::SmallTexture()));
  AddWithMeta("Assets/Level.scene", 2, 2);
  const u64 tree = AddNew("Assets/Tree.bt");
  assets.Write("Assets/Tree.bt", R"({"UID": 1, "Nodes": [{"ID": 0, "NAME": "Root", "POSX": 0, "POSY": 0}], "Links": []})");
  assets.Write("Assets/Level.scene.meta", "{\"GUID\": 2, \"Priority\": 2}");
  ResourceHandle handle = ResourceHandle::ConstructFromGUID(texture);
  manager.LoadAllResources(false);
  // A behaviour tree stands for the on-demand types (a scene loads only with a scene manager).
  manager.LoadResource(tree, false);
  const std::shared_ptr<Resource> wood = Find(texture);
  const std::shared_ptr<Resource> behaviour = Find(tree);
  ASSERT_TRUE(wood->loaded);
  manager.Shutdown();
  EXPECT_FALSE(wood->loaded);  // count-managed, although still required
  EXPECT_TRUE(std::static_pointer_cast<Texture>(wood)->pixels.empty());
  EXPECT_TRUE(behaviour->loaded);  // on demand: its user unloads it
  EXPECT_EQ(assets.Read("Assets/Level.scene.meta"), MetaText(2, 2));
  EXPECT_EQ(assets.Read("Assets/Tree.bt.meta"), MetaText(tree, 3));
  EXPECT_TRUE(manager.resources.empty());
  EXPECT_EQ(handle.Get<Texture>(), wood);  // held here, so still alive
}

}  // namespace
