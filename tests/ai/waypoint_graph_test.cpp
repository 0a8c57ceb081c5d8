// Waypoint graphs on their own: edge weights and their stable order, the spanning tree's choice
// among equal weights, the nearest waypoint, and the tree path with its safe ends (a target off
// the tree, indices that name no point, an empty graph).
#include "ai/nav/WaypointGraph.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using Core::Math::Vec3;
using Quor::WaypointPathSource;
using Quor::AI::WaypointEdge;
using Quor::AI::WaypointGraph3;

std::vector<std::vector<i32>> Edges(const WaypointGraph3& graph) {
  std::vector<std::vector<i32>> out;
  for (const WaypointEdge& e : graph.edges) out.push_back({e.a, e.b, e.weight});
  return out;
}

WaypointPathSource Over(WaypointGraph3& graph) {
  WaypointPathSource source;
  source.graph = std::shared_ptr<WaypointGraph3>(&graph, Quor::deleter<WaypointGraph3>{});
  return source;
}

TEST(WaypointGraphTest, EdgesAreWeighedSortedStablyAndSetOnce) {
  WaypointGraph3 graph;
  graph.points = {{0, 0, 0}, {1.25f, 0, 0}, {0, 1.25f, 0}, {0, 0, 0.5f}};
  EXPECT_TRUE(graph.AddEdge(0, 1));  // 12
  EXPECT_TRUE(graph.AddEdge(0, 2));  // 12, added second: stays second
  EXPECT_TRUE(graph.AddEdge(3, 0));  // 5
  EXPECT_EQ(Edges(graph), (std::vector<std::vector<i32>>{{3, 0, 5}, {0, 1, 12}, {0, 2, 12}}));
  // {1, 0} is the edge {0, 1}: its weight is set again, no second edge.
  graph.points[1] = {3.0f, 0, 0};
  EXPECT_TRUE(graph.AddEdge(1, 0));
  EXPECT_EQ(Edges(graph), (std::vector<std::vector<i32>>{{3, 0, 5}, {0, 2, 12}, {0, 1, 30}}));
  EXPECT_FALSE(graph.AddEdge(0, 4));
  EXPECT_FALSE(graph.AddEdge(-1, 0));
  EXPECT_EQ(graph.edges.size(), 3u);
}

TEST(WaypointGraphTest, TheTreeTakesTheFirstOfEqualWeightsAndTheTreePathRunsFromStartToTarget) {
  // A square: 0 (0,0) 1 (1,0) 2 (1,1) 3 (0,1), all sides 10; the tree from 0 must take 0-1
  // (added first) before 0-3, then 1-2, and 3 hangs under 0.
  WaypointGraph3 graph;
  graph.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  graph.AddEdge(0, 1);
  graph.AddEdge(0, 3);
  graph.AddEdge(1, 2);
  graph.AddEdge(2, 3);
  WaypointPathSource source = Over(graph);
  Quor::AI::GrowSpanningTree(source, 0);
  EXPECT_EQ(source.predecessors, (std::unordered_map<i32, i32>{{0, -1}, {1, 0}, {3, 0}, {2, 1}}));
  EXPECT_EQ(Quor::AI::WaypointPath(source, 0, 2), (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  EXPECT_EQ(source.startNode, 0);
  // From 3 the tree is grown anew: 3-0 and 3-2 are its first candidates, 3-0 (added first) is
  // taken, then 3-2 comes before 0-1 in the candidate list.
  EXPECT_EQ(Quor::AI::WaypointPath(source, 3, 2), (std::vector<Vec3>{{0, 1, 0}, {1, 1, 0}}));
  EXPECT_EQ(source.predecessors, (std::unordered_map<i32, i32>{{3, -1}, {0, 3}, {2, 3}, {1, 0}}));
  EXPECT_EQ(Quor::AI::WaypointPath(source, 2, 2), (std::vector<Vec3>{{1, 1, 0}}));
}

TEST(WaypointGraphTest, NoWayGivesAnEmptyPath) {
  WaypointGraph3 graph;
  graph.points = {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}};
  graph.AddEdge(0, 1);
  WaypointPathSource source = Over(graph);
  EXPECT_TRUE(Quor::AI::WaypointPath(source, 0, 2).empty());  // 2 is off the tree
  EXPECT_EQ(source.predecessors.count(2), 0u);
  EXPECT_TRUE(Quor::AI::WaypointPath(source, 0, 7).empty());
  EXPECT_TRUE(Quor::AI::WaypointPath(source, -1, 0).empty());
  WaypointPathSource none;
  EXPECT_TRUE(Quor::AI::WaypointPath(none, 0, 0).empty());
}

TEST(WaypointGraphTest, TheNearestWaypointIsByFullDistanceWithTheLowestIndexOnTies) {
  WaypointGraph3 graph;
  EXPECT_EQ(Quor::AI::NearestWaypoint(graph, {1, 2, 3}), 0);  // empty
  graph.points = {{0, 10, 0}, {3, 0, 0}, {-3, 0, 0}, {1, 0, 0}};
  // (0, 0, 0): 1 and 2 tie at 3 behind 3 at 1; 0 is nearest in x-z only, not in 3-D.
  EXPECT_EQ(Quor::AI::NearestWaypoint(graph, {0, 0, 0}), 3);
  graph.points[3] = {0, 0, 9};
  EXPECT_EQ(Quor::AI::NearestWaypoint(graph, {0, 0, 0}), 1);
}

}  // namespace
