// The animation systems' test scene.
#include "tests/animation/support/AnimatorScene.h"

#include <gtest/gtest.h>

#include "animation/Animation.h"
#include "graphics/MeshRenderer.h"
#include "graphics/RendererState.h"

namespace TestSupport {

// The clock is given the addresses of this object's own members, so a test that changes
// scenes.paused or fixedStep afterwards changes what the clock points at.
AnimatorScene::AnimatorScene() {
  scenes.paused = false;
  clock.sceneManager = &scenes;
  clock.fixedDeltaTime = &fixedStep;
}

u64 AnimatorScene::AddClip(const std::string& name, f64 duration, f64 ticksPerSecond,
                           const std::map<std::string, AnimationChannel>& channels) {
  AnimationClip clip;
  clip.name = name;
  clip.duration = duration;
  clip.ticksPerSecond = ticksPerSecond;
  for (const auto& [node, channel] : channels) clip.channels[node] = channel;
  // The counter goes into both the GUID and the file name, so clips of the same name stay apart: a
  // first clip "Walk" gets GUID 5001 and "Assets/Walk1.modelanim". Controller GUIDs must keep
  // clear of this range.
  const u64 guid = 5000 + static_cast<u64>(++m_Files);
  project.AddClip("Assets/" + name + std::to_string(m_Files) + ".modelanim", clip, guid);
  project.Load(guid);
  EXPECT_NE(project.Get<Animation>(guid), nullptr);
  EXPECT_TRUE(project.Get<Animation>(guid)->loaded) << name;
  return guid;
}

std::shared_ptr<AnimationController> AnimatorScene::AddController(u64 guid) {
  project.AddFile("Assets/Controller" + std::to_string(guid) + ".animcon", R"({"AnimationController": {}})", guid);
  project.Load(guid);
  std::shared_ptr<AnimationController> controller = project.Get<AnimationController>(guid);
  // A failed expectation does not end the function, so the pointer returned can still be null.
  EXPECT_TRUE(controller && controller->Prepare());
  return controller;
}

AnimationState& AnimatorScene::AddState(AnimationController& controller, const std::string& name, u64 clip,
                                        bool loop) {
  // Creates the state or picks up the one already stored under this name.
  AnimationState& state = controller.AnimationStates[name];
  if (clip != 0) state.Clip.SetGUID(clip);
  state.Loop = loop;
  // The first state added becomes the starting one unless the controller already names another.
  if (controller.StartingState.empty()) controller.StartingState = name;
  return state;
}

u64 AnimatorScene::AnimatedEntity(u64 controller) {
  const u64 id = scene.Create<Quor::MeshRenderer, Quor::Animator>();
  AnimatorOf(id).Controller.SetGUID(controller);
  return id;
}

// The entity must have an Animator, because the result is dereferenced unchecked.
Quor::Animator& AnimatorScene::AnimatorOf(u64 id) { return *scene.Get<Quor::Animator>(id); }

Vantor::GeometryInstance& AnimatorScene::InstanceFor(u64 id, const ModelSkeleton& skeleton) {
  auto instance = std::make_shared<Vantor::GeometryInstance>();
  instance->renderInfo.skeleton = skeleton;
  // Replaces an earlier instance of the same entity; the table's shared pointer keeps the returned
  // reference valid after this function ends.
  Vantor::geometryInstances[id] = instance;
  return *instance;
}

AnimationParameter Parameter(ParameterType type, i32 bits) {
  AnimationParameter p;
  p.Type = type;
  // Stores the bits without conversion: for a Float parameter 1.0 is passed as 0x3F800000, not as
  // 1.
  p.Value.SetIntValue(bits);
  return p;
}

AnimationParameter FloatParameter(f32 value) {
  AnimationParameter p;
  p.Type = ParameterType::Float;
  p.Value.SetFloatValue(value);
  return p;
}

}  // namespace TestSupport
