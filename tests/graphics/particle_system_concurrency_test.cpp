// The particle system's passes as scheduler jobs: emitters in four archetypes set up and stepped
// by the workers and this thread at once, spiral emitters among them sharing the spiral phase;
// each emitter's records stay its own.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "graphics/GeometryInstance.h"
#include "graphics/ParticleSystem.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/SceneManager.h"
#include "support/RenderWorld.h"

namespace {

using Core::Math::Vec3;
using Quor::ParticleEmitter;

TEST(ParticleSystemConcurrency, ManyEmittersSteppedAtOnceEachFillTheirOwnRecords) {
  VantorTest::StartSchedulerWorkersOnce();
  VantorTest::RenderWorld scene;
  SceneManager scenes;
  scenes.paused = false;
  f32 fixedStep = 1.0f / 60.0f;
  Quor::ParticleSystem system(scene.world, Quor::SimulationClock{&scenes, &fixedStep});
  system.Init();

  const std::vector<u64> ids = VantorTest::InFourArchetypes<ParticleEmitter>(scene, 40);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const u64 id = ids[i];
    Zolt::World::AddComponent<Quor::MeshRenderer>(scene.world, id);
    ParticleEmitter& e = *scene.Get<ParticleEmitter>(id);
    e.spawnType = i % 2 == 0 ? Particle::SPAWN_AREA::SPIRAL : Particle::SPAWN_AREA::SPHERE;
    e.spawnShape = Particle::SPAWN_SHAPE::CONE;
    e.spawnRate = 0.01f;  // a burst every other step...
    e.lifeTimeRange = {0.05f, 0.1f};
    e.particlesPerSpawn = 4;
    e.loop = i % 3 != 0;  // ...and some one-shot emitters
    scene.Get<Quor::Transform>(id)->SetPosition({static_cast<f32>(i) * 100.0f, 0.0f, 0.0f});
    Vantor::CreateGeometryInstance(Vantor::GeometryInstance{}, id);
  }
  Core::Event::Publish(PlayInit{});
  for (int step = 0; step < 20; ++step) system.Update();

  for (std::size_t i = 0; i < ids.size(); ++i) {
    const ParticleEmitter& e = *scene.Get<ParticleEmitter>(ids[i]);
    const std::vector<Vantor::InstanceData>& records = Vantor::geometryInstances.at(ids[i])->instanceData;
    ASSERT_EQ(records.size(), e.liveCount) << i;
    if (e.loop) {
      EXPECT_GT(e.liveCount, 0u) << i;
    }
    for (const Vantor::InstanceData& r : records) {
      // Every particle is near its own emitter (100 units from the next one).
      const Vec3 at(r.matrix(0, 3), r.matrix(1, 3), r.matrix(2, 3));
      EXPECT_LT(std::abs(at.x - static_cast<f32>(i) * 100.0f), 2.0f) << i;
    }
  }
  system.Shutdown();
}

}  // namespace
