// Waypoint graphs and the paths over them. A graph holds the positions of the waypoints (the
// direct children of an AIWaypoints entity) and weighted undirected edges between them, kept
// sorted by weight. An agent is routed from the waypoint nearest to it, along the graph's
// minimum spanning tree grown from there, to the waypoint nearest to its destination: between
// two waypoints it takes the unique tree path, not a shortest path.
//
// Edge weights are the 3-D distance x 10, truncated toward zero. Equal weights keep the order in
// which the edges were added, both in the sorted edges and when the tree picks among them.
//
// The nearest waypoint is found by full 3-D distance, the measure the weights, the line-of-sight
// rays and the agents' arrival test use.
//
// A graph is read by several agents' path queries at once; each query writes only its own
// source's predecessor map.
#pragma once
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"

namespace Quor {

// A shared-pointer deleter that deletes nothing: a path source points into component storage
// without owning it.
template <typename T>
struct deleter {
  void operator()(T*) const {}
};

namespace AI {

// One undirected edge: {a, b} and {b, a} are the same.
struct WaypointEdge {
  i32 a = 0;       // one waypoint
  i32 b = 0;       // the other
  i32 weight = 0;  // 3-D distance x 10, truncated
};

template <typename V>
class WaypointGraph {
public:
  // The weight of the edge between points a and b (both valid).
  i32 Weight(i32 a, i32 b) const {
    const V d = points[static_cast<std::size_t>(a)] - points[static_cast<std::size_t>(b)];
    return static_cast<i32>(Core::Math::Length(d) * 10.0f);
  }

  // Sets the weight of the edge {a, b} or adds it, then sorts the edges by weight keeping equal
  // weights in order. False (nothing changed) when a or b names no point.
  bool AddEdge(i32 a, i32 b) {
    if (!Valid(a) || !Valid(b)) return false;
    const i32 weight = Weight(a, b);
    bool found = false;
    for (WaypointEdge& e : edges) {
      if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) {
        e.weight = weight;
        found = true;
        break;
      }
    }
    if (!found) edges.push_back({a, b, weight});
    // Stable: neighbours swap only when the left one is strictly heavier.
    for (std::size_t pass = 0; pass + 1 < edges.size(); ++pass) {
      bool swapped = false;
      for (std::size_t i = 0; i + 1 < edges.size() - pass; ++i) {
        if (edges[i].weight > edges[i + 1].weight) {
          std::swap(edges[i], edges[i + 1]);
          swapped = true;
        }
      }
      if (!swapped) break;
    }
    return true;
  }

  // True when `i` names a point.
  bool Valid(i32 i) const { return i >= 0 && static_cast<std::size_t>(i) < points.size(); }

  std::vector<V> points;             // one position per waypoint, indexed from 0
  std::vector<WaypointEdge> edges;   // sorted by weight, ascending; equal weights in added order
};

using WaypointGraph3 = WaypointGraph<Core::Math::Vec3>;

}  // namespace AI

// An agent's waypoint path source: the graph of the target's AIWaypoints (not owned) and the
// spanning tree of the latest path query.
struct WaypointPathSource {
  std::shared_ptr<AI::WaypointGraph3> graph;  // the target's graph, with a deleter that does nothing
  i32 startNode = -1;                         // the root of the latest tree; -1 before the first query
  std::unordered_map<i32, i32> predecessors;  // waypoint -> its parent in the tree; the root -> -1
};

namespace AI {

// Refills the source's predecessor map with a minimum spanning tree of its graph grown from
// `start` (Prim's algorithm over the sorted edges, the first of equal weights taken first).
// Waypoints not connected to `start` get no entry; a `start` that names no point leaves the map
// empty.
void GrowSpanningTree(WaypointPathSource& source, i32 start);

// The index of the waypoint nearest to `position` by 3-D distance (the lowest index on equal
// distances); 0 for an empty graph.
i32 NearestWaypoint(const WaypointGraph3& graph, const Core::Math::Vec3& position);

// Records `start` as the source's start node, grows the tree from it and returns the positions
// along the tree path from `start` to `target`, both included (one position when they are the
// same). Empty when there is no graph, either index names no point, or `target` is not on the
// tree.
std::vector<Core::Math::Vec3> WaypointPath(WaypointPathSource& source, i32 start, i32 target);

}  // namespace AI
}  // namespace Quor
