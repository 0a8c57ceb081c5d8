// Quor::LightSystem: keeps one renderer light record (RenderLight in Vantor::lights) per entity
// with a Light component: made when the component is added, removed with it, switched off while
// the entity carries a hiding tag, and every frame filled from the component and the entity's
// transform. The passes and the light optimizer read the records.
//
// It runs in the per-frame group after the camera system and before the render system, every frame,
// also while paused. Its query: Zolt::Entity, Transform and Light with the standard exclusions. The
// per-entity update runs as a parallel pass (ranges of rows on several threads); each row touches
// only its own component and its own record, and the record table is only searched meanwhile (the
// handlers change it, on the main thread, where world events made in jobs are published at the end
// of their pass).
//
// The update also switches back on, every frame, a light the optimizer switched off in the
// previous frame, when its component is active. A light's direction follows the kind its record
// took from the previous frame's copy, so a changed Type turns the direction one frame later.
//
// Adding a Light places the entity's transform at the new record's position (the origin)
// through Transform::SetPosition, so the transform's local and world parts agree.
#pragma once
#include "core/Event.h"
#include "core/Math.h"
#include "core/Types.h"
#include "ecs/System.h"
#include "ecs/Tags.h"
#include "ecs/WorldEvents.h"
#include "graphics/Light.h"
#include "graphics/RenderSystemsLink.h"

namespace Vantor {

// v turned by the Euler angles (degrees): the first three components of Rz x Ry x Rx x (v, 0),
// each rotation from Vantor::AxisAngleMatrix (the engine's sine and cosine).
Core::Math::Vec3 RotateByEuler(const Core::Math::Vec3& angles, const Core::Math::Vec3& v);

}  // namespace Vantor

namespace Quor {

struct Transform;

class LightSystem final : public Zolt::System {
public:
  explicit LightSystem(RenderSystemsLink link);
  // Unsubscribes whatever is still subscribed (through its subscriptions).
  ~LightSystem() override = default;
  LightSystem(const LightSystem&) = delete;
  LightSystem& operator=(const LightSystem&) = delete;

  // Subscribes EntityCreated, EntityDestroyed, ComponentAdded<Light>, ComponentRemoved<Light>,
  // then ComponentAdded (hide) and ComponentRemoved (show) of Zolt::Disabled, Zolt::MasterPrefab
  // and Zolt::MasterPrefabChild, in this order.
  void Init() override;
  // Unsubscribes all ten.
  void Shutdown() override;
  // The parallel pass: UpdateLights for every light entity.
  void Update() override;

  // A Light was added, or an entity created (nothing unless it has a Light): the component is
  // dirty, a fresh record replaces any, enabled by IsActive unless the entity carries a hiding
  // tag, and the transform is placed at the record's position.
  void OnLightAdded(u64 id);
  // A Light is going, or an entity is destroyed: the record is switched off and erased.
  void OnLightRemoved(u64 id);
  // A hiding tag was added: the light goes off.
  void OnHidden(u64 id);
  // Hiding tag `Tag` is being removed: the light follows IsActive again, unless the entity still
  // carries one of the other two hiding tags.
  template <typename Tag>
  void OnShown(u64 id);
  // One light of the pass: position, direction by the record's kind, the direction written back,
  // enabled by IsActive, the other fields copied, dirty cleared.
  void UpdateLights(u64 id, const Transform& transform, Light& light);

private:
  template <typename Tag>
  static bool HandleHidden(void* self, Zolt::ComponentAdded<Tag> event);
  template <typename Tag>
  static bool HandleShown(void* self, Zolt::ComponentRemoved<Tag> event);
  static bool HandleLightAdded(void* self, Zolt::ComponentAdded<Light> event);
  static bool HandleLightRemoved(void* self, Zolt::ComponentRemoved<Light> event);
  static bool HandleEntityCreated(void* self, Zolt::EntityCreated event);
  static bool HandleEntityDestroyed(void* self, Zolt::EntityDestroyed event);
  // Subscribes (or, with `subscribe` false, unsubscribes) the hide and show handlers of Tag.
  template <typename Tag>
  void SubscribeTag();

  RenderSystemsLink m_Link;   // the engine's world
  Core::Event::Subscriptions m_Subscriptions;  // the ten handlers, from Init to Shutdown
};

}  // namespace Quor
