// The path finder: waypoint rebuilds, path-source resolution, paths and the agents' steering.
#include "ai/nav/AIPathFinder.h"

#include <cmath>
#include <limits>

#include "core/Log.h"
#include "ecs/World.h"
#include "scene/DATManager.h"
#include "scene/Hierarchy.h"
#include "scene/Parent.h"
#include "scene/SceneManager.h"

namespace Quor {

using Core::Math::Vec3;

// Without a scene manager the game counts as not playing, so Update leaves the agents alone.
bool PathFinderLink::Playing() const { return sceneManager != nullptr && sceneManager->playing; }

AIPathFinder::AIPathFinder(PathFinderLink link) : m_Link(link) {}

void AIPathFinder::Init() {
  // Handlers already present mean Init has run; returning here keeps a second call from resolving
  // the agents twice at play start.
  if (!m_Handlers.Empty()) return;
  // The handlers keep `this` as a plain pointer, so the path finder must stay at its address until
  // Shutdown clears them.
  m_Handlers.Add<PlayInit>(&OnPlayInit, this);
  m_Handlers.Add<StopInit>(&IgnoreEvent, this);
}

void AIPathFinder::Shutdown() { m_Handlers.Clear(); }

// Waypoint rebuilds are started before the play check, so a graph can be generated while the scene
// is only being edited; agents move during play alone.
void AIPathFinder::Update() {
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  if (WaypointQuery* waypoints = world->entityManager.GetQuery<WaypointQuery>()) {
    waypoints->ParallelForEach(
        [this](const Zolt::Entity& entity, AIWaypoints& component) { RebuildWaypoints(entity.id, component); },
        kPassOptions);
  }
  if (!m_Link.Playing()) return;
  if (AgentQuery* agents = world->entityManager.GetQuery<AgentQuery>()) {
    agents->ParallelForEach(
        [this](const Zolt::Entity&, AIAgent& agent, Transform& transform, Rigidbody& rigidbody) {
          MoveAgent(agent, transform, rigidbody);
        },
        kPassOptions);
  }
}

// Agents start with kind none, which MoveAgent skips, so this pass is what sets them going.
// Assigning PathFinding later does not change the source an agent already uses.
bool AIPathFinder::OnPlayInit(void* self, PlayInit) {
  auto* system = static_cast<AIPathFinder*>(self);
  Zolt::World* world = system->m_Link.world;
  if (world == nullptr) return false;
  if (PlayStartQuery* agents = world->entityManager.GetQuery<PlayStartQuery>()) {
    agents->ParallelForEach([system](const Zolt::Entity&, AIAgent& agent) { system->ResolvePathSource(agent); },
                            kPassOptions);
  }
  return false;
}

bool AIPathFinder::IgnoreEvent(void*, StopInit) { return false; }

// Turns the child entities into graph points, finds or keeps the connections, and adds them as
// edges. `Generate` is the request: it is cleared only at the end, so an early return leaves it
// standing.
void AIPathFinder::RebuildWaypoints(u64 id, AIWaypoints& waypoints) const {
  if (!waypoints.Generate) return;
  Zolt::World* world = m_Link.world;
  // No children yet: the request stays until there are some.
  if (world == nullptr || !Zolt::World::HasComponent<Parent>(world, id)) return;
  AI::WaypointGraph3& graph = waypoints.graph;
  graph.points.clear();
  graph.edges.clear();
  Hierarchy::ForEachChild(*world, id, [world, &graph](u64 child) {
    // A child without a Transform takes no index, so the numbers in Connections count only the
    // children that have one.
    if (!Zolt::World::HasComponent<Transform>(world, child)) return;
    if (const Transform* t = Zolt::World::GetComponent<Transform>(world, child)) graph.points.push_back(t->Position);
  });
  const std::size_t n = graph.points.size();
  if (!waypoints.manualConnections) {
    waypoints.Connections.clear();
    for (std::size_t i = 0; i < n; ++i) {
      // Starting j at i + 1 visits a pair once and never joins a point to itself: 4 points give 6
      // pairs. The number of rays therefore grows with the square of the points.
      for (std::size_t j = i + 1; j < n; ++j) {
        const Vec3 between = graph.points[j] - graph.points[i];
        const f32 distance = Core::Math::Length(between);
        // Waypoints on each other see each other: no ray of zero length is cast.
        const bool clear = !(distance > 0.0f) || m_Link.spatialTree == nullptr ||
                           m_Link.spatialTree->RayCastWithin(graph.points[i], between / distance, distance) == 0;
        if (!clear) continue;
        // Connections is a flat list of index pairs: a link between points 0 and 2 is stored as 0,
        // 2.
        waypoints.Connections.push_back(static_cast<i32>(i));
        waypoints.Connections.push_back(static_cast<i32>(j));
      }
    }
  }
  std::size_t dropped = 0;
  const std::vector<i32>& pairs = waypoints.Connections;
  // Testing k + 1 keeps the read of the second index in bounds; with 5 entries the last one has no
  // partner and is ignored.
  for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
    if (!graph.AddEdge(pairs[k], pairs[k + 1])) ++dropped;
  }
  if (dropped != 0) {
    Core::Log::App()->warn("AIWaypoints of entity {0}: {1} connection(s) name waypoints it does not have ({2}); "
                           "they are left out",
                           id, dropped, n);
  }
  waypoints.Generate = false;
  // Manual connections hold for one rebuild: unless the flag is set again, the next request
  // replaces them with ray-tested ones.
  waypoints.manualConnections = false;
}

bool AIPathFinder::ResolvePathSource(AIAgent& agent) const {
  Zolt::World* world = m_Link.world;
  // Cleared first, so that a failed resolution leaves no earlier target behind.
  agent.pathTarget = 0;
  if (world == nullptr || !agent.PathFinding.Validate()) {
    agent.pathSourceKind = kPathSourceNone;
    return false;
  }
  const u64 target = agent.PathFinding.guid;
  // The grid is tested first, so an entity with both components is used as a grid.
  if (Zolt::World::HasComponent<AIGrid>(world, target)) {
    AIGrid* grid = Zolt::World::GetComponent<AIGrid>(world, target);
    // The grid lives inside the component, so the pointer gets its own deleter to name it without
    // owning it; an ordinary one would free component storage.
    agent.pathSource = AI::GridPathFinding(std::shared_ptr<AI::Grid>(&grid->grid, deleter<AI::Grid>{}));
    agent.pathSourceKind = kPathSourceGrid;
    agent.pathTarget = target;
    return true;
  }
  if (Zolt::World::HasComponent<AIWaypoints>(world, target)) {
    AIWaypoints* waypoints = Zolt::World::GetComponent<AIWaypoints>(world, target);
    WaypointPathSource source;
    source.graph = std::shared_ptr<AI::WaypointGraph3>(&waypoints->graph, deleter<AI::WaypointGraph3>{});
    agent.pathSource = std::move(source);
    // The kind is not the variant's index: a grid is kind 0 but alternative 1. Code therefore
    // picks the alternative by type, with get_if.
    agent.pathSourceKind = kPathSourceWaypoints;
    agent.pathTarget = target;
    return true;
  }
  Core::Log::App()->warn("AI Agents's \"PathFinding\" does not have Waypoint or Grid component");
  agent.PathFinding.guid = 0;
  agent.pathSourceKind = kPathSourceNone;
  return false;
}

// Called before each move because component storage may have moved since the last step. False
// means the target, its component or the matching alternative is missing, and the caller must then
// not touch the source.
bool AIPathFinder::RefreshPathSource(AIAgent& agent) const {
  Zolt::World* world = m_Link.world;
  const u64 target = agent.pathTarget;
  if (world == nullptr || target == 0) return false;
  if (agent.pathSourceKind == kPathSourceGrid) {
    if (!Zolt::World::HasComponent<AIGrid>(world, target)) return false;
    AIGrid* component = Zolt::World::GetComponent<AIGrid>(world, target);
    auto* source = std::get_if<AI::GridPathFinding>(&agent.pathSource);
    if (component == nullptr || source == nullptr) return false;
    // Only the address is compared; the source is rebuilt just when the component has moved.
    if (source->grid.get() != &component->grid) {
      *source = AI::GridPathFinding(std::shared_ptr<AI::Grid>(&component->grid, deleter<AI::Grid>{}));
    }
    return true;
  }
  if (agent.pathSourceKind == kPathSourceWaypoints) {
    if (!Zolt::World::HasComponent<AIWaypoints>(world, target)) return false;
    AIWaypoints* component = Zolt::World::GetComponent<AIWaypoints>(world, target);
    auto* source = std::get_if<WaypointPathSource>(&agent.pathSource);
    if (component == nullptr || source == nullptr) return false;
    if (source->graph.get() != &component->graph) {
      source->graph = std::shared_ptr<AI::WaypointGraph3>(&component->graph, deleter<AI::WaypointGraph3>{});
    }
    return true;
  }
  return false;
}

void AIPathFinder::MoveAgent(AIAgent& agent, Transform& transform, Rigidbody& rigidbody) const {
  if (agent.pathSourceKind == kPathSourceNone) return;
  if (!RefreshPathSource(agent)) {
    Core::Log::App()->warn("AIAgent: its \"PathFinding\" entity {0} is gone or no longer has its Waypoint or Grid "
                           "component; the agent stops",
                           agent.pathTarget);
    // With kind none the next step returns at the top, so the warning appears once and not at
    // every step.
    agent.pathSourceKind = kPathSourceNone;
    agent.pathTarget = 0;
    agent.path.clear();
    agent.pathIndex = 0;
    agent.arrived = true;
    rigidbody.SetVelocity({0.0f, 0.0f, 0.0f});
    return;
  }
  const Vec3 position = transform.Position;
  // Planned here and not in SetDestination, because the path starts from the position at this
  // step. It comes before the arrival test, so a resting agent sets off again.
  if (agent.newDestination) {
    AI::ComputePath(agent, position, agent.Destination);
    agent.newDestination = false;
    agent.arrived = false;
  } else if (agent.arrived) {
    return;
  }
  // Also catches the empty path ComputePath leaves when it finds no route, since index 0 is not
  // below size 0.
  if (agent.pathIndex >= agent.path.size()) {
    // No way there (or nothing left): stop as if arrived.
    agent.pathIndex = 0;
    agent.arrived = true;
    rigidbody.SetVelocity({0.0f, 0.0f, 0.0f});
    return;
  }
  const Vec3 toTarget = agent.path[static_cast<std::size_t>(agent.pathIndex)] - position;
  // Comparing squares saves a root: Radius 0.1 reaches a point when the squared distance is under
  // 0.01. The test is strict, so Radius 0 reaches nothing.
  if (agent.Radius * agent.Radius > Core::Math::Dot(toTarget, toTarget)) {
    ++agent.pathIndex;
    if (agent.pathIndex < agent.path.size()) return;  // the velocity of the last step holds
    agent.pathIndex = 0;
    agent.arrived = true;
    rigidbody.SetVelocity({0.0f, 0.0f, 0.0f});
    return;
  }
  const f32 length = Core::Math::Length(toTarget);
  // Guards the division below: the negated test catches zero and NaN, the second infinity. The
  // agent has not arrived and tries again next step.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    rigidbody.SetVelocity({0.0f, 0.0f, 0.0f});
    return;
  }
  // Scales the offset to length Speed: offset (3, 0, 4) has length 5, so Speed 2 gives (1.2, 0,
  // 1.6).
  rigidbody.SetVelocity(toTarget * (agent.Speed / length));
}

namespace AI {

namespace {

// Truncated toward zero; a value without an i32 counterpart gives the lowest i32 (outside).
i32 ToCellCoordinate(f32 v) {
  // NaN fails both comparisons and so takes this branch too. The check must precede the cast,
  // which is undefined for values an i32 cannot hold.
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return std::numeric_limits<i32>::min();
  return static_cast<i32>(v);
}

}  // namespace

// Height plays no part: with origin 0 and cellSize 2, position (5, 9, 3) lies in cell (2, 1).
Cell CellOf(const Grid& grid, const Vec3& position) {
  return Cell{ToCellCoordinate((position.x - grid.originX) / grid.cellSize),
              ToCellCoordinate((position.z - grid.originZ) / grid.cellSize)};
}

void ComputePath(AIAgent& agent, const Vec3& start, const Vec3& destination) {
  if (agent.pathSourceKind == kPathSourceWaypoints) {
    agent.path.clear();
    auto* source = std::get_if<WaypointPathSource>(&agent.pathSource);
    if (source == nullptr || source->graph == nullptr || source->graph->points.empty()) return;
    const i32 from = NearestWaypoint(*source->graph, start);
    const i32 to = NearestWaypoint(*source->graph, destination);
    agent.path = WaypointPath(*source, from, to);
    // Waypoints lead only near the goal, so the exact destination is added as the last point.
    // Without a route the path stays empty, which makes MoveAgent stop instead of heading straight
    // there.
    if (!agent.path.empty()) agent.path.push_back(destination);
  } else if (agent.pathSourceKind == kPathSourceGrid) {
    agent.path.clear();
    auto* source = std::get_if<GridPathFinding>(&agent.pathSource);
    if (source == nullptr || source->grid == nullptr) return;
    const std::vector<std::pair<f32, f32>> corners =
        source->FindPath(CellOf(*source->grid, start), CellOf(*source->grid, destination));
    agent.path.reserve(corners.size());
    // The corners are taken from back to front to get walking order. They hold only x and z, so
    // the agent's starting height is used throughout.
    for (auto it = corners.rbegin(); it != corners.rend(); ++it) agent.path.emplace_back(it->first, start.y, it->second);
  }
}

}  // namespace AI
}  // namespace Quor
