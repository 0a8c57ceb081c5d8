// Quor::DebugDrawSystem ("DebugDrawSystem"), the debug display of the frame group, between the
// light system and the UI system: it draws every enabled Line component into the game's lines,
// and, while the editor is shown and the display is on, the editor viewport's overlays: the
// ground grid with its axis markers, colliders, camera frustums, light gizmos, waypoint graphs,
// splines, and (through DrawBV, answered by the bounding-volume updater) the spatial tree's
// boxes. Seven switches, set by the ToggleDebugDraw_* events, choose what is drawn; with
// "selected only" the overlays are drawn for the selected entities and their descendants only.
// It runs every frame on the main thread (the line batcher is not for concurrent use), also while
// paused or stopped; everything it adds lives one frame.
//
// Colliders and waypoint graphs belong to components above the renderer (physics' Rigidbody,
// the AI's AIWaypoints): those subsystems draw them through the hooks the engine hands in
// (DebugDrawHooks), with the shapes of graphics/DebugShapes.h. A hook left empty draws nothing.
#pragma once
#include <functional>

#include "core/Event.h"
#include "core/Types.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "ecs/Tags.h"
#include "graphics/Camera.h"
#include "graphics/DebugDrawEvents.h"
#include "graphics/Light.h"
#include "graphics/Line.h"
#include "graphics/RenderSystemsLink.h"
#include "scene/CatmullRomSpline3D.h"
#include "scene/Transform.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

// What the subsystems above the renderer draw for the debug display.
struct DebugDrawHooks {
  // The collider of one entity: false when it has no Rigidbody (then its gizmo is considered).
  std::function<bool(Zolt::World& world, u64 entity)> drawCollider;
  // The collider of every enabled entity with Transform and Rigidbody.
  std::function<void(Zolt::World& world)> drawAllColliders;
  // The waypoint graph of one entity: false when it has no AIWaypoints.
  std::function<bool(Zolt::World& world, u64 entity)> drawWaypoints;
  // The waypoint graph of every enabled entity with AIWaypoints.
  std::function<void(Zolt::World& world)> drawAllWaypoints;
};

class DebugDrawSystem final : public Zolt::System {
public:
  // The Line components drawn every frame.
  using LineQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, const Transform, const Line>, Zolt::Tags<>,
                                Zolt::StandardExclusions>;
  // The selected entities of "selected only".
  using SelectedQuery =
      Zolt::Query<Zolt::Components<const Zolt::Entity, const Transform>, Zolt::Tags<Tag_Selected>, Zolt::StandardExclusions>;
  // The gizmos of the full-scene display.
  using CameraQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, const Camera>, Zolt::Tags<>,
                                  Zolt::StandardExclusions>;
  using LightQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, const Light>, Zolt::Tags<>,
                                 Zolt::StandardExclusions>;
  using SplineQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, const CatmullRomSpline3D>, Zolt::Tags<>,
                                  Zolt::StandardExclusions>;

  // A system drawing `link`'s world (its editor-shown flag decides the overlays), with the
  // subsystems' hooks.
  explicit DebugDrawSystem(RenderSystemsLink link = {}, DebugDrawHooks hooks = {});
  ~DebugDrawSystem() override = default;
  DebugDrawSystem(const DebugDrawSystem&) = delete;
  DebugDrawSystem& operator=(const DebugDrawSystem&) = delete;

  // Subscribes, in this order: DrawAABBEvent and DrawSphereEvent (nothing drawn), DrawLineEvent,
  // then the seven toggles.
  void Init() override;
  // Unsubscribes all ten.
  void Shutdown() override;
  // The Line components into the game set; then, with drawDebug on and the editor shown, the
  // overlays into the editor set.
  void Update() override;

  // Draws one entity of the selection (selected only): the first that applies of its box
  // (DrawBV -3), its collider, its gizmo (camera, light, waypoints, spline).
  void DrawSelectedEntity(u64 id);
  // Draws the whole scene's overlays: the boxes (DrawBV -2), every collider and every gizmo.
  void DrawEverything();
  // A script's line: blue, 2 pixels, into the set the batcher's target names; only with drawDebug.
  void OnDrawLine(const DrawLineEvent& event);

  // The switches, set by their toggle events.
  bool drawDebug = true;          // any debug drawing at all
  bool drawGrid = true;           // the grid and the axis markers
  bool drawSelectedOnly = false;  // only the selected entities' shapes (first set by the editor)
  bool drawBV = true;             // bounding volumes
  bool drawColliders = false;     // physics colliders
  bool drawGizmo = false;         // camera, light, waypoint and spline gizmos (first set by the editor)
  bool drawBroadPhase = false;    // kept; nothing reads it

private:
  // The Line components, game set.
  void DrawLines();

  RenderSystemsLink m_Link;   // the world and the editor-shown flag
  DebugDrawHooks m_Hooks;                      // colliders and waypoint graphs
  Core::Event::Subscriptions m_Subscriptions;  // the ten handlers, from Init to Shutdown
};

}  // namespace Quor
