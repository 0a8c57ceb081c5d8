// Resource handles: the required-count table under copy, move, assignment, fill and release;
// filling and down-casting; the counts of handles inside components stored in archetype rows;
// and the asset references' existence check.
#include "resources/ResourceHandle.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "core/JsonArchive.h"
#include "core/Log.h"
#include "ecs/Archetype.h"
#include "ecs/ComponentFamily.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "engine/Engine.h"
#include "engine/ResourceTypeTable.h"
#include "resources/AssetObj.h"
#include "resources/Model.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "tests/resources/support/AssetsFolder.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/resources/support/ModelSamples.h"

namespace {

constexpr u64 kA = 1001;  // a model
constexpr u64 kB = 1002;  // another model
constexpr u64 kT = 1003;  // a texture

class ResourceHandleTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineReflection();  // every resource class of the table
    RegisterResourceTypes(manager);
    ResourceManager::SetActive(&manager);
    Add("Assets/A.model", kA);
    Add("Assets/B.model", kB);
    Add("Assets/T.tex", kT);
  }
  void TearDown() override { ResourceManager::SetActive(nullptr); }

  void Add(const std::string& path, u64 guid) {
    assets.Write(path);
    assets.Write(path + ".meta", TestSupport::MetaText(guid, 2));
    ASSERT_EQ(manager.CreateResource(path), guid);
  }
  i32 Count(u64 guid) const {
    const auto it = manager.requiredCounts.find(guid);
    return it == manager.requiredCounts.end() ? -999 : it->second;
  }
  static ResourceHandle Filled(u64 guid) {
    ResourceHandle handle(".model");
    handle.SetGUID(guid);
    return handle;
  }

  TestSupport::AssetsFolder assets;
  Core::Scheduler scheduler{0};
  ResourceManager manager{scheduler};
};

TEST_F(ResourceHandleTest, CountsFollowEveryCopyMoveAssignmentAndRelease) {
  struct Case {
    const char* name;
    std::function<void()> operation;  // runs with a filled handle of A (count 1) in scope
    i32 countOfAAfter;                // while the operation's handles still live
    i32 countOfBAfter;
  };
  // Each case builds its handles inside the operation and checks the counts before they die.
  i32 seenA = 0;
  i32 seenB = 0;
  auto Seen = [&] {
    seenA = Count(kA);
    seenB = Count(kB);
  };
  const std::vector<Case> cases = {
      {"copy construction",
       [&] {
         ResourceHandle a = Filled(kA);
         ResourceHandle c(a);
         Seen();
       },
       2, 0},
      {"move construction",
       [&] {
         ResourceHandle a = Filled(kA);
         ResourceHandle m(std::move(a));
         Seen();
         EXPECT_EQ(a.Get<Model>(), nullptr);
         EXPECT_NE(m.Get<Model>(), nullptr);
       },
       1, 0},
      {"copy assignment B over A",
       [&] {
         ResourceHandle a = Filled(kA);
         ResourceHandle b = Filled(kB);
         a = b;
         Seen();
       },
       0, 2},
      {"move assignment B over A",
       [&] {
         ResourceHandle a = Filled(kA);
         ResourceHandle b = Filled(kB);
         a = std::move(b);
         Seen();
         EXPECT_EQ(b.Get<Model>(), nullptr);
         EXPECT_EQ(a.GetGUID(), kB);
       },
       0, 1},
      {"copy assignment to itself",
       [&] {
         ResourceHandle a = Filled(kA);
         ResourceHandle& self = a;
         a = self;
         Seen();
       },
       1, 0},
      {"move assignment to itself",
       [&] {
         ResourceHandle a = Filled(kA);
         ResourceHandle& self = a;
         a = std::move(self);
         Seen();
         EXPECT_NE(a.Get<Model>(), nullptr);
       },
       1, 0},
      {"copy assignment of the same resource",
       [&] {
         ResourceHandle a = Filled(kA);
         ResourceHandle c = Filled(kA);
         a = c;
         Seen();
       },
       2, 0},
      {"release",
       [&] {
         ResourceHandle a = Filled(kA);
         a.Release();
         Seen();
         EXPECT_EQ(a.GetGUID(), 0u);
       },
       0, 0},
      {"refill with another GUID",
       [&] {
         ResourceHandle a = Filled(kA);
         a.SetGUID(kB);
         Seen();
       },
       0, 1},
      {"fill twice",
       [&] {
         ResourceHandle a = Filled(kA);
         a.Fill();
         a.Fill();
         Seen();
       },
       1, 0},
      {"SetGUID(0) keeps the reference",
       [&] {
         ResourceHandle a = Filled(kA);
         a.SetGUID(0);
         Seen();
         EXPECT_EQ(a.GetGUID(), 0u);
       },
       1, 0},
      {"copies in a vector that grows",
       [&] {
         std::vector<ResourceHandle> many;
         for (int i = 0; i < 20; ++i) many.push_back(Filled(i % 2 == 0 ? kA : kB));
         many.erase(many.begin());  // moves the rest down by assignment
         Seen();
       },
       9, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.operation();
    EXPECT_EQ(seenA, c.countOfAAfter);
    EXPECT_EQ(seenB, c.countOfBAfter);
    // Every handle is gone again: nothing is counted.
    EXPECT_EQ(Count(kA), 0);
    EXPECT_EQ(Count(kB), 0);
  }
}

// A slot of one kind refuses a resource of another (a model slot naming a texture, as a
// damaged file may): a warning, no reference, no count, and the slot's own extension, so the
// value is never written back with the wrong one. A handle of no kind takes any resource's.
TEST_F(ResourceHandleTest, ASlotRefusesAResourceOfAnotherKind) {
  TestSupport::LogCapture app(Core::Log::App());
  ResourceHandle model(".model");
  model.SetGUID(kT);
  EXPECT_TRUE(app.Has(spdlog::level::warn,
                      "GUID 1003 is \"Assets/T.tex\", not a \".model\" asset; the \".model\" slot stays empty"));
  EXPECT_EQ(model.Get<Resource>(), nullptr);
  EXPECT_EQ(model.GetGUID(), kT);
  EXPECT_EQ(Count(kT), 0);
  // Read from a file that names the texture's extension too: the slot keeps its own.
  Core::JsonArchive in;
  ASSERT_TRUE(in.LoadFromString(R"({"Extension": ".tex", "GUID": 1003})"));
  Core::JsonArchive::ReadObject(in.GetDocument(), model);
  EXPECT_EQ(model.Extension, ".model");
  EXPECT_EQ(Count(kT), 0);
  Core::JsonArchive out;
  out.WriteObject(model);
  EXPECT_NE(out.GetString().find("\"Extension\": \".model\""), std::string::npos) << out.GetString();
  // The right kind is taken, and a copy keeps the slot's kind.
  model.SetGUID(kA);
  EXPECT_EQ(model.Get<Model>(), manager.FindResource(kA));
  ResourceHandle copy = model;
  copy.SetGUID(kT);
  EXPECT_EQ(copy.Get<Resource>(), nullptr);
  const ResourceHandle fromGuid = ResourceHandle::ConstructFromGUID(kT);
  EXPECT_EQ(fromGuid.Extension, ".tex");
  EXPECT_EQ(Count(kT), 1);
}

TEST_F(ResourceHandleTest, UnknownGuidWarnsAndCountsNothing) {
  TestSupport::LogCapture app(Core::Log::App());
  ResourceHandle handle(".model");
  handle.SetGUID(0);  // nothing looked up, nothing logged
  EXPECT_TRUE(app.Lines().empty());
  handle.SetGUID(424242);
  EXPECT_TRUE(app.Has(spdlog::level::warn, "Failed to fill up resource with guid: 424242"));
  EXPECT_EQ(handle.GetGUID(), 424242u);
  EXPECT_EQ(handle.Extension, ".model");
  EXPECT_EQ(handle.Get<Resource>(), nullptr);
  EXPECT_EQ(manager.requiredCounts.count(424242), 0u);
  ResourceHandle copy(handle);
  EXPECT_EQ(manager.requiredCounts.count(424242), 0u);
}

TEST_F(ResourceHandleTest, GetDownCastsOnlyToTheResourcesClass) {
  const ResourceHandle model = ResourceHandle::ConstructFromGUID(kA);
  EXPECT_EQ(model.Get<Model>(), manager.FindResource(kA));
  EXPECT_EQ(model.Get<Texture>(), nullptr);
  EXPECT_EQ(model.Get<Resource>(), manager.FindResource(kA));
  // The resource need not be loaded.
  const std::shared_ptr<Model> resource = model.Get<Model>();
  ASSERT_TRUE(resource);
  EXPECT_FALSE(resource->loaded.load());
}

TEST_F(ResourceHandleTest, HandlesOfADeletedResourceCountNowhere) {
  ResourceHandle handle = ResourceHandle::ConstructFromGUID(kA);
  EXPECT_EQ(Count(kA), 1);
  manager.DeleteResource(kA);
  EXPECT_EQ(handle.Get<Model>(), nullptr);
  {
    ResourceHandle copy(handle);
    ResourceHandle assigned = Filled(kB);
    assigned = handle;
    EXPECT_EQ(Count(kA), 1);  // the entry stays as it was
    EXPECT_EQ(Count(kB), 0);
  }
  handle.Release();
  EXPECT_EQ(Count(kA), 1);
}

TEST_F(ResourceHandleTest, DroppingTheLastCopyLetsLoadAllUnloadTheTexture) {
  assets.Write("Assets/T.tex", TestSupport::TextureBytes(TestSupport::SmallTexture()));
  const std::shared_ptr<Resource> texture = manager.FindResource(kT);
  {
    ResourceHandle first = ResourceHandle::ConstructFromGUID(kT);
    EXPECT_EQ(Count(kT), 1);
    {
      ResourceHandle second(first);
      EXPECT_EQ(Count(kT), 2);
      manager.LoadAllResources(false);
      EXPECT_TRUE(texture->loaded);
    }
    EXPECT_EQ(Count(kT), 1);
    manager.LoadAllResources(false);
    EXPECT_TRUE(texture->loaded);
  }
  EXPECT_EQ(Count(kT), 0);
  manager.LoadAllResources(false);
  EXPECT_FALSE(texture->loaded);
}

TEST_F(ResourceHandleTest, WithoutAnActiveManagerNothingFillsOrCounts) {
  ResourceManager::SetActive(nullptr);
  ResourceHandle handle(".model");
  handle.SetGUID(kA);
  EXPECT_EQ(handle.Get<Model>(), nullptr);
  EXPECT_EQ(Count(kA), 0);
}

// ---- Handles inside stored components ----

// A component with two resource slots, stored in archetype rows like a mesh renderer.
struct TwoSlots {
  ResourceHandle model{".model"};  // first slot
  ResourceHandle texture{".tex"};  // second slot
};

const Zolt::ComponentTypeDescriptor& TwoSlotsDescriptor() {
  static const Zolt::ComponentTypeDescriptor d =
      Zolt::MakeDescriptor<TwoSlots>(0x7e57510750ull, "TwoSlots", Zolt::TypeKind::Component);
  return d;
}

// Archetypes of {Entity, TwoSlots} in a world; rows are made, copied, moved and destroyed with
// the descriptor's own operations, the ones the world's entity operations use.
class HandleStorageTest : public ResourceHandleTest {
protected:
  Zolt::Archetype* MakeArchetype() {
    auto entry = std::make_unique<Zolt::ArchetypeEntry>();
    entry->components = {&Zolt::DescriptorOf<Zolt::Entity>(), &TwoSlotsDescriptor()};
    auto archetype = std::make_unique<Zolt::Archetype>(&context, world, &world->entityManager);
    entry->archetype = archetype.get();
    EXPECT_TRUE(archetype->Init(entry.get()));
    entries.push_back(std::move(entry));
    archetypes.push_back(std::move(archetype));
    return archetypes.back().get();
  }
  // A new entity `id` in `archetype`; returns its slots.
  TwoSlots* Create(Zolt::Archetype* archetype, u64 id) {
    const u32 row = archetype->storage.AllocateRow();
    EXPECT_NE(row, Zolt::kInvalidRow);
    Zolt::Entity& e = archetype->storage.EntityAt(row);
    e.id = id;
    e.SetLocation(world->entityManager.entityTable.Insert(id, archetype, static_cast<i32>(row)));
    archetype->storage.MakeRowsLive();
    return Slots(id);
  }
  TwoSlots* Slots(u64 id) {
    Zolt::EntityLocation* at = world->entityManager.entityTable.Find(id);
    return at == nullptr ? nullptr
                         : static_cast<TwoSlots*>(at->archetype->storage.Value(1, at->row));
  }
  // Marks entity `id` destroyed; its row goes at the archetype's next flush.
  void Destroy(u64 id) {
    Zolt::EntityLocation* at = world->entityManager.entityTable.Find(id);
    ASSERT_NE(at, nullptr);
    at->archetype->storage.EntityAt(static_cast<u32>(at->row)).SetDestroyed();
    EXPECT_TRUE(at->archetype->storage.MarkRowDeleted(static_cast<u32>(at->row)));
    at->archetype->destroyedIds.push_back(id);
  }

  Zolt::EcsContext context;
  Zolt::World* world = context.ActiveWorld();
  std::vector<std::unique_ptr<Zolt::ArchetypeEntry>> entries;
  std::vector<std::unique_ptr<Zolt::Archetype>> archetypes;
};

TEST_F(HandleStorageTest, CountsStayExactThroughCloneMoveCompactionAndDestruction) {
  Zolt::Archetype* first = MakeArchetype();
  Zolt::Archetype* second = MakeArchetype();
  for (u64 id = 1; id <= 5; ++id) {
    TwoSlots* slots = Create(first, id);
    slots->model.SetGUID(id % 2 == 0 ? kB : kA);  // A for 1, 3, 5; B for 2, 4
    slots->texture.SetGUID(kT);
  }
  EXPECT_EQ(Count(kA), 3);
  EXPECT_EQ(Count(kB), 2);
  EXPECT_EQ(Count(kT), 5);

  // A clone: a new row whose values are copied from entity 1's.
  TwoSlots* clone = Create(first, 6);
  TwoSlotsDescriptor().CopyAssign(Slots(1), clone);
  EXPECT_EQ(Count(kA), 4);
  EXPECT_EQ(Count(kT), 6);

  // Entity 2 moves to the other archetype: a new row there takes its values, the old row goes.
  TwoSlots* moved = Create(second, 102);
  TwoSlotsDescriptor().MoveAssign(Slots(2), moved);
  Destroy(2);
  first->Flush();  // compaction relocates the last row into the hole
  EXPECT_EQ(Count(kB), 2);
  EXPECT_EQ(Count(kT), 6);
  EXPECT_EQ(Slots(102)->model.Get<Model>(), manager.FindResource(kB));

  // Destroying rows in the middle relocates the last ones over them; the survivors keep theirs.
  Destroy(1);
  Destroy(3);
  first->Flush();
  EXPECT_EQ(Count(kA), 2);  // entities 5 and 6
  EXPECT_EQ(Count(kB), 2);  // entities 4 and 102
  EXPECT_EQ(Count(kT), 4);
  EXPECT_EQ(Slots(6)->model.Get<Model>(), manager.FindResource(kA));
  EXPECT_EQ(Slots(4)->texture.Get<Texture>(), manager.FindResource(kT));

  first->storage.DestroyAllRows();
  second->storage.DestroyAllRows();
  EXPECT_EQ(Count(kA), 0);
  EXPECT_EQ(Count(kB), 0);
  EXPECT_EQ(Count(kT), 0);
}

// ---- Asset references ----

class AssetObjTest : public ResourceHandleTest {
protected:
  void TearDown() override {
    AssetObj::SetEntityExistsCheck(nullptr);
    ResourceHandleTest::TearDown();
  }
};

TEST_F(AssetObjTest, RegisteredResourcesValidateWhateverTheType) {
  AssetObj prefab(".prefab");
  prefab.guid = kA;  // a model: the type string is not checked against the resource
  EXPECT_TRUE(prefab.Validate());
  EXPECT_EQ(prefab.guid, kA);
  EXPECT_EQ(manager.requiredCounts.at(kA), 0);  // references count nothing
}

TEST_F(AssetObjTest, MissingTargetsWarnAndClearTheGuid) {
  TestSupport::LogCapture app(Core::Log::App());
  AssetObj none(".model");
  EXPECT_FALSE(none.Validate());  // GUID 0: false without a message
  EXPECT_TRUE(app.Lines().empty());

  AssetObj gone(".prefab");
  gone.guid = 99;
  EXPECT_FALSE(gone.Validate());
  EXPECT_EQ(gone.guid, 99u);  // kept for the files
  EXPECT_TRUE(app.Has(spdlog::level::warn, ".prefab is missing. Please reassign!"));
}

TEST_F(AssetObjTest, EntitiesAreAskedOfTheWorld) {
  std::vector<u64> living = {7};
  AssetObj::SetEntityExistsCheck(
      [&](u64 id) { return std::find(living.begin(), living.end(), id) != living.end(); });
  AssetObj target(".entity");
  target.guid = 7;
  EXPECT_TRUE(target.Validate());
  living.clear();  // the entity is destroyed
  TestSupport::LogCapture app(Core::Log::App());
  EXPECT_FALSE(target.Validate());
  EXPECT_EQ(target.guid, 7u);
  EXPECT_TRUE(app.Has(spdlog::level::warn, ".entity is missing. Please reassign!"));
}

}  // namespace
