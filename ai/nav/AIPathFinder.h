// Quor::AIPathFinder: the fixed-step system that drives navigation, after
// FixedTimeAnimationSystem and before AIBTreeSystem.
//
// Every fixed step, in edit mode, in play and while paused, it rebuilds the waypoint graphs whose
// rebuild was asked for (AIWaypoints::Generate). While the scene is playing (paused too: the
// agents keep steering, the bodies do not move until physics steps again) it moves every agent:
// a new destination gets its path first, then the agent's Rigidbody velocity is set towards the
// point being approached, exactly as the Rigidbody "Velocity" setter sets one (a live rigid body
// woken, a trigger left alone, no body: the stored velocity). A point counts as reached strictly
// closer than Radius; the last one reached sets the velocity to 0 once and the agent waits for a
// new Destination. Play start resolves each agent's "PathFinding" entity into its path source
// (a grid before a waypoint graph when the entity has both).
//
// Safety: an agent's path source is fetched again from its target entity before each step; a
// target gone, or without its AIGrid or AIWaypoints, stops the agent (velocity 0, one warning).
// An empty path (no graph, a destination off the spanning tree, an empty grid result) stops the
// agent as if it had arrived; a zero-length steering direction gives velocity 0.
//
// The system reads the engine only through its PathFinderLink, so tests build it without one.
// Every pass is a parallel for-each, one job per archetype: rebuilds write only their own
// component and cast rays through the spatial tree, which nothing changes meanwhile; agent steps
// write only their own agent and their own body, and read the graphs and grids the rebuild pass
// has finished.
#pragma once
#include "ai/nav/AIAgent.h"
#include "ai/nav/AIGrid.h"
#include "ai/nav/AIWaypoints.h"
#include "core/Event.h"
#include "core/Math.h"
#include "core/Scheduler.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "physics/Rigidbody.h"
#include "scene/PlayEvents.h"
#include "scene/Transform.h"

class SceneManager;

namespace Quor {

class DATManager;

// What the path finder takes from the engine. A link left empty reads as no world (the system
// then does nothing), no obstacle for line of sight and the scene not playing.
struct PathFinderLink {
  Zolt::World* world = nullptr;                // the world of the agents and their targets
  const DATManager* spatialTree = nullptr;     // the entity boxes that block line of sight
  const SceneManager* sceneManager = nullptr;  // the playing flag

  // The scene manager is in play mode (paused or not).
  bool Playing() const;
};

class AIPathFinder final : public Zolt::System {
public:
  using WaypointQuery =
      Zolt::Query<Zolt::Components<const Zolt::Entity, AIWaypoints>, Zolt::Tags<>, Zolt::StandardExclusions>;
  using AgentQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, AIAgent, Transform, Rigidbody>, Zolt::Tags<>,
                                 Zolt::StandardExclusions>;
  using PlayStartQuery =
      Zolt::Query<Zolt::Components<const Zolt::Entity, AIAgent>, Zolt::Tags<>, Zolt::StandardExclusions>;

  // The jobs of every pass: workers or the main thread, priority 2.
  static constexpr Core::Scheduler::JobOptions kPassOptions{1, 2, 2};

  explicit AIPathFinder(PathFinderLink link = {});

  // Subscribes OnPlayInit (PlayInit) and IgnoreEvent (StopInit).
  void Init() override;
  // Unsubscribes both.
  void Shutdown() override;
  // The rebuild pass, then the agent pass while playing.
  void Update() override;

  // Play start: every agent's path source resolved. Returns false.
  static bool OnPlayInit(void* self, PlayInit event);
  // Stop: nothing to do (the scene's reload resets every agent). Returns false.
  static bool IgnoreEvent(void* self, StopInit event);

  // While Generate is set and the entity has children: the graph from the children's world
  // positions (a child without Transform is skipped) and, unless the connections are manual,
  // Connections from line of sight; then one edge per pair (pairs naming missing waypoints are
  // dropped with a warning); Generate and manual connections cleared.
  void RebuildWaypoints(u64 id, AIWaypoints& waypoints) const;
  // The agent's path source from its "PathFinding" entity: kind 0 over its AIGrid, else 1 over
  // its AIWaypoints; true when one was found. Otherwise kind 2 (an entity with neither also
  // logs "AI Agents's \"PathFinding\" does not have Waypoint or Grid component" and clears the
  // reference).
  bool ResolvePathSource(AIAgent& agent) const;
  // One step of the agent's walk (see the top of this file).
  void MoveAgent(AIAgent& agent, Transform& transform, Rigidbody& rigidbody) const;

private:
  // Points the path source at its target's graph or grid as it is now; false when the target
  // is gone or lacks the component.
  bool RefreshPathSource(AIAgent& agent) const;

  PathFinderLink m_Link;                  // what it reads of the engine
  Core::Event::Subscriptions m_Handlers;  // PlayInit and StopInit, Init to Shutdown
};

namespace AI {

// Refills the agent's path from `start` towards `destination` by its kind: 2 nothing; 1 the
// waypoint nearest to the start, along the tree to the one nearest to the destination, then the
// destination itself (nothing when there is no such way); 0 the grid search's cell corners from
// the start cell to the goal cell at the start's height.
void ComputePath(AIAgent& agent, const Core::Math::Vec3& start, const Core::Math::Vec3& destination);

// The grid cell of a world position: (position x - origin x) / cell size and (position z -
// origin z) / cell size, truncated toward zero; a position that gives no number in range (not
// finite, a cell size of 0) gives a cell outside every grid.
Cell CellOf(const Grid& grid, const Core::Math::Vec3& position);

}  // namespace AI
}  // namespace Quor
