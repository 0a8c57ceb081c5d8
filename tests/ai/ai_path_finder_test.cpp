// The path finder: waypoint rebuilds (line of sight through the spatial tree, stored
// connections, bad connections, children without Transform), path-source resolution and its
// warnings, the agents' walk with Bullet (a destination written before play, the strict radius,
// a three-point path, arrival, pause, a trigger body), targets that move or go during play, and
// the three components' reflected forms.
#include "ai/nav/AIPathFinder.h"

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "core/JsonArchive.h"
#include "core/Reflection.h"
#include "resources/AssetObj.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "physics/Rigidbody.h"
#include "scene/Transform.h"
#include "support/NavScene.h"

namespace {

using NavTest::Vec3;
using Quor::AIAgent;
using Quor::AIGrid;
using Quor::AIWaypoints;

std::vector<std::vector<i32>> Edges(const AIWaypoints& w) {
  std::vector<std::vector<i32>> out;
  for (const auto& e : w.graph.edges) out.push_back({e.a, e.b});
  return out;
}

void ExpectNear(const Vec3& actual, const Vec3& expected, f32 tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class PathFinderTest : public NavTest::NavScene {};

// --- Waypoint rebuilds ---

TEST_F(PathFinderTest, LineOfSightLinksTheTriangleAroundItsObstacleAndTheRouteFollowsTheTree) {
  const u64 parent = Waypoints({{0, 0, 0}, {5, 0, 5}, {10, 0, 0}});
  Obstacle({5, 0, 0}, {1, 1, 1});  // across 0-2 only
  Steps(1);
  AIWaypoints* w = Get<AIWaypoints>(parent);
  EXPECT_EQ(w->graph.points, (std::vector<Vec3>{{0, 0, 0}, {5, 0, 5}, {10, 0, 0}}));
  EXPECT_EQ(Edges(*w), (std::vector<std::vector<i32>>{{0, 1}, {1, 2}}));
  EXPECT_EQ(w->Connections, (std::vector<i32>{0, 1, 1, 2}));
  EXPECT_FALSE(w->Generate);
  EXPECT_FALSE(w->manualConnections);

  const u64 agent = Agent({0.5f, 0, 0}, parent);
  Play();
  Get<AIAgent>(agent)->SetDestination({9.5f, 0, 0.5f});
  Steps(1);
  EXPECT_EQ(Get<AIAgent>(agent)->path, (std::vector<Vec3>{{0, 0, 0}, {5, 0, 5}, {10, 0, 0}, {9.5f, 0, 0.5f}}));
  // A destination nearest the agent's own waypoint: that waypoint, then the destination.
  Get<AIAgent>(agent)->SetDestination({1, 0, -1});
  Steps(1);
  EXPECT_EQ(Get<AIAgent>(agent)->path, (std::vector<Vec3>{{0, 0, 0}, {1, 0, -1}}));
}

TEST_F(PathFinderTest, StoredConnectionsRebuildOnceWithoutRaysAndBadOnesAreLeftOut) {
  const u64 parent = Waypoints({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
  Obstacle({2.5f, 0, 0}, {1, 1, 1});  // would block 0-1 by sight
  // As a scene file's reader does: the "Connections" setter.
  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromString(R"({"Active": false, "Connections": [0, 1, 1, 0, 1, 2]})"));
  AIWaypoints* w = Get<AIWaypoints>(parent);
  w->Generate = false;
  ASSERT_TRUE(Core::JsonArchive::ReadObject(reader.GetDocument(), *w));
  EXPECT_FALSE(w->Active);
  EXPECT_TRUE(w->Generate);
  EXPECT_TRUE(w->manualConnections);
  Steps(1);
  EXPECT_EQ(Edges(*w), (std::vector<std::vector<i32>>{{0, 1}, {1, 2}}));
  // Once: moving a child changes nothing until Generate is set again.
  Quor::Transform* first = nullptr;
  Quor::Hierarchy::ForEachChild(*world, parent, [&](u64 child) {
    if (first == nullptr) first = Get<Quor::Transform>(child);
  });
  ASSERT_NE(first, nullptr);
  first->SetPosition({0, 6, 0});
  Steps(2);
  EXPECT_EQ(w->graph.points[0], Vec3(0, 0, 0));
  w->Generate = true;  // by sight again: 0-1 now passes over the obstacle
  Steps(1);
  EXPECT_EQ(w->graph.points[0], Vec3(0, 6, 0));
  EXPECT_EQ(Edges(*w).size(), 3u);

  // Connections naming waypoints that are not there (children removed since the save) and a
  // trailing odd element: left out, one warning.
  Support::LogCapture log;
  w->SetConnections({0, 5, 2, 1, -1, 0, 7});
  Steps(1);
  EXPECT_EQ(Edges(*w), (std::vector<std::vector<i32>>{{2, 1}}));
  int warnings = 0;
  for (const std::string& line : log.Lines()) warnings += line.find("name waypoints it does not have") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(PathFinderTest, ARebuildSkipsChildrenWithoutTransformAndWaitsForChildren) {
  const u64 lonely = Entity({0, 0, 0});
  ASSERT_TRUE(Zolt::World::AddComponent<AIWaypoints>(world, lonely));
  Get<AIWaypoints>(lonely)->Generate = true;
  const u64 parent = Waypoints({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  // The second child loses its Transform; the third stands on the second's old place.
  std::vector<u64> children;
  Quor::Hierarchy::ForEachChild(*world, parent, [&](u64 child) { children.push_back(child); });
  ASSERT_EQ(children.size(), 4u);
  ASSERT_TRUE(Zolt::World::RemoveComponent<Quor::Transform>(world, children[1]));
  Get<Quor::Transform>(children[0])->SetPosition({1, 0, 0});  // on top of the third: linked without a ray
  Steps(1);
  EXPECT_TRUE(Get<AIWaypoints>(lonely)->Generate);  // no children yet: asked again next step
  AIWaypoints* w = Get<AIWaypoints>(parent);
  EXPECT_EQ(w->graph.points, (std::vector<Vec3>{{1, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(Edges(*w), (std::vector<std::vector<i32>>{{0, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(w->graph.edges[0].weight, 0);
}

// --- Resolution ---

TEST_F(PathFinderTest, PlayStartResolvesEachAgentsPathSourceByItsTarget) {
  const u64 grid = GridEntity();
  const u64 graph = Waypoints({{0, 0, 0}});
  const u64 both = GridEntity();
  ASSERT_TRUE(Zolt::World::AddComponent<AIWaypoints>(world, both));
  const u64 neither = Entity({0, 0, 0});
  struct Case {
    const char* name;
    u64 target;
    i32 kind;
    u64 guidAfter;
    const char* warning;  // a line that must be logged once, or null
  };
  const Case cases[] = {
      {"Grid", grid, Quor::kPathSourceGrid, grid, nullptr},
      {"Waypoints", graph, Quor::kPathSourceWaypoints, graph, nullptr},
      {"BothIsAGrid", both, Quor::kPathSourceGrid, both, nullptr},
      {"Unset", 0, Quor::kPathSourceNone, 0, nullptr},
      {"Missing", 424242, Quor::kPathSourceNone, 424242, "APP: .entity is missing. Please reassign!"},
      {"Neither", neither, Quor::kPathSourceNone, 0,
       "APP: AI Agents's \"PathFinding\" does not have Waypoint or Grid component"},
  };
  std::vector<u64> agents;
  for (const Case& c : cases) agents.push_back(Agent({0, 0, 0}, c.target));
  Support::LogCapture log;
  Play();
  for (std::size_t i = 0; i < agents.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const AIAgent* agent = Get<AIAgent>(agents[i]);
    EXPECT_EQ(agent->pathSourceKind, cases[i].kind);
    EXPECT_EQ(agent->PathFinding.guid, cases[i].guidAfter);
    EXPECT_TRUE(agent->arrived);
    if (cases[i].warning != nullptr) {
      EXPECT_EQ(log.Count(cases[i].warning), 1);
    }
  }
  const auto& source = std::get<Quor::AI::GridPathFinding>(Get<AIAgent>(agents[0])->pathSource);
  EXPECT_EQ(source.grid.get(), &Get<AIGrid>(grid)->grid);
  EXPECT_EQ(source.heuristic({0, 0}, {3, 1}), 34);  // octile: 2 straight + 1 diagonal
}

// --- The walk ---

TEST_F(PathFinderTest, ADestinationWrittenBeforePlayIsWalkedToFromTheFirstStep) {
  const u64 parent = Waypoints({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}});
  Steps(1);
  const u64 agent = Agent({-1, 0, 0}, parent);
  AIAgent* a = Get<AIAgent>(agent);
  a->Speed = 5.0f;
  a->Radius = 0.2f;
  a->SetDestination({5, 0, 4});
  EXPECT_TRUE(a->newDestination);
  Play();
  Steps(1);
  a = Get<AIAgent>(agent);
  EXPECT_FALSE(a->newDestination);
  EXPECT_FALSE(a->arrived);
  ExpectNear(VelocityOf(agent), {5, 0, 0});
  int steps = 1;
  while (!Get<AIAgent>(agent)->arrived && steps < 600) {
    Steps(1);
    ++steps;
  }
  EXPECT_LT(steps, 600);
  EXPECT_GT(steps, 100);  // about 11 units at 5 per second
  const Vec3 end = Get<Quor::Transform>(agent)->Position;
  EXPECT_LT(Core::Math::Length(end - Vec3(5, 0, 4)), 0.3f);
  ExpectNear(VelocityOf(agent), {0, 0, 0});
  // Idle: nothing is set until a new Destination.
  Get<Quor::Rigidbody>(agent)->SetVelocity({0, 0, 1});
  Steps(1);
  ExpectNear(VelocityOf(agent), {0, 0, 1});
}

// An agent resolved over a graph, its path set by hand, moved by MoveAgent alone (no body: its
// stored velocity shows the steering).
class MoveAgentTest : public PathFinderTest {
public:
  void SetUp() override {
    PathFinderTest::SetUp();
    target = Waypoints({{0, 0, 0}});
    agent = Agent({0, 0, 0}, target);
    scenes.playing = true;
    ASSERT_TRUE(pathFinder->ResolvePathSource(*Get<AIAgent>(agent)));
    a = Get<AIAgent>(agent);
    a->arrived = false;
  }
  void Move(const Vec3& position) {
    Get<Quor::Transform>(agent)->SetPosition(position);
    pathFinder->MoveAgent(*a, *Get<Quor::Transform>(agent), *Get<Quor::Rigidbody>(agent));
  }
  Vec3 Stored() { return Get<Quor::Rigidbody>(agent)->Velocity; }

  u64 target = 0;
  u64 agent = 0;
  AIAgent* a = nullptr;
};

TEST_F(MoveAgentTest, APointIsReachedStrictlyInsideRadiusAndTheIndexAdvancesWithoutANewVelocity) {
  a->path = {{1, 0, 0}, {1, 0, 2}, {3, 0, 2}};
  a->Radius = 1.0f;
  a->Speed = 2.0f;
  Move({0, 0, 0});  // exactly Radius away: not there
  EXPECT_EQ(a->pathIndex, 0u);
  ExpectNear(Stored(), {2, 0, 0});
  Get<Quor::Rigidbody>(agent)->Velocity = {7, 7, 7};
  Move({0.5f, 0, 0});  // inside: the index moves on, the velocity stays
  EXPECT_EQ(a->pathIndex, 1u);
  ExpectNear(Stored(), {7, 7, 7});
  Move({0.5f, 0, 0});
  const f32 length = std::sqrt(4.25f);  // from (0.5, 0, 0) to (1, 0, 2), at Speed 2
  ExpectNear(Stored(), {1.0f / length, 0, 4.0f / length});
  Move({1, 0, 1.5f});
  EXPECT_EQ(a->pathIndex, 2u);
  Move({2.5f, 0, 2});  // the last point: arrived, velocity 0 once
  EXPECT_TRUE(a->arrived);
  EXPECT_EQ(a->pathIndex, 0u);
  ExpectNear(Stored(), {0, 0, 0});
  Get<Quor::Rigidbody>(agent)->Velocity = {7, 7, 7};
  Move({0, 0, 0});
  ExpectNear(Stored(), {7, 7, 7});
}

TEST_F(MoveAgentTest, NoPathOrNoDirectionStopsTheAgentWithoutNaN) {
  a->path.clear();
  Get<Quor::Rigidbody>(agent)->Velocity = {7, 7, 7};
  Move({0, 0, 0});
  EXPECT_TRUE(a->arrived);
  ExpectNear(Stored(), {0, 0, 0});
  // Radius 0 and standing on the point: no direction, velocity 0.
  a->arrived = false;
  a->path = {{1, 1, 1}};
  a->Radius = 0.0f;
  Move({1, 1, 1});
  ExpectNear(Stored(), {0, 0, 0});
  EXPECT_FALSE(a->arrived);
  // A destination the graph cannot reach (no graph points): no path, stopped.
  Get<AIWaypoints>(target)->graph.points.clear();
  a->SetDestination({5, 0, 5});
  Move({0, 0, 0});
  EXPECT_TRUE(a->path.empty());
  EXPECT_TRUE(a->arrived);
}

TEST_F(PathFinderTest, PausedAgentsKeepSteeringWhileNothingMovesAndATriggerIsNeverSet) {
  const u64 parent = Waypoints({{0, 0, 0}, {8, 0, 0}});
  const u64 walker = Agent({0, 0, 0}, parent);
  const u64 ghost = Agent({0, 0, 3}, parent);
  Get<Quor::Rigidbody>(ghost)->IsTrigger = true;
  Steps(1);
  Play();
  scenes.paused = true;
  for (const u64 id : {walker, ghost}) Get<AIAgent>(id)->SetDestination({8, 0, 0});
  Steps(3);
  ExpectNear(VelocityOf(walker), {1, 0, 0});  // towards (8, 0, 0) at Speed 1
  ExpectNear(Get<Quor::Transform>(walker)->Position, {0, 0, 0});
  EXPECT_FALSE(Get<AIAgent>(ghost)->arrived);
  EXPECT_EQ(Get<Quor::Rigidbody>(ghost)->RigidBody(), nullptr);
  ExpectNear(Get<Quor::Rigidbody>(ghost)->Velocity, {0, 0, 0});
  scenes.paused = false;
  Steps(30);
  EXPECT_GT(Get<Quor::Transform>(walker)->Position.x, 0.4f);
}

TEST_F(PathFinderTest, AgentsFollowTheirTargetWhenItsStorageMovesAndStopWhenItGoes) {
  const u64 grid = GridEntity();
  const u64 parent = Waypoints({{0, 0, 0}, {9, 0, 0}});
  const u64 onGrid = Agent({0.5f, 0, 0.5f}, grid);
  const u64 onGraph = Agent({0, 0, 0.5f}, parent);
  Steps(1);
  Play();
  Get<AIAgent>(onGrid)->SetDestination({9.5f, 0, 9.5f});
  Get<AIAgent>(onGraph)->SetDestination({9, 0, 0});
  Steps(2);
  // Both targets move to other archetypes, and new entities fill their old rows' archetypes.
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Static>(world, grid));
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Static>(world, parent));
  GridEntity();
  Waypoints({{50, 0, 50}});
  Get<AIAgent>(onGrid)->SetDestination({4.5f, 0, 0.5f});
  Get<AIAgent>(onGraph)->SetDestination({9, 0, 0});
  Steps(1);
  EXPECT_EQ(Get<AIAgent>(onGrid)->path, (std::vector<Vec3>{{0, 0, 0}, {4, 0, 0}}));
  EXPECT_EQ(Get<AIAgent>(onGraph)->path.size(), 3u);
  EXPECT_EQ(std::get<Quor::AI::GridPathFinding>(Get<AIAgent>(onGrid)->pathSource).grid.get(),
            &Get<AIGrid>(grid)->grid);

  // The grid loses its component and the graph's entity is destroyed: both agents stop.
  Support::LogCapture log;
  ASSERT_TRUE(Zolt::World::RemoveComponent<AIGrid>(world, grid));
  world->entityManager.DestroyEntityNow(parent);
  Steps(3);
  for (const u64 id : {onGrid, onGraph}) {
    EXPECT_EQ(Get<AIAgent>(id)->pathSourceKind, Quor::kPathSourceNone);
    ExpectNear(VelocityOf(id), {0, 0, 0});
  }
  int warnings = 0;
  for (const std::string& line : log.Lines()) warnings += line.find("the agent stops") != std::string::npos;
  EXPECT_EQ(warnings, 2);
}

TEST_F(PathFinderTest, AnAgentOnAGridWalksItsCellCornersAtItsOwnHeight) {
  const u64 grid = GridEntity();
  Get<AIGrid>(grid)->grid.blocked = {{1, 0}, {1, 1}};
  const u64 agent = Agent({0.5f, 2, 0.5f}, grid);
  Play();
  Get<AIAgent>(agent)->SetDestination({3.5f, 0, 0.5f});
  Steps(1);
  const std::vector<Vec3>& path = Get<AIAgent>(agent)->path;
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.front(), Vec3(0, 2, 0));
  EXPECT_EQ(path.back(), Vec3(3, 2, 0));
  // Writing Destination twice before a step computes one path, to the second.
  Get<AIAgent>(agent)->SetDestination({9.5f, 0, 9.5f});
  Get<AIAgent>(agent)->SetDestination({0.5f, 0, 5.5f});
  Steps(1);
  EXPECT_EQ(Get<AIAgent>(agent)->path.back(), Vec3(0, 2, 5));
}

// --- Reflected forms ---

TEST_F(PathFinderTest, TheComponentsWriteTheirStoredPropertiesOnly) {
  struct Form {
    rttr::instance object;
    std::vector<std::string> properties;
    std::vector<std::string> keys;
  };
  AIWaypoints waypoints;
  waypoints.Connections = {0, 1};
  waypoints.Generate = true;
  AIGrid grid;
  grid.grid.width = 3;
  AIAgent agent;
  agent.SetDestination({1, 2, 3});
  agent.Speed = 2.5f;
  agent.PathFinding.guid = 77;
  const Form forms[] = {
      {waypoints, {"Active", "Generate", "Connections"}, {"Active", "Connections"}},
      {grid, {"Active"}, {"Active"}},
      {agent, {"Active", "Destination", "Speed", "Radius", "PathFinding"}, {"Active", "Speed", "Radius", "PathFinding"}},
  };
  for (const Form& f : forms) {
    const rttr::type type = f.object.get_derived_type();
    SCOPED_TRACE(type.get_name().to_string());
    std::vector<std::string> names;
    for (const rttr::property& p : type.get_properties()) names.push_back(p.get_name().to_string());
    EXPECT_EQ(names, f.properties);
    Core::JsonArchive writer;
    writer.WriteObject(f.object);
    Core::JsonArchive reader;
    ASSERT_TRUE(reader.LoadFromString(writer.GetString()));
    std::vector<std::string> keys;
    for (const auto& m : reader.GetDocument().GetObject()) keys.emplace_back(m.name.GetString());
    EXPECT_EQ(keys, f.keys);
  }
  EXPECT_EQ(rttr::type::get<AIWaypoints>().get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(),
            "\xEF\x85\x8E AIWaypoints");
  EXPECT_TRUE(rttr::type::get<AIAgent>().get_property("Destination").get_metadata(Core::METADATA_TYPE::READ_ONLY).to_bool());
  // A new agent is arrived and still; Destination asks for a path from its first point.
  AIAgent fresh;
  EXPECT_TRUE(fresh.arrived);
  EXPECT_EQ(fresh.pathSourceKind, Quor::kPathSourceNone);
  EXPECT_EQ(fresh.PathFinding.type, ".entity");
  EXPECT_TRUE(agent.newDestination);
  AssetObj reference(".prefab");
  reference.guid = 5;
  fresh.SetPathFinding(reference);
  EXPECT_EQ(fresh.PathFinding.type, ".prefab");
  EXPECT_EQ(fresh.PathFinding.guid, 5u);
}

}  // namespace
