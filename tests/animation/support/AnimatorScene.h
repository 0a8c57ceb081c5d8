// Test helper for the animation systems: a temporary project (clips and controllers on disk,
// loaded at once), a world with the engine's type table and empty renderer tables, and a running
// simulation clock with a fixed step of 0.02 s.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "animation/AnimationController.h"
#include "animation/Animator.h"
#include "core/Types.h"
#include "graphics/GeometryInstance.h"
#include "resources/ClipData.h"
#include "scene/SceneManager.h"
#include "scene/SimulationClock.h"
#include "tests/animation/support/AnimationProject.h"
#include "tests/graphics/support/RenderWorld.h"

namespace TestSupport {

class AnimatorScene {
public:
  // The scene manager runs (not paused); the step is 0.02 s.
  AnimatorScene();

  // Writes and loads a clip of `duration` ticks at `ticksPerSecond` with `channels`; its GUID.
  u64 AddClip(const std::string& name, f64 duration, f64 ticksPerSecond,
              const std::map<std::string, AnimationChannel>& channels = {});
  // Writes, loads and prepares an empty controller under `guid`.
  std::shared_ptr<AnimationController> AddController(u64 guid);
  // Adds state `name` playing clip `clip` (0: none) to `controller`.
  AnimationState& AddState(AnimationController& controller, const std::string& name, u64 clip, bool loop = true);
  // A new entity with a MeshRenderer and an Animator running controller `guid`.
  u64 AnimatedEntity(u64 controller);
  // The entity's animator.
  Quor::Animator& AnimatorOf(u64 id);
  // A render instance for entity `id` whose skeleton is `skeleton`.
  Vantor::GeometryInstance& InstanceFor(u64 id, const ModelSkeleton& skeleton = ModelSkeleton());

  AnimationProject project;         // first: the active resource manager
  VantorTest::RenderWorld scene;    // the world and the renderer tables
  SceneManager scenes;              // the play flags
  f32 fixedStep = 0.02f;            // the engine's fixed step
  Quor::SimulationClock clock;      // over the two above

private:
  int m_Files = 0;
};

// A parameter of `type` holding `bits` as its four bytes (an int, or a float's bits).
AnimationParameter Parameter(ParameterType type, i32 bits);
// A float parameter.
AnimationParameter FloatParameter(f32 value);

}  // namespace TestSupport
