// Quor::LateUpdate: the system that ends each frame's life of the transforms' per-frame change
// flag. It runs in the late group after the bounding-volume updater (which re-boxes the entities
// whose Transform changed during the frame) and before the buffer swap, every frame, also while
// the scene is paused or the editor is hidden: one parallel pass that clears ChangedThisFrame of
// every enabled Transform. Disabled entities, entities of disabled sub-scenes and prefab masters
// keep the flag; enabling one moves it to another archetype, which sets the flag anyway.
#pragma once
#include "ecs/Query.h"
#include "ecs/System.h"
#include "scene/Transform.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

class LateUpdate : public Zolt::System {
public:
  // The transforms it clears.
  using TransformsQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform>, Zolt::Tags<>,
                                      Zolt::StandardExclusions>;

  // A system over `world`'s transforms.
  explicit LateUpdate(Zolt::World* world);
  ~LateUpdate() override = default;
  LateUpdate(const LateUpdate&) = delete;
  LateUpdate& operator=(const LateUpdate&) = delete;

  // Clears ChangedThisFrame of every visited Transform (a parallel pass).
  void Update() override;

private:
  Zolt::World* m_World = nullptr;  // the world whose transforms it clears
};

}  // namespace Quor
