// The engine's debug-display hooks: colliders and waypoint graphs drawn with the renderer's
// DebugShapes from the physics and AI components.
#include "engine/DebugDrawHooks.h"

#include <vector>

#include "ai/nav/AIWaypoints.h"
#include "ecs/Query.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "graphics/DebugShapes.h"
#include "physics/Rigidbody.h"
#include "scene/Transform.h"

namespace Quor {
namespace {

using ColliderQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, const Rigidbody>, Zolt::Tags<>,
                                  Zolt::StandardExclusions>;
using WaypointQuery =
    Zolt::Query<Zolt::Components<const Zolt::Entity, const AIWaypoints>, Zolt::Tags<>, Zolt::StandardExclusions>;

// Shared by the single and the all-entities path, so both draw a collider alike. The collider type
// crosses to DebugShapes as a plain number, so the values of its enum must keep the meaning
// DebugShapes gives them.
void DrawCollider(Transform& transform, const Rigidbody& body) {
  DebugShapes::DrawCollider(transform.GetWorldMatrix(), transform.Scale, static_cast<i32>(body.ColliderType),
                            body.Center, body.Size, body.Radius, body.Height);
}

void DrawGraph(const AIWaypoints& waypoints, u64 entity) {
  // The shapes take their own edge type; the graph is small and this runs only for the editor.
  std::vector<DebugShapes::WaypointEdge> edges;
  edges.reserve(waypoints.graph.edges.size());
  // Copies field by field in the order a, b, weight; the braces match by position, so a reordered
  // edge type would mix them up. The copied list lives only until this function returns.
  for (const AI::WaypointEdge& edge : waypoints.graph.edges) edges.push_back({edge.a, edge.b, edge.weight});
  DebugShapes::DrawWaypointGraph(waypoints.graph.points, edges, entity);
}

}  // namespace

// Looks the components up directly and applies none of ColliderQuery's exclusions, so unlike
// DrawAllRigidbodyColliders it does not itself skip a disabled entity.
bool DrawRigidbodyCollider(Zolt::World& world, u64 entity) {
  const Rigidbody* body = Zolt::World::GetComponent<Rigidbody>(&world, entity);
  Transform* transform = Zolt::World::GetComponent<Transform>(&world, entity);
  if (body == nullptr || transform == nullptr) return false;
  DrawCollider(*transform, *body);
  return true;
}

void DrawAllRigidbodyColliders(Zolt::World& world) {
  ColliderQuery* query = world.entityManager.GetQuery<ColliderQuery>();
  if (query == nullptr) return;
  // The callback's parameters follow the component list of ColliderQuery in order, which is why
  // the entity is there although it is not used.
  query->ForEach([](const Zolt::Entity&, Transform& transform, const Rigidbody& body) { DrawCollider(transform, body); });
}

bool DrawEntityWaypoints(Zolt::World& world, u64 entity) {
  const AIWaypoints* waypoints = Zolt::World::GetComponent<AIWaypoints>(&world, entity);
  if (waypoints == nullptr) return false;
  // The entity's id goes along with the graph, here from the argument and in DrawAllWaypoints from
  // the query's Entity.
  DrawGraph(*waypoints, entity);
  return true;
}

void DrawAllWaypoints(Zolt::World& world) {
  WaypointQuery* query = world.entityManager.GetQuery<WaypointQuery>();
  if (query == nullptr) return;
  query->ForEach([](const Zolt::Entity& entity, const AIWaypoints& waypoints) { DrawGraph(waypoints, entity.id); });
}

// The hooks are plain functions without state of their own: each gets the world as an argument, so
// the returned struct holds no reference to one. The single-entity hooks report whether the
// components were found; the other two return nothing.
DebugDrawHooks EngineDebugDrawHooks() {
  DebugDrawHooks hooks;
  hooks.drawCollider = &DrawRigidbodyCollider;
  hooks.drawAllColliders = &DrawAllRigidbodyColliders;
  hooks.drawWaypoints = &DrawEntityWaypoints;
  hooks.drawAllWaypoints = &DrawAllWaypoints;
  return hooks;
}

}  // namespace Quor
