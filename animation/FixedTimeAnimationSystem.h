// Quor::FixedTimeAnimationSystem ("FixedTimeAnimationSystem", fixed-step group): every fixed
// step, every animator runs its controller's state machine. It writes only the animators'
// run-time fields; AnimationSystem turns them into a pose every frame.
//
// One step of an animator A whose controller K is loaded and has a state:
//  1. A starts if it has not (Animator::Start: the starting state, its own parameter copy, once).
//  2. S = K's state of A's current name, C its clip; nothing more unless C is loaded.
//  3. rate1 and the normalised time norm1 of the state time before the step; the state time
//     advances (wraps past the end when S loops, else holds; otherwise + dt).
//  4. A transition under way (next name set) towards N with clip D: nothing more unless D is
//     loaded; the next-state time advances by the same rule; once its progress (seconds with
//     FixedDuration, else N's normalised time before the step) reaches the TransitionDuration, N
//     becomes the current state and its time the state time. No transition is tested then.
//  5. Otherwise S's transitions are tested in ascending target-name order: not muted, a To
//     that names a state of K (one whose state was deleted is never taken), every condition
//     holding (AnimatorRules::ConditionHolds) and, with HasExitTime, the exit value
//     (the state time after the step with FixedDuration, else norm1) at least ExitTime. Each
//     passing transition consumes the triggers its conditions name and sets the next name to its
//     To: the tests go on, so the last passing one wins.
//
// Nothing is ever added to a controller or to an animator's copy: a state, transition or
// parameter that is missing does nothing for that animator (a transition whose target names no
// state, or whose target no transition of the current state leads to, is dropped). Only loaded
// controllers and clips are used.
//
// The step is the plain fixed step (SimulationClock): the steps already follow the time scale.
// Animators start when play begins (PlayInit) once their controller is loaded, so parameters
// that scripts set from Awake or Start are kept. Nothing runs while the scene is paused, except
// during a single step. Main thread only; the walk is serial.
#pragma once
#include "core/Event.h"
#include "core/Types.h"
#include "ecs/System.h"
#include "scene/PlayEvents.h"
#include "scene/SimulationClock.h"

namespace Zolt {
struct Entity;
class World;
}  // namespace Zolt

namespace Quor {

struct Animator;

class FixedTimeAnimationSystem final : public Zolt::System {
public:
  // A system over `world`'s animators, stepping by `clock`'s fixed step.
  explicit FixedTimeAnimationSystem(Zolt::World* world = nullptr, SimulationClock clock = {});

  // Subscribes the play-start handler to PlayInit.
  void Init() override;
  // Removes that subscription.
  void Shutdown() override;
  // One fixed step for every animator (the query's archetypes in order, rows in order), then
  // the archetypes are flushed. Nothing while paused and not stepping.
  void Update() override;
  // One step of `dt` seconds of one animator.
  void TickAnimator(const Zolt::Entity& entity, Animator& animator, f32 dt);
  // Starts every animator whose controller is loaded (Animator::Start).
  void StartAnimators();

private:
  static bool OnPlayInit(void* context, PlayInit event);

  Zolt::World* m_World = nullptr;
  SimulationClock m_Clock;
  Core::Event::Subscriptions m_Subscriptions;
};

}  // namespace Quor
