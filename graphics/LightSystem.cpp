// The light system: light records made, hidden, shown and filled every frame.
#include "graphics/LightSystem.h"

#include <utility>

#include "core/Event.h"
#include "core/MathFunctions.h"
#include "core/Scheduler.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "graphics/GeometryPacket.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Transform.h"

namespace Vantor {

// Mirrors light components into the renderer's table of light records. World events drive
// creation, removal, hiding and showing on the main thread; Update then walks the matching
// entities in a parallel pass and copies each component and transform into its record. Init must
// run before events can reach the handlers, and Shutdown cuts them off. The pass looks records up
// but adds none, so here the table gains and loses entries in the event handlers alone.
// RotateByEuler turns a light kind's rest direction by the entity's angles.
Core::Math::Vec3 RotateByEuler(const Core::Math::Vec3& angles, const Core::Math::Vec3& v) {
  using Core::Math::DegreesToRadians;
  const Core::Math::Mat4x4 rx = AxisAngleMatrix({1.0f, 0.0f, 0.0f}, DegreesToRadians(angles.x));
  const Core::Math::Mat4x4 ry = AxisAngleMatrix({0.0f, 1.0f, 0.0f}, DegreesToRadians(angles.y));
  const Core::Math::Mat4x4 rz = AxisAngleMatrix({0.0f, 0.0f, 1.0f}, DegreesToRadians(angles.z));
  // The rightmost matrix acts first: x, then y, then z. A z angle alone therefore leaves the rest
  // direction (0, 0, 1) as it is, while a spot light's (0, -1, 0) does turn with it.
  return Core::Math::TransformDirection(rz * ry * rx, v);
}

}  // namespace Vantor

namespace Quor {
namespace {

using LightQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, Light>, Zolt::Tags<>,
                               Zolt::StandardExclusions>;

// The job options of every query pass: owned, group 2, priority 2.
constexpr Core::Scheduler::JobOptions kPassOptions{1, 2, 2};

}  // namespace

LightSystem::LightSystem(RenderSystemsLink link) : m_Link(std::move(link)) {}

template <typename Tag>
void LightSystem::SubscribeTag() {
  // The subscriptions are given a raw pointer to this object, so it must stay at its address until
  // they are cleared.
  m_Subscriptions.Add<Zolt::ComponentAdded<Tag>>(&HandleHidden<Tag>, this);
  m_Subscriptions.Add<Zolt::ComponentRemoved<Tag>>(&HandleShown<Tag>, this);
}

void LightSystem::Init() {
  // A second Init without a Shutdown between does nothing; otherwise each event would be handled
  // twice.
  if (!m_Subscriptions.Empty()) return;
  m_Subscriptions.Add<Zolt::EntityCreated>(&HandleEntityCreated, this);
  m_Subscriptions.Add<Zolt::EntityDestroyed>(&HandleEntityDestroyed, this);
  m_Subscriptions.Add<Zolt::ComponentAdded<Light>>(&HandleLightAdded, this);
  m_Subscriptions.Add<Zolt::ComponentRemoved<Light>>(&HandleLightRemoved, this);
  SubscribeTag<Zolt::Disabled>();
  SubscribeTag<Zolt::MasterPrefab>();
  SubscribeTag<Zolt::MasterPrefabChild>();
}

void LightSystem::Shutdown() { m_Subscriptions.Clear(); }

void LightSystem::Update() {
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  LightQuery* query = world->entityManager.GetQuery<LightQuery>();
  if (query == nullptr) return;
  query->ParallelForEach(
      [this](const Zolt::Entity& entity, Transform& transform, Light& light) {
        UpdateLights(entity.id, transform, light);
      },
      kPassOptions);
}

void LightSystem::OnLightAdded(u64 id) {
  if (!Core::CheckMainThread("Quor::LightSystem::OnLightAdded")) return;
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  Light* light = Zolt::World::GetComponent<Light>(world, id);
  if (light == nullptr) return;
  light->dirty = true;
  // Assigning replaces a leftover record too, so nothing of an earlier light survives under this
  // id. It has to precede the next lines, which work on the record.
  Vantor::lights[id] = Vantor::RenderLight();
  Vantor::SetLightEnabled(id, light->IsActive && !CarriesHidingTag(world, id));
  if (Transform* transform = Zolt::World::GetComponent<Transform>(world, id)) {
    transform->SetPosition(Vantor::lights[id].position);
  }
}

void LightSystem::OnLightRemoved(u64 id) {
  if (!Core::CheckMainThread("Quor::LightSystem::OnLightRemoved")) return;
  if (Vantor::GetLight(id) == nullptr) return;
  Vantor::SetLightEnabled(id, false);
  Vantor::lights.erase(id);
}

void LightSystem::OnHidden(u64 id) {
  if (!Core::CheckMainThread("Quor::LightSystem::OnHidden")) return;
  if (Vantor::GetLight(id) != nullptr) Vantor::SetLightEnabled(id, false);
}

template <typename Tag>
void LightSystem::OnShown(u64 id) {
  if (!Core::CheckMainThread("Quor::LightSystem::OnShown")) return;
  if (Vantor::GetLight(id) == nullptr || m_Link.world == nullptr) return;
  const Light* light = Zolt::World::GetComponent<Light>(m_Link.world, id);
  if (light == nullptr) return;
  // Tag is passed to the check so that it can be left out, as its removal is what raised the
  // event. Removing Disabled from an entity that also carries MasterPrefab leaves the light off.
  Vantor::SetLightEnabled(id, light->IsActive && !CarriesHidingTag<Tag>(m_Link.world, id));
}

void LightSystem::UpdateLights(u64 id, const Transform& transform, Light& light) {
  Vantor::RenderLight* record = Vantor::GetLight(id);
  if (record == nullptr) return;  // records are made when the component is added

  if (transform.Position != record->position) record->position = transform.Position;

  // The branch uses the type stored by the last update, since light.Type is copied further down. A
  // new record starts as POINT with direction (-1, -1, -1), so the first update of a DIRECTIONAL
  // light writes that direction back and the second one turns it.
  switch (record->type) {
    case Vantor::LightType::DIRECTIONAL:
      // The lock flag is also the last update's copy, so a newly set lock holds from the next
      // update.
      record->direction = record->lockDirection ? light.LockedDirection
                                                : Vantor::RotateByEuler(transform.EulerAngles, {0.0f, 0.0f, 1.0f});
      record->createShadow = light.CreateShadow ? 1 : 0;
      break;
    case Vantor::LightType::POINT:
      record->createShadow = light.CreateShadow ? 1 : 0;
      break;
    case Vantor::LightType::SPOT:
      record->direction = Vantor::RotateByEuler(transform.EulerAngles, {0.0f, -1.0f, 0.0f});
      record->createShadow = light.CreateShadow ? 1 : 0;
      break;
    default:  // AMBIENT, or a kind outside the enumeration: no direction, no shadow
      break;
  }
  light.Direction = record->direction;

  record->enabled = light.IsActive ? 1 : 0;
  record->color = light.Color;
  record->type = light.Type;
  record->cutOff = light.CutOff;
  record->outerCutOff = light.OuterCutOff;
  record->intensity = light.Intensity;
  record->radius = light.Radius;
  record->lockDirection = light.LockDirectionToCurrent ? 1 : 0;
  light.dirty = false;
}

template <typename Tag>
bool LightSystem::HandleHidden(void* self, Zolt::ComponentAdded<Tag> event) {
  static_cast<LightSystem*>(self)->OnHidden(event.entity);
  return false;
}

template <typename Tag>
bool LightSystem::HandleShown(void* self, Zolt::ComponentRemoved<Tag> event) {
  static_cast<LightSystem*>(self)->OnShown<Tag>(event.entity);
  return false;
}

bool LightSystem::HandleLightAdded(void* self, Zolt::ComponentAdded<Light> event) {
  static_cast<LightSystem*>(self)->OnLightAdded(event.entity);
  return false;
}

bool LightSystem::HandleLightRemoved(void* self, Zolt::ComponentRemoved<Light> event) {
  static_cast<LightSystem*>(self)->OnLightRemoved(event.entity);
  return false;
}

bool LightSystem::HandleEntityCreated(void* self, Zolt::EntityCreated event) {
  static_cast<LightSystem*>(self)->OnLightAdded(event.entity);
  return false;
}

bool LightSystem::HandleEntityDestroyed(void* self, Zolt::EntityDestroyed event) {
  static_cast<LightSystem*>(self)->OnLightRemoved(event.entity);
  return false;
}

// The template body is in this source file, so code elsewhere that calls OnShown links to these
// instances; a further hiding tag needs one here as well as a SubscribeTag call in Init.
template void LightSystem::OnShown<Zolt::Disabled>(u64 id);
template void LightSystem::OnShown<Zolt::MasterPrefab>(u64 id);
template void LightSystem::OnShown<Zolt::MasterPrefabChild>(u64 id);

}  // namespace Quor
