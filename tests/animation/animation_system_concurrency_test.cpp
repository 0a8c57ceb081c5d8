// The animation systems run on the main thread while the clips and controllers they name load
// in worker jobs: a controller or clip is used only once its `loaded` flag is set, so no system
// reads a record a job is still filling (ThreadSanitizer checks), and every animator ends up
// playing and posed.
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "animation/AnimationResourceTypes.h"
#include "animation/AnimationSystem.h"
#include "animation/Animator.h"
#include "animation/FixedTimeAnimationSystem.h"
#include "graphics/MeshRenderer.h"
#include "graphics/RendererState.h"
#include "resources/ResourceManager.h"
#include "scene/SceneManager.h"
#include "tests/animation/support/ClipSamples.h"
#include "tests/graphics/support/RenderWorld.h"
#include "tests/resources/support/AssetsFolder.h"

namespace {

// The controller JSON below spells this GUID out as 600, so the two must change together or the
// state loses its clip.
constexpr u64 kClip = 600;
constexpr u64 kController = 601;
constexpr int kAnimators = 16;

TEST(AnimationSystemConcurrencyTest, SystemsUseOnlyWhatHasFinishedLoadingInTheJobs) {
  TestSupport::AssetsFolder assets;
  Core::Scheduler scheduler{3};
  ResourceManager manager{scheduler};
  RegisterResourceReflection();
  Quor::RegisterAnimationReflection();
  manager.RegisterType(kAnimationResourceType);
  manager.RegisterType(kAnimationControllerResourceType);
  ResourceManager::SetActive(&manager);
  // Workers are numbered from 1 up to and including WorkerCount. They start after the types are
  // registered and the manager is active, so no job on them can run ahead of that set-up.
  for (u32 n = 1; n <= scheduler.WorkerCount(); ++n) scheduler.StartWorker(n);

  AnimationClip clip = TestSupport::EmptyClip("Walk", 10.0, 0.0);
  AnimationChannel& bone = clip.channels["Bone"];
  // Bone slides from x = 1 at tick 0 to x = 3 at tick 10, passing 2 at tick 5. A posed bone
  // therefore has x of at least 1, which the identity matrix (x = 0) can't show.
  bone.positionKeys = {{0.0, {1.0f, 0.0f, 0.0f}}, {10.0, {3.0f, 0.0f, 0.0f}}};
  bone.rotationKeys = {{0.0, Core::Math::Quaternion()}};
  bone.scaleKeys = {{0.0, {1.0f, 1.0f, 1.0f}}};
  assets.Write("Assets/Walk.modelanim", TestSupport::ClipBytes(clip));
  assets.Write("Assets/Walk.modelanim.meta", TestSupport::MetaText(kClip, 3));
  manager.CreateResource("Assets/Walk.modelanim");
  assets.Write("Assets/Crowd.animcon",
               R"({"AnimationController": {"AnimationStates": [{"Key": "Walk", "Value": {"Clip": {"Extension": ".modelanim", "GUID": 600}}}], "StartingState": "Walk"}})");
  assets.Write("Assets/Crowd.animcon.meta", TestSupport::MetaText(kController, 3));
  manager.CreateResource("Assets/Crowd.animcon");

  {
    VantorTest::RenderWorld scene;
    SceneManager scenes;
    scenes.paused = false;
    f32 step = 0.02f;
    // The clock takes the addresses of scenes and step, so both are declared before it and outlive
    // the systems using it.
    const Quor::SimulationClock clock{&scenes, &step};
    Quor::FixedTimeAnimationSystem fixed(scene.world, clock);
    Quor::AnimationSystem poses(scene.world, clock);
    fixed.Init();
    poses.Init();
    std::vector<std::shared_ptr<Vantor::GeometryInstance>> instances;
    for (int i = 0; i < kAnimators; ++i) {
      const u64 id = scene.Create<Quor::MeshRenderer, Quor::Animator>();
      // Only the GUID is set and nothing here calls Start, so playback has to begin through the
      // system updates once the controller is ready.
      scene.Get<Quor::Animator>(id)->Controller.SetGUID(kController);
      auto instance = std::make_shared<Vantor::GeometryInstance>();
      ModelSkeleton& s = instance->renderInfo.skeleton;
      s.rootNode.name = "Root";
      s.rootNode.transform = Core::Math::Mat4x4::Identity();
      // The node name must match both the clip's channel and the key in boneIndices. With identity
      // matrices everywhere else, the final matrix holds just the animated transform.
      s.rootNode.children.push_back({"Bone", Core::Math::Mat4x4::Identity(), {}});
      s.globalInverse = Core::Math::Mat4x4::Identity();
      s.bones.resize(1);
      s.bones[0].offsetMatrix = Core::Math::Mat4x4::Identity();
      s.bones[0].finalMatrix = Core::Math::Mat4x4::Identity();
      s.boneIndices = {{"Bone", 0}};
      Vantor::geometryInstances[id] = instance;
      instances.push_back(instance);
    }
    // The controller loads in a job, then (through Prepare) the clip in another, while the
    // main thread keeps running frames.
    manager.LoadAllResources(true);
    int frames = 0;
    auto posed = [&] {
      for (const auto& instance : instances) {
        // Element 12 is the x translation. The negated comparison also counts NaN as not posed,
        // which a plain less-than would let through.
        if (!(instance->renderInfo.skeleton.bones[0].finalMatrix.m[12] >= 1.0f)) return false;
      }
      return true;
    };
    // The frame limit turns a load that never completes into a failed expectation instead of a
    // hang.
    while (!posed() && frames < 100000) {
      fixed.Update();
      poses.Update();
      ++frames;
      std::this_thread::yield();
    }
    EXPECT_TRUE(posed()) << frames << " frames";
    for (const auto& instance : instances) {
      // Infinity would satisfy the threshold in posed, so finiteness is checked separately.
      EXPECT_TRUE(std::isfinite(instance->renderInfo.skeleton.bones[0].finalMatrix.m[12]));
    }
    poses.Shutdown();
    fixed.Shutdown();
  }
  manager.Shutdown();
  // The manager is a local, so the global pointer is cleared before it goes out of scope.
  ResourceManager::SetActive(nullptr);
}

}  // namespace
