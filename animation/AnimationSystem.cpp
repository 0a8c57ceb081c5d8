// The animators' skinning pose, every frame.
#include "animation/AnimationSystem.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "animation/AnimatorQuery.h"
#include "animation/AnimatorRules.h"
#include "animation/SkinningPose.h"
#include "core/Scheduler.h"
#include "ecs/World.h"
#include "graphics/RendererState.h"
#include "resources/Model.h"

namespace Quor {

// Turns each animator's state names and times into bone matrices on its entity's render instance.
// Update walks the query and hands every match to PoseAnimator, which takes clips, rates and
// sample times from AnimatorRules and passes them to the bone functions. The animator is only read
// here. The matrices stay in the instance between frames, so a frame that returns early shows the
// previous pose. For that reason Init also subscribes a removal handler, which undoes the pose
// once no animator is left to replace it.
AnimationSystem::AnimationSystem(Zolt::World* world, SimulationClock clock) : m_World(world), m_Clock(clock) {}

// The Empty test keeps a second Init from subscribing twice. The handler receives `this` as its
// raw context pointer, so the system must stay at the same address while subscribed.
void AnimationSystem::Init() {
  if (m_Subscriptions.Empty()) m_Subscriptions.Add<Zolt::ComponentRemoved<Animator>>(&OnAnimatorRemoved, this);
}

void AnimationSystem::Shutdown() { m_Subscriptions.Clear(); }

void AnimationSystem::Update() {
  if (!m_Clock.SimulationRuns() || m_World == nullptr) return;
  if (!Core::CheckMainThread("Quor::AnimationSystem::Update")) return;
  AnimatorQuery* query = m_World->entityManager.GetQuery<AnimatorQuery>();
  if (query == nullptr) return;
  query->ForEach([this](const Zolt::Entity& entity, const MeshRenderer&, Animator& animator) {
    PoseAnimator(entity, animator);
  });
}

// Every look-up that can fail comes before the first write to the render instance, so an early
// return never leaves a half-written pose.
void AnimationSystem::PoseAnimator(const Zolt::Entity& entity, const Animator& animator) {
  using namespace AnimatorRules;
  // This shared pointer keeps the controller alive while state, transition and next point into its
  // maps.
  const std::shared_ptr<AnimationController> controller = AnimationController::FromHandle(animator.Controller);
  if (!controller || controller->AnimationStates.empty()) return;
  const auto found = Vantor::geometryInstances.find(entity.id);
  if (found == Vantor::geometryInstances.end() || !found->second) return;
  const std::shared_ptr<Vantor::GeometryInstance> instance = found->second;
  Vantor::RenderInfo& info = instance->renderInfo;

  const AnimationState* state = FindState(*controller, animator.currentState);
  if (state == nullptr) return;
  const std::shared_ptr<Animation> clip = PlayableClip(*state);
  if (!clip) return;
  // With a rate of 25 ticks per second and a 50-tick clip, a state time of 3 s gives 75 ticks: a
  // looping state samples tick 25, a non-looping one tick 50.
  const f32 t1 = SampleTime(animator.stateTime, Rate(*state, clip->clip), clip->clip, state->Loop);

  const AnimationTransition* transition =
      animator.nextState.empty() ? nullptr : FindTransition(*state, animator.nextState);
  // The target is looked up only after a transition was found, so testing next alone covers both
  // pointers in the branch below.
  const AnimationState* next = transition != nullptr ? FindState(*controller, animator.nextState) : nullptr;
  const Core::Math::Mat4x4 identity = Core::Math::Mat4x4::Identity();
  if (next != nullptr) {
    const std::shared_ptr<Animation> nextClip = PlayableClip(*next);
    if (!nextClip) return;  // the target is not loaded yet: this frame keeps the last pose
    const f32 rate2 = Rate(*next, nextClip->clip);
    const f32 t2 = SampleTime(animator.nextStateTime, rate2, nextClip->clip, next->Loop);
    // TransitionDuration is in seconds with FixedDuration, otherwise a fraction of the target
    // clip. For 0.5 s at 25 ticks per second in a 50-tick clip, progress is 0.5 or 0.25; a
    // TransitionDuration of 0.5 then gives a blend of 1 or 0.5.
    const f32 progress = transition->FixedDuration ? animator.nextStateTime
                                                   : NormalisedTime(animator.nextStateTime, rate2, nextClip->clip);
    f32 blend = transition->TransitionDuration > 0.0f ? progress / transition->TransitionDuration : 1.0f;
    // NaN has to be tested first, because std::clamp would hand it through unchanged.
    blend = std::isnan(blend) ? 1.0f : std::clamp(blend, 0.0f, 1.0f);
    info.rootTransform = identity;
    BlendBoneTransforms(info.skeleton, info.skeleton.rootNode, clip->clip, nextClip->clip, t1, t2, blend, identity);
    return;
  }
  info.rootTransform = identity;
  ComputeBoneTransforms(info.skeleton, info.skeleton.rootNode, clip->clip, t1, identity);
}

bool AnimationSystem::OnAnimatorRemoved(void* context, Zolt::ComponentRemoved<Animator> event) {
  if (!Core::CheckMainThread("Quor::AnimationSystem::OnAnimatorRemoved")) return false;
  const auto found = Vantor::geometryInstances.find(event.entity);
  if (found == Vantor::geometryInstances.end() || !found->second) return false;
  Vantor::RenderInfo& info = found->second->renderInfo;
  for (BoneInfo& bone : info.skeleton.bones) bone.finalMatrix = Core::Math::Mat4x4::Identity();
  // The pose had replaced the model's root-node transform; the bind pose has it again.
  const AnimationSystem* system = static_cast<const AnimationSystem*>(context);
  // Without a system or a MeshRenderer only the bones are reset, and the root transform stays as
  // it is.
  const MeshRenderer* renderer =
      system != nullptr ? Zolt::World::GetComponent<MeshRenderer>(system->m_World, event.entity) : nullptr;
  if (renderer != nullptr && renderer->Mesh == VT::MeshID::CUSTOM_MODEL) {
    const std::shared_ptr<Model> model = renderer->Model.Get<Model>();
    // The acquire load orders the flag before the read of the model's root-node transform.
    if (model && model->loaded.load(std::memory_order_acquire)) info.rootTransform = model->GetRootNodeTransform();
  }
  return false;
}

}  // namespace Quor
