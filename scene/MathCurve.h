// Quor::MathCurve ("MathCurve"), the curve system of the frame group: it gives every
// CatmullRomSpline3D on an entity with children the children's world positions as its points.
// Every frame, also while paused, it rebuilds the splines whose `isUpdate` is set; when play
// begins (PlayInit, also after a scene switch during play) it rebuilds every spline once and
// clears `isUpdate`, so a running game keeps the shapes its splines had when play started.
// Splines on entities without children are never touched.
//
// Both passes run as scheduler jobs, one per archetype; each job writes only the splines of its
// rows and reads the children's transforms, which nothing else writes meanwhile.
#pragma once
#include "core/Event.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "scene/CatmullRomSpline3D.h"
#include "scene/Parent.h"
#include "scene/PlayEvents.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

class MathCurve final : public Zolt::System {
public:
  // The splines on entities with children.
  using SplineQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, const Parent, CatmullRomSpline3D>,
                                  Zolt::Tags<>, Zolt::StandardExclusions>;

  // A system over `world`'s splines (null: it does nothing).
  explicit MathCurve(Zolt::World* world);
  ~MathCurve() override = default;
  MathCurve(const MathCurve&) = delete;
  MathCurve& operator=(const MathCurve&) = delete;

  // Subscribes OnPlayInit to PlayInit.
  void Init() override;
  // Unsubscribes it.
  void Shutdown() override;
  // Rebuilds every spline whose isUpdate is set.
  void Update() override;
  // Play begins: every spline rebuilt, then its isUpdate cleared.
  void OnPlayInit();

  // Rebuilds `spline` of entity `id` from the world positions of its direct children with a
  // Transform, in sibling order: Reset, then the first points replaced by those positions (more
  // points appended when there are more children), then measured.
  static void Rebuild(Zolt::World& world, u64 id, CatmullRomSpline3D& spline);

private:
  static bool HandlePlayInit(void* context, PlayInit event);

  Zolt::World* m_World = nullptr;  // the world whose splines it rebuilds
  Core::Event::SubscriptionToken m_PlayInit;  // OnPlayInit, from Init to Shutdown
};

}  // namespace Quor
