// The light system's parallel pass on the scheduler with its workers running: every light record
// of many archetypes filled by its archetype's job, the optimizer's switch-offs undone.
#include <vector>

#include <gtest/gtest.h>

#include "graphics/LightSystem.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Transform.h"
#include "support/RenderWorld.h"

namespace {

using Quor::Light;
using Quor::Transform;

TEST(LightSystemConcurrency, EveryRecordIsFilledByItsArchetypesJob) {
  VantorTest::StartSchedulerWorkersOnce();
  VantorTest::RenderWorld scene;
  Quor::LightSystem system{scene.link};
  system.Init();
  const std::vector<u64> ids = VantorTest::InFourArchetypes<Light>(scene, 64);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    scene.Get<Transform>(ids[i])->SetPosition({static_cast<f32>(i), 1.0f, 2.0f});
    scene.Get<Light>(ids[i])->SetIntensity(static_cast<f32>(i));
  }
  for (int frame = 0; frame < 3; ++frame) {
    for (const u64 id : ids) Vantor::GetLight(id)->enabled = 0;  // the optimizer's work
    system.Update();
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Vantor::RenderLight& r = *Vantor::GetLight(ids[i]);
    EXPECT_EQ(r.position, Core::Math::Vec3(static_cast<f32>(i), 1.0f, 2.0f));
    EXPECT_FLOAT_EQ(r.intensity, static_cast<f32>(i));
    EXPECT_EQ(r.enabled, 1);
    EXPECT_FALSE(scene.Get<Light>(ids[i])->dirty);
  }
  system.Shutdown();
}

}  // namespace
