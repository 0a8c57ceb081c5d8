// Quor::AIWaypoints: the component (type id 10, serialized and reflected "AIWaypoints") of an
// entity whose direct children mark the waypoints of a graph (ai/nav/WaypointGraph.h). The path
// finder rebuilds the graph from the children's world positions while Generate is set: by line
// of sight through the spatial tree, or, when the connections came from a file or a caller
// ("manual connections"), from Connections as they are. Moving the children afterwards changes
// nothing until the next rebuild.
//
// Reflected: "Active" (stored, not consulted by the path finder), "Generate" (never stored),
// "Connections" (read-only in the inspector; setting it asks for a rebuild from it). JSON:
// {"Active", "Connections"}, so a loaded component rebuilds its graph once from its stored
// connections, without testing line of sight.
#pragma once
#include <vector>

#include <rttr/rttr_enable.h>

#include "ai/nav/WaypointGraph.h"
#include "core/Types.h"
#include "ecs/Entity.h"

namespace Quor {

struct AIWaypoints : Zolt::Component {
  AI::WaypointGraph3 graph;           // the waypoints and their edges
  std::vector<i32> Connections;       // waypoint index pairs, flattened: 2k and 2k+1 are one
  bool Active = true;                 // stored; not consulted by the path finder
  bool Generate = false;              // rebuild the graph at the next path-finder update
  bool manualConnections = false;     // the rebuild keeps Connections instead of testing sight

  bool GetActive() const { return Active; }
  void SetActive(bool value) { Active = value; }
  const std::vector<i32>& GetConnections() const { return Connections; }
  // Stores the pairs and asks for a rebuild from them.
  void SetConnections(const std::vector<i32>& value) {
    Connections = value;
    Generate = true;
    manualConnections = true;
  }

  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
