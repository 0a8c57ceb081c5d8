// The spanning tree, the nearest waypoint and the tree path of a waypoint graph.
#include "ai/nav/WaypointGraph.h"

#include <algorithm>

namespace Quor::AI {

using Core::Math::Vec3;

void GrowSpanningTree(WaypointPathSource& source, i32 start) {
  std::unordered_map<i32, i32>& tree = source.predecessors;
  tree.clear();
  const WaypointGraph3* graph = source.graph.get();
  if (graph == nullptr || !graph->Valid(start)) return;
  const std::vector<WaypointEdge>& edges = graph->edges;
  const auto reached = [&tree](i32 w) { return tree.find(w) != tree.end(); };
  tree[start] = -1;
  // The candidates: edges that leave the tree, in the order they were found.
  std::vector<WaypointEdge> candidates;
  for (const WaypointEdge& e : edges) {
    if ((e.a == start && !reached(e.b)) || (e.b == start && !reached(e.a))) candidates.push_back(e);
  }
  while (tree.size() < graph->points.size() && !candidates.empty()) {
    // The lightest candidate; the first of equal weights wins.
    std::size_t pick = 0;
    i32 lightest = 0x7fffffff;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i].weight < lightest) {
        lightest = candidates[i].weight;
        pick = i;
      }
    }
    const WaypointEdge chosen = candidates[pick];
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
    i32 added = chosen.b;
    i32 parent = chosen.a;
    if (reached(added)) std::swap(added, parent);
    if (!reached(added)) tree[added] = parent;
    for (const WaypointEdge& e : edges) {
      if ((e.a == added && !reached(e.b)) || (e.b == added && !reached(e.a))) candidates.push_back(e);
    }
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&reached](const WaypointEdge& e) { return reached(e.a) && reached(e.b); }),
                     candidates.end());
  }
}

i32 NearestWaypoint(const WaypointGraph3& graph, const Vec3& position) {
  f64 best = 4294967296.0;
  i32 result = 0;
  for (std::size_t i = 0; i < graph.points.size(); ++i) {
    const f64 distance = static_cast<f64>(Core::Math::Length(graph.points[i] - position));
    if (distance < best) {
      best = distance;
      result = static_cast<i32>(i);
    }
  }
  return result;
}

std::vector<Vec3> WaypointPath(WaypointPathSource& source, i32 start, i32 target) {
  source.startNode = start;
  GrowSpanningTree(source, start);
  std::vector<Vec3> path;
  const WaypointGraph3* graph = source.graph.get();
  if (graph == nullptr || !graph->Valid(start) || !graph->Valid(target)) return path;
  const auto& tree = source.predecessors;
  auto link = tree.find(target);
  if (link == tree.end()) return path;  // off the tree: no way there
  path.push_back(graph->points[static_cast<std::size_t>(target)]);
  // A tree has no cycle, so the walk ends within the number of points.
  for (std::size_t guard = 0; link->second != -1 && guard < graph->points.size(); ++guard) {
    const i32 current = link->second;
    link = tree.find(current);
    if (link == tree.end() || !graph->Valid(current)) {
      path.clear();
      return path;
    }
    path.push_back(graph->points[static_cast<std::size_t>(current)]);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace Quor::AI
