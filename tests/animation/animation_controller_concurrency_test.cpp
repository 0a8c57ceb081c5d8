// Controllers load and unload in worker jobs while the main thread changes handle counts: the load
// jobs only parse, Prepare fills the clip handles on the main thread, and the unload jobs save
// without copying a handle, so no count is changed off the main thread (ThreadSanitizer checks).
#include "animation/AnimationController.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "animation/AnimationResourceTypes.h"
#include "animation/Animator.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"
#include "tests/animation/support/ClipSamples.h"
#include "tests/resources/support/AssetsFolder.h"

namespace {

constexpr u64 kClip = 500;
constexpr int kControllers = 8;

TEST(AnimationControllerConcurrencyTest, LoadsAndSavesInJobsChangeNoCountOffTheMainThread) {
  TestSupport::AssetsFolder assets;
  Core::Scheduler scheduler{3};
  ResourceManager manager{scheduler};
  RegisterResourceReflection();
  Quor::RegisterAnimationReflection();
  manager.RegisterType(kAnimationResourceType);
  manager.RegisterType(kAnimationControllerResourceType);
  ResourceManager::SetActive(&manager);
  for (u32 n = 1; n <= scheduler.WorkerCount(); ++n) scheduler.StartWorker(n);

  assets.Write("Assets/Walk.modelanim", TestSupport::ClipBytes(TestSupport::EmptyClip("Walk", 10.0, 0.0)));
  assets.Write("Assets/Walk.modelanim.meta", TestSupport::MetaText(kClip, 3));
  manager.CreateResource("Assets/Walk.modelanim");
  const std::string text = R"({"AnimationController": {"AnimationStates": [{"Key": "Walk", "Value": {"Clip": {"Extension": ".modelanim", "GUID": 500}}}], "StartingState": "Walk"}})";
  std::vector<u64> guids;
  for (int c = 0; c < kControllers; ++c) {
    const std::string path = "Assets/C" + std::to_string(c) + ".animcon";
    assets.Write(path, text);
    guids.push_back(manager.CreateResource(path));
  }

  for (int round = 0; round < 3; ++round) {
    {
      std::vector<Quor::Animator> animators(kControllers);
      for (int c = 0; c < kControllers; ++c) animators[c].Controller.SetGUID(guids[c]);
      manager.LoadAllResources(true);
      // The loads parse on the workers while the main thread copies clip handles.
      int started = 0;
      while (started < kControllers) {
        started = 0;
        for (Quor::Animator& a : animators) started += a.Start() ? 1 : 0;
        ResourceHandle copy = ResourceHandle::ConstructFromGUID(kClip);
        ResourceHandle another(copy);
        std::this_thread::yield();
      }
      EXPECT_EQ(manager.requiredCounts.at(kClip), kControllers);
    }
    // No animator holds a controller now: the unload jobs save them while counts keep changing.
    manager.LoadAllResources(true);
    while (manager.loadsInFlight.load() != 0) {
      ResourceHandle copy = ResourceHandle::ConstructFromGUID(kClip);
      ResourceHandle another(copy);
    }
    for (u64 guid : guids) EXPECT_FALSE(manager.FindResource(guid)->loaded);
  }
  EXPECT_EQ(manager.requiredCounts.at(kClip), kControllers);  // the unloaded controllers keep their clips
  EXPECT_NE(assets.Read("Assets/C0.animcon").find("\"StartingState\": \"Walk\""), std::string::npos);
  manager.Shutdown();
  ResourceManager::SetActive(nullptr);
}

}  // namespace
