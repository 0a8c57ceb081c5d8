// Quor::AIAgent: the component (type id 12, serialized and reflected "AIAgent") of an entity
// that walks. "PathFinding" names the entity whose AIWaypoints or AIGrid it plans over; play
// start resolves it into the agent's path source (ai/nav/AIPathFinder.h). Writing "Destination"
// asks for a new path; the path finder then steers the entity's Rigidbody along it, one velocity
// per fixed step, until the last point is within Radius.
//
// The path source names its target's graph or grid without owning it; the target's id is kept
// too, and the pointer is fetched again from the entity before every step, so storage that moved
// is never read. Path source, path and walk flags are play-time state: not reflected, not stored.
// A copy keeps its source's path source, path and flags.
//
// Reflected: "Active" (stored, not consulted), "Destination" (read-only in the inspector, never
// stored), "Speed", "Radius", "PathFinding" (an AssetObj). JSON: {"Active", "Speed", "Radius",
// "PathFinding"}.
#pragma once
#include <variant>
#include <vector>

#include <rttr/rttr_enable.h>

#include "ai/nav/GridPathFinding.h"
#include "ai/nav/WaypointGraph.h"
#include "core/Math.h"
#include "core/Types.h"
#include "ecs/Entity.h"
#include "resources/AssetObj.h"

namespace Quor {

// Where an agent's paths come from: alternative 0 a waypoint graph, 1 a grid.
using AgentPathSource = std::variant<WaypointPathSource, AI::GridPathFinding>;

// The path source kinds.
enum : i32 { kPathSourceGrid = 0, kPathSourceWaypoints = 1, kPathSourceNone = 2 };

struct AIAgent : Zolt::Component {
  using Vec3 = Core::Math::Vec3;

  bool Active = true;                          // stored; not consulted by the path finder
  i32 pathSourceKind = kPathSourceNone;        // 0 grid, 1 waypoint graph, 2 none
  AgentPathSource pathSource;                  // the waypoint alternative without a graph at first
  std::vector<Vec3> path;                      // the points to visit, in order
  u64 pathIndex = 0;                           // the point being approached
  bool newDestination = false;                 // a path must be computed before the next move
  bool arrived = true;                         // the last point was reached: stay still
  f32 Speed = 1.0f;                            // world units per second
  f32 Radius = 0.1f;                           // a point is reached closer than this (3-D)
  Vec3 Destination{0.0f, 0.0f, 0.0f};          // where to go
  AssetObj PathFinding{".entity"};             // the entity with the AIWaypoints or AIGrid
  u64 pathTarget = 0;                          // the entity the path source was resolved from

  bool GetActive() const { return Active; }
  void SetActive(bool value) { Active = value; }
  Vec3 GetDestination() const { return Destination; }
  // Stores the destination, asks for a new path and starts it from its first point.
  void SetDestination(Vec3 value) {
    Destination = value;
    newDestination = true;
    pathIndex = 0;
  }
  f32 GetSpeed() const { return Speed; }
  void SetSpeed(f32 value) { Speed = value; }
  f32 GetRadius() const { return Radius; }
  void SetRadius(f32 value) { Radius = value; }
  AssetObj GetPathFinding() const { return PathFinding; }
  // Copies the reference's type and GUID.
  void SetPathFinding(AssetObj value) {
    PathFinding.type = value.type;
    PathFinding.guid = value.guid;
  }

  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
