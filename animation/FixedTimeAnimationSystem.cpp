// The animators' state machine at the fixed step.
#include "animation/FixedTimeAnimationSystem.h"

#include <cmath>
#include <memory>
#include <utility>

#include "animation/AnimatorQuery.h"
#include "animation/AnimatorRules.h"
#include "core/Scheduler.h"
#include "ecs/World.h"

namespace Quor {

// Steps each animator's state machine once per fixed step and starts the animators when play
// begins. Update and StartAnimators walk the same query; Update hands every row to TickAnimator,
// which advances the current state's time, then either carries a transition under way forward or
// tests for a new one. The results stay in the animator's own fields, so the system holds no
// per-animator data. An animator not started by the PlayInit handler is started by its first tick.
FixedTimeAnimationSystem::FixedTimeAnimationSystem(Zolt::World* world, SimulationClock clock)
    : m_World(world), m_Clock(clock) {}

void FixedTimeAnimationSystem::Init() {
  // The check keeps a second Init without a Shutdown from subscribing twice; `this` is the context
  // that OnPlayInit casts back.
  if (m_Subscriptions.Empty()) m_Subscriptions.Add<PlayInit>(&OnPlayInit, this);
}

void FixedTimeAnimationSystem::Shutdown() { m_Subscriptions.Clear(); }

void FixedTimeAnimationSystem::Update() {
  if (!m_Clock.SimulationRuns() || m_World == nullptr) return;
  if (!Core::CheckMainThread("Quor::FixedTimeAnimationSystem::Update")) return;
  AnimatorQuery* query = m_World->entityManager.GetQuery<AnimatorQuery>();
  if (query == nullptr) return;
  const f32 dt = m_Clock.FixedStep();
  query->ForEach([this, dt](const Zolt::Entity& entity, const MeshRenderer&, Animator& animator) {
    TickAnimator(entity, animator, dt);
  });
}

void FixedTimeAnimationSystem::StartAnimators() {
  if (m_World == nullptr || !Core::CheckMainThread("Quor::FixedTimeAnimationSystem::StartAnimators")) return;
  AnimatorQuery* query = m_World->entityManager.GetQuery<AnimatorQuery>();
  if (query == nullptr) return;
  query->ForEach([](const Zolt::Entity&, const MeshRenderer&, Animator& animator) { animator.Start(); });
}

bool FixedTimeAnimationSystem::OnPlayInit(void* context, PlayInit) {
  static_cast<FixedTimeAnimationSystem*>(context)->StartAnimators();
  return false;
}

void FixedTimeAnimationSystem::TickAnimator(const Zolt::Entity&, Animator& animator, f32 dt) {
  using namespace AnimatorRules;
  // Held for the whole step, because the state and transition pointers found below point into this
  // controller.
  const std::shared_ptr<AnimationController> controller = AnimationController::FromHandle(animator.Controller);
  if (!controller || controller->AnimationStates.empty()) return;
  if (!animator.Start()) return;

  const AnimationState* state = FindState(*controller, animator.currentState);
  if (state == nullptr) return;
  const std::shared_ptr<Animation> clip = PlayableClip(*state);
  if (!clip) return;
  const f32 rate1 = Rate(*state, clip->clip);
  // Taken before the advance on purpose of order: with time 0.5, dt 0.25, no wrap and ExitTime
  // 0.75, a FixedDuration transition passes in this step, while a normalised one still sees the
  // time from before it.
  const f32 norm1 = NormalisedTime(animator.stateTime, rate1, clip->clip);
  animator.stateTime = AdvanceStateTime(animator.stateTime, rate1, clip->clip, state->Loop, dt);

  if (!animator.nextState.empty()) {
    const AnimationTransition* transition = FindTransition(*state, animator.nextState);
    const AnimationState* next = FindState(*controller, animator.nextState);
    if (transition == nullptr || next == nullptr) {
      // Nothing leads there any more (an edited controller, a target naming no state): the
      // transition is dropped and the current state plays on.
      animator.nextState.clear();
      animator.nextStateTime = 0.0f;
      return;
    }
    const std::shared_ptr<Animation> nextClip = PlayableClip(*next);
    // The current state's time has already moved by now, so an unloaded next clip holds back only
    // the transition.
    if (!nextClip) return;
    const f32 rate2 = Rate(*next, nextClip->clip);
    const f32 norm2 = NormalisedTime(animator.nextStateTime, rate2, nextClip->clip);
    animator.nextStateTime = AdvanceStateTime(animator.nextStateTime, rate2, nextClip->clip, next->Loop, dt);
    const f32 progress = transition->FixedDuration ? animator.nextStateTime : norm2;
    if (progress >= transition->TransitionDuration) {  // a NaN progress never completes
      // A moved-from string has no specified content, so the clear is needed: an empty nextState
      // is what marks that no transition is under way.
      animator.currentState = std::move(animator.nextState);
      animator.nextState.clear();
      animator.stateTime = animator.nextStateTime;
      animator.nextStateTime = 0.0f;
    }
    return;
  }

  for (const auto& [target, transition] : state->Transitions) {
    if (transition.Mute) continue;
    // A target that names no state (deleted in the editor, a hand-made file) is never taken: it
    // would consume the triggers and override a transition that can complete.
    if (FindState(*controller, transition.To) == nullptr) continue;
    bool passes = true;
    for (const Condition& condition : transition.Conditions) {
      if (!ConditionHolds(condition, animator.parameters)) {
        passes = false;
        break;
      }
    }
    if (passes && transition.HasExitTime) {
      const f32 exit = transition.FixedDuration ? animator.stateTime : norm1;
      passes = exit >= transition.ExitTime;  // a NaN exit value fails
    }
    if (!passes) continue;
    for (const Condition& condition : transition.Conditions) {
      if (condition.Value.Type != ParameterType::Trigger) continue;
      // Looked up with find, since operator[] would add a missing parameter. The flag is cleared
      // inside the walk, so transitions tested later in this step already see it as 0.
      const auto parameter = animator.parameters.find(condition.ParameterName);
      if (parameter != animator.parameters.end()) parameter->second.Value.SetFirstByte(0);
    }
    // nextStateTime is not set here; the branches above that empty nextState also zero it, and a
    // new transition relies on that.
    animator.nextState = transition.To;
  }
}

}  // namespace Quor
