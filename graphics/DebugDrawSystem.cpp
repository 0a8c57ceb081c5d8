// The debug-draw system: the Line components, the toggles and the editor's overlays.
#include "graphics/DebugDrawSystem.h"

#include <algorithm>
#include <unordered_set>

#include "core/Event.h"
#include "ecs/World.h"
#include "graphics/DebugShapes.h"
#include "graphics/RendererState.h"
#include "scene/Hierarchy.h"
#include "scene/Parent.h"

namespace Quor {
namespace {

using Core::Math::Mat4x4;

// The handlers: each stores its value (two also publish the tree's display level) and returns
// false, so later subscribers see the event too.
bool NoDrawing(void*, DrawAABBEvent) { return false; }
// The sphere request gets the same treatment as the box request: it is subscribed, and returning
// false passes it on to later subscribers.
bool NoSphere(void*, DrawSphereEvent) { return false; }
// The context is the pointer Init registered with the subscription, so casting it back to
// DebugDrawSystem is valid for as long as the subscription lives.
bool OnLine(void* context, DrawLineEvent event) {
  static_cast<DebugDrawSystem*>(context)->OnDrawLine(event);
  return false;
}
bool OnDrawDebug(void* context, ToggleDebugDraw_DrawDebug event) {
  static_cast<DebugDrawSystem*>(context)->drawDebug = event.value;
  return false;
}
bool OnDrawGrid(void* context, ToggleDebugDraw_DrawGrid event) {
  static_cast<DebugDrawSystem*>(context)->drawGrid = event.value;
  return false;
}
bool OnSelectedOnly(void* context, ToggleDebugDraw_DrawSelectedOnly event) {
  auto* self = static_cast<DebugDrawSystem*>(context);
  self->drawSelectedOnly = event.value;
  // The new value is stored first, because the level depends on both switches. The per-frame tree
  // display, -2, is wanted when boxes are on and the display is not limited to the selection;
  // otherwise -4 stops it. With drawBV true, an event value of false gives -2 and true gives -4,
  // after which DrawSelectedEntity asks for single boxes.
  Core::Event::Publish(DrawBV{event.value || !self->drawBV ? -4 : -2, 0});
  return false;
}
bool OnDrawBV(void* context, ToggleDebugDraw_DrawBV event) {
  auto* self = static_cast<DebugDrawSystem*>(context);
  self->drawBV = event.value;
  // The same rule as in OnSelectedOnly, seen from the other switch: switching boxes on while
  // drawSelectedOnly holds still sends -4, so the whole tree does not appear beside the selected
  // boxes.
  Core::Event::Publish(DrawBV{!event.value || self->drawSelectedOnly ? -4 : -2, 0});
  return false;
}
bool OnColliders(void* context, ToggleDebugDraw_DrawColliders event) {
  static_cast<DebugDrawSystem*>(context)->drawColliders = event.value;
  return false;
}
bool OnGizmo(void* context, ToggleDebugDraw_DrawGizmo event) {
  static_cast<DebugDrawSystem*>(context)->drawGizmo = event.value;
  return false;
}
bool OnBroadPhase(void* context, ToggleDebugDraw_DrawBroadPhase event) {
  static_cast<DebugDrawSystem*>(context)->drawBroadPhase = event.value;
  return false;
}

}  // namespace

DebugDrawSystem::DebugDrawSystem(RenderSystemsLink link, DebugDrawHooks hooks)
    : m_Link(std::move(link)), m_Hooks(std::move(hooks)) {}

void DebugDrawSystem::Init() {
  // A second Init without a Shutdown keeps the existing handlers; adding them again would run each
  // one twice per event.
  if (!m_Subscriptions.Empty()) return;
  m_Subscriptions.Add<DrawAABBEvent>(&NoDrawing, this);
  m_Subscriptions.Add<DrawSphereEvent>(&NoSphere, this);
  m_Subscriptions.Add<DrawLineEvent>(&OnLine, this);
  m_Subscriptions.Add<ToggleDebugDraw_DrawDebug>(&OnDrawDebug, this);
  m_Subscriptions.Add<ToggleDebugDraw_DrawGrid>(&OnDrawGrid, this);
  m_Subscriptions.Add<ToggleDebugDraw_DrawSelectedOnly>(&OnSelectedOnly, this);
  m_Subscriptions.Add<ToggleDebugDraw_DrawBV>(&OnDrawBV, this);
  m_Subscriptions.Add<ToggleDebugDraw_DrawColliders>(&OnColliders, this);
  m_Subscriptions.Add<ToggleDebugDraw_DrawGizmo>(&OnGizmo, this);
  m_Subscriptions.Add<ToggleDebugDraw_DrawBroadPhase>(&OnBroadPhase, this);
}

void DebugDrawSystem::Shutdown() { m_Subscriptions.Clear(); }

void DebugDrawSystem::OnDrawLine(const DrawLineEvent& event) {
  if (!drawDebug) return;
  // Width is state of the shared batcher, so it is set before the line is added; otherwise the
  // line would take whatever width the last caller left.
  Vantor::lineBatcher.lineWidth = 2;
  Vantor::lineBatcher.AddLine(Mat4x4::Identity(), event.start, event.end, DebugShapes::kBlue);
}

void DebugDrawSystem::DrawLines() {
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  LineQuery* lines = world->entityManager.GetQuery<LineQuery>();
  if (lines == nullptr) return;
  Vantor::LineBatcher& batcher = Vantor::lineBatcher;
  lines->ForEach([&batcher](const Zolt::Entity&, const Transform&, const Line& line) {
    const Core::Math::Vec3 end = line.DrawnEnd();
    // A drawn length under 0.1 units is not drawn.
    if (!(Core::Math::LengthSquared(end - line.startPos) >= 0.01f)) return;
    // Clamping comes before the cast, since a negative or oversized thickness must not reach the
    // conversion to unsigned.
    batcher.lineWidth = static_cast<u32>(std::clamp(line.thickness, Line::kMinThickness, Line::kMaxThickness));
    batcher.AddLine(Mat4x4::Identity(), line.startPos, end, line.color);
  });
}

void DebugDrawSystem::Update() {
  // Set again every frame because the overlay part below leaves the target at 1. The Line
  // components are drawn before drawDebug is tested, so that switch does not hide them.
  Vantor::lineBatcher.target = 0;  // the game set
  DrawLines();
  if (!drawDebug || !m_Link.EditorShown()) return;

  Vantor::lineBatcher.target = 1;  // the editor set
  if (drawGrid) DebugShapes::DrawGrid();
  if (!drawSelectedOnly) {
    DrawEverything();
    return;
  }
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  SelectedQuery* selectedQuery = world->entityManager.GetQuery<SelectedQuery>();
  if (selectedQuery == nullptr) return;
  // A set, because a selected entity can also be a descendant of another selected one and must be
  // drawn once. Drawing waits until the query walk is over, so events and hooks run outside it.
  std::unordered_set<u64> selection;
  selectedQuery->ForEach([&](const Zolt::Entity& entity, const Transform&) {
    selection.insert(entity.id);
    // Descendants are added by id without passing the query, so they may lack a Transform;
    // DrawSelectedEntity checks for that.
    if (Zolt::World::HasComponent<Parent>(world, entity.id)) {
      Hierarchy::ForEachDescendant(*world, entity.id, [&selection](u64 id) { selection.insert(id); });
    }
  });
  for (const u64 id : selection) DrawSelectedEntity(id);
}

void DebugDrawSystem::DrawSelectedEntity(u64 id) {
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  Transform* transform = Zolt::World::GetComponent<Transform>(world, id);
  if (transform == nullptr) return;
  // Boxes take precedence: while drawBV is on, neither the collider nor the gizmo of a selected
  // entity is drawn.
  if (drawBV) {
    Core::Event::Publish(DrawBV{-3, id});
    return;
  }
  // The hook is tested before the call because calling an empty std::function throws. A false
  // result, meaning no Rigidbody, falls through to the gizmo.
  if (drawColliders && m_Hooks.drawCollider && m_Hooks.drawCollider(*world, id)) return;
  if (!drawGizmo) return;
  // The order of the chain decides for entities with several components: one with both a Camera
  // and a Light shows just the frustum.
  if (const Camera* camera = Zolt::World::GetComponent<Camera>(world, id)) {
    DebugShapes::DrawCameraFrustum(transform->GetWorldMatrix(), camera->Width, camera->Height, camera->FOV,
                                   camera->NearPlane, camera->FarPlane);
  } else if (const Light* light = Zolt::World::GetComponent<Light>(world, id)) {
    DebugShapes::DrawLightGizmo(transform->GetWorldMatrix(), light->Type, light->Radius, true);
  } else if (m_Hooks.drawWaypoints && m_Hooks.drawWaypoints(*world, id)) {
    // The AI subsystem's hook drew the entity's waypoint graph.
  } else if (const CatmullRomSpline3D* spline = Zolt::World::GetComponent<CatmullRomSpline3D>(world, id)) {
    DebugShapes::DrawSpline(*spline, true);
  }
}

void DebugDrawSystem::DrawEverything() {
  // The updater keeps this level and runs later in the frame, so the boxes appear in the same
  // frame.
  if (drawBV) Core::Event::Publish(DrawBV{-2, 0});
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  // Unlike the selected path, nothing here ends early: an entity with a collider and a light gets
  // both shapes.
  if (drawColliders && m_Hooks.drawAllColliders) m_Hooks.drawAllColliders(*world);
  if (!drawGizmo) return;
  if (CameraQuery* cameras = world->entityManager.GetQuery<CameraQuery>()) {
    cameras->ForEach([](const Zolt::Entity&, Transform& t, const Camera& c) {
      DebugShapes::DrawCameraFrustum(t.GetWorldMatrix(), c.Width, c.Height, c.FOV, c.NearPlane, c.FarPlane);
    });
  }
  if (LightQuery* lights = world->entityManager.GetQuery<LightQuery>()) {
    lights->ForEach([](const Zolt::Entity&, Transform& t, const Light& l) {
      DebugShapes::DrawLightGizmo(t.GetWorldMatrix(), l.Type, l.Radius, false);
    });
  }
  if (m_Hooks.drawAllWaypoints) m_Hooks.drawAllWaypoints(*world);
  if (SplineQuery* splines = world->entityManager.GetQuery<SplineQuery>()) {
    splines->ForEach([](const Zolt::Entity&, const CatmullRomSpline3D& s) { DebugShapes::DrawSpline(s, false); });
  }
}

}  // namespace Quor
