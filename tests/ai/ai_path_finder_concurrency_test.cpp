// The path finder's passes on the workers and this thread at once: many agents in four
// archetypes plan over one waypoint graph and one grid at the same time (each writes only its own
// agent, path and body) while their bodies are stepped between passes; the graphs are rebuilt by
// line of sight in the same kind of pass. ThreadSanitizer watches the rest.
#include <cmath>
#include <cmath>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "core/Scheduler.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "physics/Rigidbody.h"
#include "scene/Transform.h"
#include "support/NavScene.h"

namespace {

using NavTest::Vec3;

void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

class ParallelPathFinderTest : public NavTest::NavScene {
protected:
  void SetUp() override {
    StartWorkersOnce();
    NavScene::SetUp();
  }
};

TEST_F(ParallelPathFinderTest, ManyAgentsPlanOverOneGraphAndOneGridAtOnce) {
  std::vector<u64> graphs;
  for (int g = 0; g < 4; ++g) {
    graphs.push_back(Waypoints({{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {0, 0, 6}, {3, 0, 3}}));
    if (g % 2 == 1) Zolt::World::AddComponent<Tag_Selected>(world, graphs.back());
  }
  Obstacle({3, 0, 0}, {0.5f, 0.5f, 0.5f});
  const u64 grid = GridEntity();
  Get<Quor::AIGrid>(grid)->grid.blocked = {{4, 4}, {4, 5}, {5, 4}, {2, 7}, {7, 2}};
  std::vector<u64> agents;
  for (int i = 0; i < 160; ++i) {
    const Vec3 start{static_cast<f32>(i % 10) * 0.9f + 0.3f, 0.0f, static_cast<f32>(i / 16) * 0.9f + 0.3f};
    const u64 agent = Agent(start, i % 2 == 0 ? grid : graphs[static_cast<std::size_t>(i) % graphs.size()]);
    if (i % 4 >= 2) Zolt::World::AddComponent<Zolt::Static>(world, agent);
    if (i % 3 == 0) Zolt::World::AddComponent<Tag_Selected>(world, agent);
    Get<Quor::AIAgent>(agent)->Speed = 3.0f;
    Get<Quor::AIAgent>(agent)->SetDestination({9.2f - start.x, 0.0f, 9.2f - start.z});
    agents.push_back(agent);
  }
  Steps(1);  // the graphs are rebuilt in parallel
  for (const u64 g : graphs) EXPECT_FALSE(Get<Quor::AIWaypoints>(g)->graph.edges.empty());
  Play();
  Steps(20);
  for (const u64 id : agents) {
    const Quor::AIAgent* agent = Get<Quor::AIAgent>(id);
    ASSERT_NE(agent->pathSourceKind, Quor::kPathSourceNone);
    ASSERT_FALSE(agent->newDestination);
    const Vec3 v = Get<Quor::Rigidbody>(id)->GetVelocity();
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    ASSERT_LE(Core::Math::Length(v), 3.0f + 1e-3f);
  }
}

}  // namespace
