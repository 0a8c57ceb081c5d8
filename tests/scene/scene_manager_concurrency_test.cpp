// The scene manager subscribed while the jobs of parallel passes create, clone and destroy
// entities: every new entity is filed in the active sub-scene exactly once, an entity made a
// prefab master by a job is not filed, and a destroyed one leaves its sub-scene; the filing
// handlers run on the main thread.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "core/Scheduler.h"
#include "ecs/Query.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"
#include "scene/Transform.h"
#include "tests/scene/support/SceneProject.h"

namespace {

constexpr u64 kLevel = 0xC000000000000001ull;
constexpr u64 kLevelSub = 0xC0000000000000A1ull;
constexpr const char* kLevelSubPath = "Assets/Scenes/Level.subscene";
constexpr Core::Scheduler::JobOptions kEngineOptions{1, 2, 2};
constexpr int kSpawners = 800;

void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

using Everything =
    Zolt::Query<Zolt::Components<const Zolt::Entity>, Zolt::Tags<>, Zolt::NoExclusions>;
using Spawners =
    Zolt::Query<Zolt::Components<const Zolt::Entity, Quor::Transform>, Zolt::Tags<>,
                Zolt::StandardExclusions>;

class SceneManagerConcurrencyTest : public SceneTest::SceneProject {
protected:
  void SetUp() override {
    StartWorkersOnce();
    SceneProject::SetUp();
    // 800 spawners in four archetypes (plain, selected, static, both), all in the level.
    std::vector<u64> ids;
    for (int i = 0; i < kSpawners; ++i) {
      const u64 e = Create("Spawner");
      if (i % 2 == 1) Zolt::World::AddComponent<Tag_Selected>(world, e);
      if (i % 4 >= 2) Zolt::World::AddComponent<Zolt::Static>(world, e);
      ids.push_back(e);
    }
    AddFile(kLevelSubPath, SubsceneText(ids), kLevelSub);
    ClearWorld();
    AddFile("Assets/Scenes/Level.scene", SceneText({kLevelSub}, kLevelSub), kLevel);
    scenes->Init(kLevel);
    ASSERT_NE(SubsceneOf(kLevelSub), nullptr);
    ASSERT_EQ(SubsceneOf(kLevelSub)->entities.size(), static_cast<std::size_t>(kSpawners));
    spawners = world->entityManager.GetQuery<Spawners>();
  }

  // How often each entity is listed in the level's sub-scene.
  std::map<u64, int> Filed() {
    std::map<u64, int> count;
    for (const u64 id : SubsceneOf(kLevelSub)->entities) ++count[id];
    return count;
  }

  Spawners* spawners = nullptr;
};

TEST_F(SceneManagerConcurrencyTest, EntitiesMadeByJobsAreFiledInTheActiveSubsceneOnce) {
  Zolt::EntityManager& entities = world->entityManager;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::mutex mutex;
    std::vector<u64> made;
    std::vector<u64> masters;
    spawners->ParallelForEach(
        [&](const Zolt::Entity& e, Quor::Transform&) {
          const u64 spawned = entities.GetBaseArchetype()->CreateEntity(0);
          ASSERT_NE(spawned, 0u);
          ASSERT_TRUE(Zolt::World::AddComponent<Quor::Transform>(world, spawned));
          const u64 copy = entities.CloneEntity(spawned);
          ASSERT_NE(copy, 0u);
          // A master copy belongs to no sub-scene: filed by its creation, unfiled by the tag.
          if (e.id % 8 == 0) {
            ASSERT_TRUE(Zolt::World::AddComponent<Zolt::MasterPrefab>(world, copy));
          }
          std::lock_guard<std::mutex> lock(mutex);
          made.push_back(spawned);
          (e.id % 8 == 0 ? masters : made).push_back(copy);
        },
        kEngineOptions);

    std::map<u64, int> filed = Filed();
    for (const u64 id : made) EXPECT_EQ(filed[id], 1) << "entity " << id << " filed once";
    for (const u64 id : masters) EXPECT_EQ(filed.count(id), 0u) << "master " << id;
    std::size_t spawnersFiled = 0;
    for (const auto& [id, times] : filed) {
      EXPECT_EQ(times, 1) << id;
      if (Zolt::World::GetComponent<Zolt::Entity>(world, id)->Name == "Spawner") ++spawnersFiled;
    }
    EXPECT_EQ(spawnersFiled, static_cast<std::size_t>(kSpawners));
    EXPECT_EQ(filed.size(), kSpawners + made.size());

    // Destroyed from the jobs of the next pass (at once and queued): they leave the sub-scene.
    std::vector<u64> all = made;
    all.insert(all.end(), masters.begin(), masters.end());
    std::sort(all.begin(), all.end());
    entities.GetQuery<Everything>()->ParallelForEach(
        [&](const Zolt::Entity& e) {
          if (!std::binary_search(all.begin(), all.end(), e.id)) return;
          if (e.id % 2 == 0) {
            entities.DestroyEntityNow(e.id);
          } else {
            entities.DestroyEntity(e.id);
          }
        },
        kEngineOptions);
    entities.FlushDestroyedEntities();
    filed = Filed();
    EXPECT_EQ(filed.size(), static_cast<std::size_t>(kSpawners)) << "only the spawners are left";
    for (const u64 id : all) EXPECT_FALSE(entities.EntityExists(id));
  }
}

}  // namespace
