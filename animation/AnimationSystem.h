// Quor::AnimationSystem ("AnimationSystem", frame group, after the camera system and before the
// render system): every frame, each animator's state becomes the skinning pose of its entity's
// render instance (Vantor::geometryInstances), which the renderer's skinned draw uploads
// (graphics/Frame.cpp SetBoneUniforms, at most MAX_BONES bones).
//
// PoseAnimator, for an animator A whose controller K is loaded and has a state, and whose entity
// has a render instance: S = K's state of A's current name, C its clip; nothing unless C is
// loaded. t1 = the sample time of A's state time in S (AnimatorRules::SampleTime: a state that
// does not loop holds its clip's end). With a transition under way towards N, clip D: nothing is
// written this frame unless D is loaded; t2 likewise from the next-state time, and the blend
// factor = (next-state time with FixedDuration, else N's normalised time) / TransitionDuration,
// kept within [0, 1] (1 when the duration is 0 or less, or the factor is NaN), so no frame
// overshoots the target pose. The pose then replaces the instance's root-node transform by the
// identity (the node tree supplies the whole transform of an animated model) and writes the bones
// (SkinningPose.h). A transition the current state has no longer, or whose target state is gone,
// poses the current state alone.
//
// When an Animator is removed, its entity's bones go back to the identity (the bind pose) and the
// instance gets its model's root-node transform back. Nothing runs while the scene is paused,
// except during a single step. Main thread only; the walk is serial.
#pragma once
#include "core/Event.h"
#include "ecs/System.h"
#include "ecs/WorldEvents.h"
#include "scene/SimulationClock.h"

namespace Zolt {
struct Entity;
class World;
}  // namespace Zolt

namespace Quor {

struct Animator;

class AnimationSystem final : public Zolt::System {
public:
  // A system over `world`'s animators; `clock` tells whether the simulation runs.
  explicit AnimationSystem(Zolt::World* world = nullptr, SimulationClock clock = {});

  // Subscribes OnAnimatorRemoved to ComponentRemoved of Animator.
  void Init() override;
  // Removes that subscription.
  void Shutdown() override;
  // Poses every animator (the query's archetypes in order, rows in order), then the archetypes
  // are flushed. Nothing while paused and not stepping.
  void Update() override;
  // Poses one entity.
  void PoseAnimator(const Zolt::Entity& entity, const Animator& animator);
  // Puts entity `entity`'s pose back to the bind pose. Returns false, so later subscribers run.
  static bool OnAnimatorRemoved(void* context, Zolt::ComponentRemoved<Animator> event);

private:
  Zolt::World* m_World = nullptr;
  SimulationClock m_Clock;
  Core::Event::Subscriptions m_Subscriptions;
};

}  // namespace Quor
