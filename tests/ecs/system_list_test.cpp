// The system list with a scripted clock: the fixed-step range run zero, one and three times per
// frame as a whole, the systems around it once, the timings (stored, reset, summed), an empty
// range, systems with only Update, names with spaces, and destruction front to back.
#include "ecs/SystemList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ecs/EcsContext.h"
#include "ecs/World.h"

namespace {

using Strings = std::vector<std::string>;

// A clock that only moves when a system works.
struct FakeClock {
  f32 now = 100.0f;  // seconds
};

// A system that defines only Update: it writes its name into the run log and takes `cost`
// seconds of the fake clock.
class RecordingSystem : public Zolt::System {
public:
  RecordingSystem(std::string name, f32 cost, FakeClock* clock, Strings* log)
      : m_Name(std::move(name)), m_Cost(cost), m_Clock(clock), m_Log(log) {}
  ~RecordingSystem() override { m_Log->push_back("~" + m_Name); }
  void Update() override {
    m_Log->push_back(m_Name);
    m_Clock->now += m_Cost;
  }

private:
  std::string m_Name;
  f32 m_Cost = 0.0f;
  FakeClock* m_Clock = nullptr;
  Strings* m_Log = nullptr;
};

// Costs are binary fractions, so every sum of readings is exact in f32.
struct Listed {
  const char* name;
  f32 cost;
};
const Listed kSystems[] = {
    {"Input", 0.5f},              // before the fixed range
    {"PhysicsSystem", 0.25f},     // fixed range
    {"Parenting System", 0.125f}, // fixed range
    {"RenderSystem", 1.0f},       // after
    {"Late Update System", 2.0f}, // after
};

class SystemListTest : public ::testing::Test {
protected:
  void SetUp() override {
    list = std::make_unique<Zolt::SystemList>(nullptr, nullptr);
    list->SetClock([this] { return clock.now; });
  }

  // Appends the five systems with the fixed range [begin, end).
  void Build(u32 begin, u32 end) {
    for (const Listed& s : kSystems) {
      ASSERT_TRUE(list->AddSystem(std::make_unique<RecordingSystem>(s.name, s.cost, &clock, &log),
                                  s.name));
    }
    list->fixedBegin = begin;
    list->fixedEnd = end;
  }

  std::vector<f32> Times() const {
    std::vector<f32> times;
    for (const auto& t : list->timings) times.push_back(t.time);
    return times;
  }

  FakeClock clock;
  Strings log;
  std::unique_ptr<Zolt::SystemList> list;
};

struct StepCase {
  u32 steps;
  Strings order;
  std::vector<f32> times;
};

class FixedSteps : public SystemListTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedSteps, TheRangeRunsWholeOncePerStepAndTheOthersOncePerFrame) {
  Build(1, 3);
  // A frame with other numbers first: every entry must be replaced, not carried over.
  list->Run(2);
  log.clear();
  list->Run(GetParam().steps);
  EXPECT_EQ(log, GetParam().order);
  EXPECT_EQ(Times(), GetParam().times);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FixedSteps,
    ::testing::Values(
        StepCase{0, {"Input", "RenderSystem", "Late Update System"}, {0.5f, 0, 0, 1, 2}},
        StepCase{1,
                 {"Input", "PhysicsSystem", "Parenting System", "RenderSystem",
                  "Late Update System"},
                 {0.5f, 0.25f, 0.125f, 1, 2}},
        StepCase{3,
                 {"Input", "PhysicsSystem", "Parenting System", "PhysicsSystem",
                  "Parenting System", "PhysicsSystem", "Parenting System", "RenderSystem",
                  "Late Update System"},
                 {0.5f, 0.75f, 0.375f, 1, 2}}));

TEST_F(SystemListTest, AnEmptyRangeRunsEverySystemOnceWhateverTheSteps) {
  Build(2, 2);
  list->Run(5);
  EXPECT_EQ(log, (Strings{"Input", "PhysicsSystem", "Parenting System", "RenderSystem",
                          "Late Update System"}));
  EXPECT_EQ(Times(), (std::vector<f32>{0.5f, 0.25f, 0.125f, 1, 2}));
}

TEST_F(SystemListTest, ARangeOutsideTheListIsKeptInsideIt) {
  Build(4, 9);
  list->Run(2);
  EXPECT_EQ(log, (Strings{"Input", "PhysicsSystem", "Parenting System", "RenderSystem",
                          "Late Update System", "Late Update System"}));
}

TEST_F(SystemListTest, EverySystemHasItsNameAndATimingEntryInTheSameOrder) {
  Build(0, 0);
  ASSERT_EQ(list->systems.size(), 5u);
  ASSERT_EQ(list->names.size(), 5u);
  ASSERT_EQ(list->timings.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list->names[i], kSystems[i].name);
    EXPECT_EQ(list->timings[i].name, kSystems[i].name);
    EXPECT_EQ(list->timings[i].time, 0.0f);
  }
  EXPECT_GE(list->timings.capacity(), Zolt::kReservedSystems);
  const Zolt::SystemProfileEntry* first = list->timings.data();
  EXPECT_FALSE(list->AddSystem(nullptr, "Missing"));
  EXPECT_EQ(list->systems.size(), 5u) << "nothing appended for a system that does not exist";
  EXPECT_EQ(list->timings.data(), first) << "the profiler's reference stays good";

  // Init and Shutdown are the base's: a system need not define them.
  for (auto& system : list->systems) {
    system->Init();
    system->Shutdown();
  }
}

TEST_F(SystemListTest, SystemsAreDestroyedFrontToBackAfterTheirTimings) {
  Build(0, 0);
  log.clear();
  list.reset();
  EXPECT_EQ(log, (Strings{"~Input", "~PhysicsSystem", "~Parenting System", "~RenderSystem",
                          "~Late Update System"}));
}

TEST(WorldSystemList, AWorldsListKnowsItsWorldAndContextAndRunsWithTheDefaultClock) {
  FakeClock unused;
  Strings log;  // outlives the world, whose system writes into it when destroyed
  Zolt::EcsContext context;
  Zolt::World* world = context.ActiveWorld();
  Zolt::SystemList& list = world->systemList;
  EXPECT_EQ(list.world, world);
  EXPECT_EQ(list.context, &context);
  EXPECT_EQ(list.fixedBegin, 0u);
  EXPECT_EQ(list.fixedEnd, 0u);
  ASSERT_TRUE(list.AddSystem(std::make_unique<RecordingSystem>("Only", 0.0f, &unused, &log),
                             "Only"));
  list.Run(0);
  EXPECT_EQ(log, Strings{"Only"});
  EXPECT_GE(list.timings[0].time, 0.0f);
}

}  // namespace
