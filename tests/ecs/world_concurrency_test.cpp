// Structural changes from the jobs of parallel passes, with the scheduler's workers running:
// every row of four archetypes spawns, clones or destroys entities, round after round. The
// world must come out as the serial order would leave it (every id there once, with its
// components, counts exact), and the world events those jobs cause reach their subscribers on
// the main thread, in each entity's order, with a removal still seeing the value it removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Event.h"
#include "core/Scheduler.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "ecs/WorldEvents.h"
#include "core/Log.h"
#include "tests/resources/support/LogCapture.h"
#include "tests/ecs/support/WorldFixture.h"

namespace {

using Zolt::Components;
using Zolt::Entity;
using ZoltTest::Health;
using ZoltTest::Label;
using ZoltTest::Position;
using ZoltTest::Velocity;
using Scheduler = Core::Scheduler;

using Spawners = Zolt::Query<Components<const Entity, Health>>;
using Labelled = Zolt::Query<Components<const Entity, Label>>;

// Shared by the parallel passes and the plain jobs below, so both kinds of work go to the
// scheduler with the same options.
constexpr Scheduler::JobOptions kEngineOptions{1, 2, 2};
constexpr u64 kPerArchetype = 200;
// The factor 4 is the number of component lists in SetUp: 4 * 200 = 800 rows per pass. The two
// must change together, because the tests compare their totals with this number.
constexpr u64 kSpawners = 4 * kPerArchetype;
constexpr int kRounds = 50;

// SetUp runs for each test but the scheduler is one instance for the whole process, so the once
// flag keeps a second test from starting the same workers again. Worker indices run from 1 to
// WorkerCount() inclusive.
void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Scheduler& s = Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

// Ids collected from several jobs.
struct IdList {
  // Guards `ids` inside Add only. The tests read `ids` without it, which holds because they do so
  // after the pass or HelpUntilDone has returned and no job is left to add.
  std::mutex mutex;
  std::vector<u64> ids;
  void Add(u64 id) {
    std::lock_guard<std::mutex> lock(mutex);
    ids.push_back(id);
  }
};

class WorldConcurrencyTest : public ZoltTest::WorldFixture {
protected:
  // The base SetUp has to come before the first use of `entities`, which is null until then. The
  // worker check guards the meaning of the tests: without a worker no job could run beside the
  // main thread.
  void SetUp() override {
    StartWorkersOnce();
    WorldFixture::SetUp();
    ASSERT_GE(Scheduler::GetInstance().WorkerCount(), 1u);
    // The spawners: Health in four archetypes (alone, with Position, Velocity, both), ids 1-800.
    const Zolt::DescriptorList extras[] = {
        {},
        {&Zolt::DescriptorOf<Position>()},
        {&Zolt::DescriptorOf<Velocity>()},
        {&Zolt::DescriptorOf<Position>(), &Zolt::DescriptorOf<Velocity>()}};
    // Runs on across the four lists instead of restarting: ids 1 to 200 have Health alone, 201 to
    // 400 add Position, 401 to 600 add Velocity and 601 to 800 have both.
    u64 id = 1;
    for (const auto& extra : extras) {
      Zolt::DescriptorList components{&Zolt::DescriptorOf<Health>()};
      components.insert(components.end(), extra.begin(), extra.end());
      for (u64 i = 0; i < kPerArchetype; ++i, ++id) {
        ASSERT_TRUE(entities->AddComponents(Create(id), components, {}));
      }
    }
    spawners = entities->GetQuery<Spawners>();
    ASSERT_EQ(spawners->GetArchetypes()->size(), 4u);
  }

  // Rows of the query `Q` that the next pass visits.
  template <typename Q>
  u64 Visited() {
    // Counts visited rows, not distinct ids, so a row visited twice raises the result just as a
    // lost one lowers it. The `auto&` parameter lets one lambda serve both the Health and the
    // Label query.
    u64 rows = 0;
    entities->GetQuery<Q>()->ForEach([&rows](const Entity&, auto&) { ++rows; });
    return rows;
  }

  // Ids in `ids` listed twice.
  static std::vector<u64> Duplicates(std::vector<u64> ids) {
    // Sorting the by-value copy brings equal ids together, so comparing neighbours is enough: {7,
    // 3, 7} becomes {3, 7, 7} and yields {7}. Starting at index 1 makes an empty list yield an
    // empty result.
    std::sort(ids.begin(), ids.end());
    std::vector<u64> twice;
    for (std::size_t i = 1; i < ids.size(); ++i) {
      if (ids[i] == ids[i - 1]) twice.push_back(ids[i]);
    }
    return twice;
  }

  Spawners* spawners = nullptr;
};

TEST_F(WorldConcurrencyTest, EveryRowSpawnsAnEntityWithAComponentAndEachIsThereOnce) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    IdList made;
    spawners->ParallelForEach(
        [&](const Entity& e, Health&) {
          // The argument 0 names no id of the test's own; the id comes back as the result, which
          // must be nonzero here and unique among all rows after the pass.
          const u64 spawned = world->entityManager.GetBaseArchetype()->CreateEntity(0);
          // A failed ASSERT inside the lambda leaves only that call, not the test. The row then
          // adds nothing to `made`, so the size check after the pass stops the test as well.
          ASSERT_NE(spawned, 0u);
          ASSERT_TRUE(entities->AddComponent<Label>(spawned));
          // The new entity is there for its job at once, with its component in place.
          Label* label = entities->GetComponent<Label>(spawned);
          ASSERT_NE(label, nullptr);
          // The spawner's id serves as a fingerprint: 800 rows must leave 800 different texts. If
          // a value were lost or overwritten while other jobs add rows to the same archetype, the
          // set of texts would come out smaller.
          label->text = std::to_string(e.id);
          made.Add(spawned);
        },
        kEngineOptions);

    ASSERT_EQ(made.ids.size(), kSpawners);
    EXPECT_TRUE(Duplicates(made.ids).empty()) << "an id given twice";
    std::set<std::string> spawnedBy;
    for (const u64 id : made.ids) {
      ASSERT_TRUE(entities->EntityExists(id)) << id;
      const Label* label = entities->GetComponent<Label>(id);
      ASSERT_NE(label, nullptr) << id;
      spawnedBy.insert(label->text);
    }
    EXPECT_EQ(spawnedBy.size(), kSpawners) << "one entity per spawning row, its value kept";
    EXPECT_EQ(Visited<Labelled>(), kSpawners) << "every new row is live after the pass";
    EXPECT_EQ(Visited<Spawners>(), kSpawners) << "no spawner lost or doubled";

    // Returns the world to zero Label rows, since the next round again expects exactly 800.
    // DestroyEntity only queues; the flush carries it out.
    for (const u64 id : made.ids) entities->DestroyEntity(id);
    entities->FlushDestroyedEntities();
    EXPECT_EQ(Visited<Labelled>(), 0u);
  }
}

TEST_F(WorldConcurrencyTest, EveryRowClonesAParentWithChildrenAndEachCopyIsWhole) {
  // None of these three gets Health, so the pass does not visit the tree it is cloning, and their
  // ids lie outside the spawners' 1 to 800.
  const u64 parent = Create(9000, "Parent");
  const u64 first = Create(9001, "First");
  const u64 second = Create(9002, "Second");
  // Attach puts the child at the front of the list, so attaching `second` before `first` gives the
  // order first, second.
  Attach(parent, second);
  Attach(parent, first);
  // Only `first` gets a Label, which puts the two children in different archetypes. The checks
  // below can therefore tell their copies apart, and the Label count is 800 copies plus this
  // original, 801.
  ASSERT_TRUE(entities->AddComponent<Label>(first));
  ASSERT_EQ(ChildrenOf(parent), (std::vector<u64>{first, second}));

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    IdList copies;
    spawners->ParallelForEach(
        [&](const Entity&, Health&) {
          const u64 copy = entities->CloneEntity(parent);
          ASSERT_NE(copy, 0u);
          copies.Add(copy);
        },
        kEngineOptions);

    ASSERT_EQ(copies.ids.size(), kSpawners);
    // Gathers roots and children together, 800 + 1600 = 2400 ids, so an id shared between a root
    // and some child is caught too.
    std::vector<u64> every = copies.ids;
    for (const u64 copy : copies.ids) {
      const std::vector<u64> children = ChildrenOf(copy);
      ASSERT_EQ(children.size(), 2u) << copy;
      EXPECT_EQ(ArchetypeOf(children[0]), ArchetypeOf(first)) << "the copy of the first child";
      EXPECT_EQ(ArchetypeOf(children[1]), ArchetypeOf(second));
      EXPECT_EQ(entities->GetComponent<Entity>(children[0])->Name, "First");
      every.insert(every.end(), children.begin(), children.end());
      // ChildrenOf has just returned two children for this copy, so Quor::Children is not the sign
      // of having children; its absence is what marks a root here.
      EXPECT_FALSE(entities->HasComponent<Quor::Children>(copy)) << "a copy of a root is a root";
    }
    EXPECT_TRUE(Duplicates(every).empty()) << "an id given twice";
    EXPECT_EQ(Visited<Labelled>(), kSpawners + 1) << "one copy of the first child per row";
    EXPECT_EQ(ChildrenOf(parent), (std::vector<u64>{first, second})) << "the source is untouched";

    // Only the roots are queued. The count of 1 afterwards, the original `first`, shows that the
    // children's copies were destroyed along with them.
    for (const u64 copy : copies.ids) entities->DestroyEntity(copy);
    entities->FlushDestroyedEntities();
    EXPECT_EQ(Visited<Labelled>(), 1u) << "the copies went with their roots";
  }
}

TEST_F(WorldConcurrencyTest, RowsSpawnAndDestroyOtherRowsEntitiesAndTheCountsStayExact) {
  // Every round each row spawns two entities, destroys one of them at once and queues the one
  // it kept last round (another row's archetype row in the Label archetype) for destruction.
  std::map<u64, u64> kept;  // spawner -> entity it kept last round
  // Needed even though each row uses its own key: operator[] may insert, and that changes the tree
  // all the jobs share.
  std::mutex keptMutex;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    IdList keptNow;
    spawners->ParallelForEach(
        [&](const Entity& e, Health&) {
          Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
          const u64 keep = base->CreateEntity(0);
          const u64 drop = base->CreateEntity(0);
          ASSERT_TRUE(entities->AddComponent<Label>(keep));
          ASSERT_TRUE(entities->AddComponent<Label>(drop));
          entities->DestroyEntityNow(drop);
          EXPECT_FALSE(entities->EntityExists(drop)) << "destroyed at once";
          u64 previous = 0;
          {
            std::lock_guard<std::mutex> lock(keptMutex);
            // In the first round operator[] creates the entry with 0, which stands for "nothing
            // kept yet" and is skipped below.
            previous = kept[e.id];
            kept[e.id] = keep;
          }
          if (previous != 0) entities->DestroyEntity(previous);
          keptNow.Add(keep);
        },
        kEngineOptions);
    entities->FlushDestroyedEntities();

    // From the second round on, the pass starts with 800 Label rows, adds 1600 and drops 800 at
    // once; the flush then removes the 800 of the round before, leaving 800. The first round has
    // nothing queued and reaches the same number.
    EXPECT_EQ(Visited<Labelled>(), kSpawners) << "the kept entity of each row, nothing else";
    for (const u64 id : keptNow.ids) ASSERT_TRUE(entities->HasComponent<Label>(id)) << id;
    EXPECT_TRUE(Duplicates(keptNow.ids).empty());
  }
}

// Writes down, on each world event of the entities it watches, the event, the thread and the
// Label text it reads at that moment.
class EventLog {
public:
  // The object's own address is handed out as the handlers' context, so it must stay in place
  // while subscribed. The destructor has to name the same four pairs of handler and address.
  explicit EventLog(Zolt::EntityManager* entities_) : entities(entities_) {
    Core::Event::Subscribe<Zolt::EntityCreated>(&OnCreated, this);
    Core::Event::Subscribe<Zolt::ComponentAdded<Label>>(&OnAdded, this);
    Core::Event::Subscribe<Zolt::ComponentRemoved<Label>>(&OnRemoved, this);
    Core::Event::Subscribe<Zolt::EntityDestroyed>(&OnDestroyed, this);
  }
  ~EventLog() {
    Core::Event::Unsubscribe<Zolt::EntityCreated>(&OnCreated, this);
    Core::Event::Unsubscribe<Zolt::ComponentAdded<Label>>(&OnAdded, this);
    Core::Event::Unsubscribe<Zolt::ComponentRemoved<Label>>(&OnRemoved, this);
    Core::Event::Unsubscribe<Zolt::EntityDestroyed>(&OnDestroyed, this);
  }

  Zolt::EntityManager* entities = nullptr;
  // Neither this map nor `threads` has a lock: the handlers are expected to run on the main thread
  // alone, and the event test checks that through `threads`.
  std::map<u64, std::vector<std::string>> byEntity;  // "Created", "Added(text)", ...
  std::set<std::thread::id> threads;                 // threads the handlers ran on

private:
  static bool Note(void* self, u64 entity, const char* what, bool readLabel) {
    auto* log = static_cast<EventLog*>(self);
    std::string entry = what;
    // The text is read while the handler runs, not taken from the event, so the entry shows what a
    // subscriber could still see at that moment.
    if (readLabel) {
      const Label* label = log->entities->GetComponent<Label>(entity);
      entry += label != nullptr ? "(" + label->text + ")" : "(none)";
    }
    log->byEntity[entity].push_back(entry);
    log->threads.insert(std::this_thread::get_id());
    return false;
  }
  static bool OnCreated(void* self, Zolt::EntityCreated e) {
    return Note(self, e.entity, "Created", false);
  }
  static bool OnAdded(void* self, Zolt::ComponentAdded<Label> e) {
    return Note(self, e.entity, "Added", true);
  }
  static bool OnRemoved(void* self, Zolt::ComponentRemoved<Label> e) {
    return Note(self, e.entity, "Removed", true);
  }
  static bool OnDestroyed(void* self, Zolt::EntityDestroyed e) {
    return Note(self, e.entity, "Destroyed", true);
  }
};

TEST_F(WorldConcurrencyTest, EventsOfJobsReachSubscribersOnTheMainThreadInEachEntitysOrder) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // A new log each round starts with an empty map, so its size can be compared with 800. It
    // lives until the end of the round and so also records the destructions flushed there.
    EventLog log(entities);
    IdList made;
    spawners->ParallelForEach(
        [&](const Entity& e, Health&) {
          const u64 spawned = world->entityManager.GetBaseArchetype()->CreateEntity(0);
          ASSERT_TRUE(entities->AddComponent<Label>(spawned));
          // Ids are cut to their last digit, so spawner 57 writes "first7". The different text
          // after the second AddComponent lets the log show which of the two values a removal saw.
          entities->GetComponent<Label>(spawned)->text = "first" + std::to_string(e.id % 10);
          ASSERT_TRUE(entities->RemoveComponent<Label>(spawned));
          ASSERT_TRUE(entities->AddComponent<Label>(spawned));
          entities->GetComponent<Label>(spawned)->text = "second";
          // Splits the rows in half: 400 entities go through their whole life inside the job, and
          // 400 survive the pass and are destroyed later from the main thread.
          if (e.id % 2 == 0) {
            entities->DestroyEntityNow(spawned);
          } else {
            made.Add(spawned);
          }
        },
        kEngineOptions);

    EXPECT_EQ(log.threads, (std::set<std::thread::id>{std::this_thread::get_id()}))
        << "handlers of job-made changes run on the main thread";
    ASSERT_EQ(log.byEntity.size(), kSpawners);
    std::set<u64> kept(made.ids.begin(), made.ids.end());
    for (const auto& [entity, events] : log.byEntity) {
      const Label* now = entities->GetComponent<Label>(entity);
      std::vector<std::string> expected{"Created", "Added", "Removed", "Added", "Removed",
                                        "Destroyed"};
      if (kept.count(entity) != 0) {
        ASSERT_NE(now, nullptr);
        // A kept entity has not yet lost its second Label or been destroyed, so the last two of
        // the six events are still to come.
        expected.resize(4);
      }
      ASSERT_EQ(events.size(), expected.size()) << entity;
      for (std::size_t i = 0; i < events.size(); ++i) {
        // Compares only the leading part, because the log adds the Label text: "Added" matches
        // "Added(second)". The exact texts of the removals are checked separately below.
        EXPECT_EQ(events[i].substr(0, expected[i].size()), expected[i]) << entity << " event " << i;
      }
      // A removal (and a destruction) still sees the value that goes with it.
      EXPECT_EQ(events[2].substr(0, 13), "Removed(first") << entity;
      if (kept.count(entity) == 0) {
        EXPECT_EQ(events[4], "Removed(second)") << entity;
        EXPECT_EQ(events[5], "Destroyed(second)") << entity;
      }
    }
    for (const u64 id : made.ids) entities->DestroyEntity(id);
    entities->FlushDestroyedEntities();
    for (const u64 id : made.ids) {
      // The same log has grown from four entries to six by the flush above.
      const std::vector<std::string>& events = log.byEntity[id];
      ASSERT_EQ(events.size(), 6u);
      EXPECT_EQ(events[4], "Removed(second)") << "a queued destruction on the main thread";
      EXPECT_EQ(events[5], "Destroyed(second)");
    }
  }
}

TEST_F(WorldConcurrencyTest, ChangesOfJobsOutsideAPassSettleAtTheMainThreadsNextChange) {
  // A batch of plain jobs (no pass) that the main thread waits for: their entities exist at
  // once, and the main thread's next change of the world publishes their events and makes
  // their rows live before it changes anything itself.
  EventLog log(entities);
  Scheduler& scheduler = Scheduler::GetInstance();
  IdList made;
  Scheduler::Channel done;
  for (int j = 0; j < 16; ++j) {
    // The job captures `made` and the fixture by reference, so HelpUntilDone must return before
    // this scope ends or `made` is read. 16 jobs of 20 entities make 320.
    done.AddJob(std::make_shared<Scheduler::CallableJob>(kEngineOptions, [&] {
      for (int i = 0; i < 20; ++i) {
        const u64 e = world->entityManager.GetBaseArchetype()->CreateEntity(0);
        entities->AddComponent<Label>(e);
        made.Add(e);
      }
    }));
  }
  ASSERT_TRUE(scheduler.PushJobs(done));
  scheduler.HelpUntilDone(done);
  done.ClearDone();
  for (const u64 id : made.ids) ASSERT_TRUE(entities->HasComponent<Label>(id));
  // The jobs are finished, yet their changes are still pending, because no pass has ended and the
  // main thread has not changed the world since.
  EXPECT_TRUE(entities->HasDeferredChanges());

  const u64 mine = Create(7000);
  ASSERT_TRUE(entities->AddComponent<Label>(mine));
  EXPECT_FALSE(entities->HasDeferredChanges());
  ASSERT_EQ(log.byEntity.size(), made.ids.size() + 1);
  for (const u64 id : made.ids) {
    // The jobs leave the Label at its default, so the entry must read "Added(label)". Comparing
    // the whole list also rules out an event published twice.
    EXPECT_EQ(log.byEntity[id], (std::vector<std::string>{"Created", "Added(label)"})) << id;
  }
  EXPECT_EQ(Visited<Labelled>(), made.ids.size() + 1);
}

TEST_F(WorldConcurrencyTest, MainThreadOnlyOperationsRefuseOtherThreadsInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds do not check the thread";
#else
  const u64 queued = Create(5000);
  // Gives the flush something to do, so a refusal can be seen in the world as well as in the log.
  entities->DestroyEntity(queued);
  {
    TestSupport::LogCapture capture(Core::Log::Core());
    // Joined at once, so the refused call has ended before the log is searched and the main thread
    // touches the entities again.
    std::thread([&] { entities->FlushDestroyedEntities(); }).join();
    EXPECT_TRUE(capture.Has(spdlog::level::err,
                            "Zolt::EntityManager::FlushDestroyedEntities runs on the main thread "
                            "only"));
  }
  EXPECT_TRUE(entities->EntityExists(queued)) << "refused on the other thread";
  // The refused call must have left the queue as it was: the same entity now goes without being
  // queued again.
  entities->FlushDestroyedEntities();
  EXPECT_FALSE(entities->EntityExists(queued));
#endif
}

}  // namespace
