// The camera system's parallel pass on the scheduler with its workers running: cameras in
// several archetypes claiming the main role in the same frame (the switch happens after the
// pass, on this thread).
#include <vector>

#include <gtest/gtest.h>

#include "graphics/CameraSystem.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Transform.h"
#include "support/RenderWorld.h"

namespace {

using Quor::Camera;
using Quor::Transform;

TEST(CameraSystemConcurrency, ClaimsFromManyJobsLeaveOneMainCamera) {
  VantorTest::StartSchedulerWorkersOnce();
  VantorTest::RenderWorld scene;
  Quor::CameraSystem system{scene.link};
  system.Init();
  const std::vector<u64> ids = VantorTest::InFourArchetypes<Camera>(scene, 16);
  system.Update();

  for (int frame = 0; frame < 20; ++frame) {
    // Every fifth camera claims the main role, from every archetype.
    for (std::size_t i = static_cast<std::size_t>(frame) % 5; i < ids.size(); i += 5) {
      scene.Get<Camera>(ids[i])->SetSetThisAsMainCamera(true);
      scene.Get<Transform>(ids[i])->SetPosition({static_cast<f32>(i), 0.0f, 0.0f});
    }
    system.Update();
    const std::vector<u64>& list = Vantor::frameBufferCameras[Vantor::kGameViewFrameBuffer];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), system.mainCamera);
  }
  system.Update();
  int flagged = 0;
  for (const u64 id : ids) {
    const Camera& c = *scene.Get<Camera>(id);
    EXPECT_EQ(c.MainCameraID, system.mainCamera);
    flagged += c.SetThisAsMainCamera ? 1 : 0;
  }
  EXPECT_EQ(flagged, 1) << "only the main camera keeps the flag";
  system.Shutdown();
}

}  // namespace
