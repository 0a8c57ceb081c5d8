// The curve system: the splines rebuilt from their children, every frame and at play start.
#include "scene/MathCurve.h"

#include <vector>

#include "core/Event.h"
#include "core/Scheduler.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/Transform.h"

namespace Quor {

MathCurve::MathCurve(Zolt::World* world) : m_World(world) {}

void MathCurve::Init() {
  // A second Init while the token is active keeps the existing subscription, so one PlayInit never
  // rebuilds the splines twice.
  if (!m_PlayInit.Active()) m_PlayInit = Core::Event::SubscribeToken<PlayInit>(&HandlePlayInit, this);
}

void MathCurve::Shutdown() { m_PlayInit.Reset(); }

bool MathCurve::HandlePlayInit(void* context, PlayInit) {
  static_cast<MathCurve*>(context)->OnPlayInit();
  // False lets the event go on to other subscribers, such as the parenting system.
  return false;
}

void MathCurve::Rebuild(Zolt::World& world, u64 id, CatmullRomSpline3D& spline) {
  spline.Reset();
  std::vector<Core::Math::Vec3> positions;
  positions.reserve(16);
  Hierarchy::ForEachChild(world, id, [&](u64 child) {
    // A child without a Transform leaves no gap: if the second of three lacks one, the third
    // supplies point 1.
    if (const Transform* t = Zolt::World::GetComponent<Transform>(&world, child)) positions.push_back(t->GetPosition());
  });
  // This only grows the lists, one length per added point. With fewer children than points, the
  // surplus points keep what Reset gave them.
  while (spline.points.size() < positions.size()) {
    spline.points.emplace_back(0.0f, 0.0f, 0.0f);
    spline.lengths.push_back(0.0f);
  }
  for (std::size_t i = 0; i < positions.size(); ++i) spline.points[i] = positions[i];
  spline.Recompute();
}

void MathCurve::Update() {
  if (m_World == nullptr) return;
  SplineQuery* query = m_World->entityManager.GetQuery<SplineQuery>();
  if (query == nullptr) return;
  Zolt::World& world = *m_World;
  query->ParallelForEach(
      [&world](const Zolt::Entity& entity, const Parent&, CatmullRomSpline3D& spline) {
        // The flag stays set here, so the spline follows its children again next frame.
        if (spline.isUpdate) Rebuild(world, entity.id, spline);
      },
      Core::Scheduler::JobOptions{1, 2, 2});
}

void MathCurve::OnPlayInit() {
  if (m_World == nullptr) return;
  SplineQuery* query = m_World->entityManager.GetQuery<SplineQuery>();
  if (query == nullptr) return;
  Zolt::World& world = *m_World;
  query->ParallelForEach(
      [&world](const Zolt::Entity& entity, const Parent&, CatmullRomSpline3D& spline) {
        Rebuild(world, entity.id, spline);
        // From here on Update skips this spline, and moving its children no longer reshapes it
        // unless isUpdate is set again.
        spline.isUpdate = false;
      },
      Core::Scheduler::JobOptions{1, 2, 2});
}

}  // namespace Quor
