// The late update: one parallel pass clearing the per-frame change flag.
#include "scene/LateUpdate.h"

#include "core/Scheduler.h"
#include "ecs/World.h"

namespace Quor {

LateUpdate::LateUpdate(Zolt::World* world) : m_World(world) {}

void LateUpdate::Update() {
  if (m_World == nullptr) return;
  TransformsQuery* transforms = m_World->entityManager.GetQuery<TransformsQuery>();
  if (transforms == nullptr) return;
  transforms->ParallelForEach([](const Zolt::Entity&, Transform& t) { t.ChangedThisFrame = 0; },
                              Core::Scheduler::JobOptions{1, 2, 2});
}

}  // namespace Quor
