// The particle system: pool sizes and their clamp, the spawn timing at the fixed step, ageing and
// death, the instance records (T x R x S and colour), play start for looping and one-shot
// emitters, play-once requests, pause, single steps and stop, disabled emitters, the plain fixed
// step whatever the time scale, and (on the EGL context) particles of a moved and turned emitter
// drawn where they are, on the grouped and the per-instance path.
#include "graphics/ParticleSystem.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "core/Event.h"
#include "core/MathFunctions.h"
#include "graphics/Frame.h"
#include "graphics/GeometryInstance.h"
#include "graphics/LightsCameras.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/SceneManager.h"
#include "support/DemoScene.h"
#include "support/FrameTest.h"
#include "support/RenderWorld.h"
#include "support/TestFiles.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;
using Particle::SPAWN_AREA;
using Quor::ParticleEmitter;
using Quor::ParticleSystem;

constexpr f32 kStep = 1.0f / 60.0f;

// An emitter at rest at the origin (spawn POINT) whose particles live exactly `life` seconds.
ParticleEmitter Fixed(f32 life, bool loop = true, bool playOnAwake = true) {
  ParticleEmitter e;
  e.spawnType = SPAWN_AREA::POINT;
  e.lifeTimeRange = {life, life};
  e.loop = loop;
  e.playOnAwake = playOnAwake;
  return e;
}

TEST(ParticlePool, TheSizeFollowsTheSettingsAndIsClampedWithAWarning) {
  struct Case {
    const char* what;
    f32 rate;
    Core::Math::Vec2 life;
    u32 perSpawn;
    u32 pool;
    bool warns;
  };
  const u32 max = ParticleEmitter::kMaxParticles;
  for (const Case& c : {Case{"default", 0.1f, {1, 3}, 1, 30, false},
                        Case{"a burst outlives every life", 5.0f, {1, 3}, 4, 4, false},
                        Case{"three per burst", 0.1f, {1, 3}, 3, 90, false},
                        Case{"at the maximum", 1.0f, {1, 4}, max / 4, max, false},
                        Case{"rate 0", 0.0f, {1, 3}, 1, max, true},
                        Case{"negative rate", -1.0f, {1, 3}, 1, max, true},
                        Case{"tiny rate", 1e-9f, {1, 3}, 1, max, true},
                        Case{"huge Particle/Spawn", 0.1f, {1, 3}, 4000000000u, max, true},
                        Case{"huge burst outliving every life", 5.0f, {1, 3}, 4000000000u, max, true},
                        Case{"life not a number", 0.1f, {1, NAN}, 1, max, true},
                        Case{"no life", 0.1f, {0, 0}, 2, 2, false},
                        Case{"no particles per burst", 0.1f, {1, 3}, 0, 0, false}}) {
    ParticleEmitter e;
    e.spawnRate = c.rate;
    e.lifeTimeRange = c.life;
    e.particlesPerSpawn = c.perSpawn;
    VantorTest::AppLogCapture log;
    ParticleSystem::ResetEmitter(e, 77);
    EXPECT_EQ(e.maxParticles, c.pool) << c.what;
    EXPECT_EQ(e.particles.size(), c.pool) << c.what;
    const std::string text = log.Text();
    EXPECT_EQ(text.find("ParticleEmitter of entity 77") != std::string::npos, c.warns) << c.what << ": " << text;
  }
  // The reset itself.
  ParticleEmitter e;
  e.liveCount = 5;
  e.playOnAwake = false;
  e.running = e.emitting = true;
  ParticleSystem::ResetEmitter(e);
  EXPECT_EQ(e.liveCount, 0u);
  EXPECT_FLOAT_EQ(e.spawnTimer, 999.9f);
  EXPECT_FALSE(e.running || e.emitting);
  for (const Quor::ParticleRecord& p : e.particles) EXPECT_FALSE(p.alive);
}

// A world with emitters that have render records, the scene manager's play flags and the system.
class ParticleSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    scenes.paused = false;
    scenes.playing = true;
    system.Init();
  }
  void TearDown() override { system.Shutdown(); }

  // An emitter entity with `emitter` at `position` and a render record.
  u64 Emitter(const ParticleEmitter& emitter, const Vec3& position = {0, 0, 0}) {
    const u64 id = scene.Create<Quor::Transform, Quor::MeshRenderer, ParticleEmitter>();
    *scene.Get<ParticleEmitter>(id) = emitter;
    scene.Get<Quor::Transform>(id)->SetPosition(position);
    Vantor::CreateGeometryInstance(Vantor::GeometryInstance{}, id);
    return id;
  }
  ParticleEmitter& Of(u64 id) { return *scene.Get<ParticleEmitter>(id); }
  std::vector<Vantor::InstanceData>& Records(u64 id) { return Vantor::geometryInstances.at(id)->instanceData; }
  Vantor::RenderInfo& Info(u64 id) { return Vantor::geometryInstances.at(id)->renderInfo; }

  VantorTest::RenderWorld scene;
  SceneManager scenes;
  f32 fixedStep = kStep;
  ParticleSystem system{scene.world, Quor::SimulationClock{&scenes, &fixedStep}};
};

TEST_F(ParticleSystemTest, ADefaultEmitterSpawnsAtTheFirstStepAndThenEveryEighth) {
  ParticleEmitter e;
  const u64 id = Emitter(e);
  Core::Event::Publish(PlayInit{});
  EXPECT_EQ(Of(id).maxParticles, 30u);
  std::vector<int> bursts;
  u32 live = 0;
  for (int step = 1; step <= 20; ++step) {
    system.Update();
    if (Of(id).liveCount > live) bursts.push_back(step);
    live = Of(id).liveCount;
    EXPECT_EQ(Records(id).size(), live) << "one record per live particle";
  }
  EXPECT_EQ(bursts, (std::vector<int>{1, 9, 17}));
  EXPECT_TRUE(Info(id).worldInstances);
}

TEST_F(ParticleSystemTest, RecordsAreTheParticlesWorldMatricesAndColours) {
  ParticleEmitter e = Fixed(1.0f);
  e.startColor = {1, 0, 0, 1};
  e.endColor = {0, 0, 1, 0};
  e.scaleMultiplier = {1, 3};
  e.gravity = {0, -6, 0};
  const u64 id = Emitter(e, {2, 1, -4});
  scene.Get<Quor::Transform>(id)->SetEulerAngles({0, 90, 0});
  const Quaternion q = scene.Get<Quor::Transform>(id)->GetRotation();
  Core::Event::Publish(PlayInit{});
  fixedStep = 0.25f;
  system.Update();  // born and aged a quarter of its life: a = 0.25, at rest until gravity acts
  ASSERT_EQ(Records(id).size(), 1u);
  const Vantor::InstanceData& r = Records(id)[0];
  const Mat4x4 rotation = Core::Math::QuatToMatrix(q);
  const f32 s = 1.0f * 0.75f + 3.0f * 0.25f;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(r.matrix(row, col), rotation(row, col) * s, 1e-5f);
  }
  EXPECT_EQ(Vec3(r.matrix(0, 3), r.matrix(1, 3), r.matrix(2, 3)), Vec3(2, 1, -4)) << "the translation column";
  EXPECT_EQ(r.matrix(3, 3), 1.0f);
  EXPECT_NEAR(r.color.r, 0.75f, 1e-6f);
  EXPECT_NEAR(r.color.b, 0.25f, 1e-6f);
  EXPECT_NEAR(r.color.a, 0.75f, 1e-6f);

  system.Update();  // a = 0.5: it moved by the velocity gravity gave it last step
  const Quor::ParticleRecord& p = Of(id).particles[0];
  EXPECT_NEAR(p.position.y, 1.0f - 6.0f * 0.25f * 0.25f, 1e-5f);
  EXPECT_NEAR(p.velocity.y, -6.0f * 0.5f, 1e-5f);
  EXPECT_EQ(p.rotation, q) << "born with the emitter's rotation";
}

TEST_F(ParticleSystemTest, AParticleWithNothingLeftIsDrawnOnceMoreAndDiesAtTheNextStep) {
  const u64 id = Emitter(Fixed(0.5f, false));  // one burst at play start
  fixedStep = 0.25f;
  Core::Event::Publish(PlayInit{});
  EXPECT_EQ(Of(id).liveCount, 1u) << "a one-shot emitter bursts at play start";
  EXPECT_EQ(Records(id).size(), 1u);
  system.Update();
  EXPECT_FLOAT_EQ(Of(id).particles[0].remaining, 0.25f);
  system.Update();
  EXPECT_EQ(Of(id).particles[0].remaining, 0.0f);
  EXPECT_EQ(Records(id).size(), 1u) << "0 left is still drawn";
  system.Update();
  EXPECT_EQ(Of(id).liveCount, 0u);
  EXPECT_TRUE(Records(id).empty());
  system.Update();
  EXPECT_FALSE(Of(id).running) << "idle again once the last particle died";
}

TEST_F(ParticleSystemTest, ALifetimeOfZeroAndASimulationSpeedOfZeroGiveNoNaN) {
  ParticleEmitter instant = Fixed(0.0f, false);
  ParticleEmitter frozen = Fixed(1.0f);
  frozen.simulationSpeed = 0.0f;
  frozen.spawnShape = Particle::SPAWN_SHAPE::RANDOM;
  const u64 a = Emitter(instant);
  const u64 b = Emitter(frozen);
  Core::Event::Publish(PlayInit{});  // `instant` bursts with dt 0: a = 1, not 0 / 0
  ASSERT_EQ(Records(a).size(), 1u);
  for (const f32 v : Records(a)[0].matrix.m) EXPECT_TRUE(std::isfinite(v));
  EXPECT_TRUE(std::isfinite(Records(a)[0].color.r));
  system.Update();
  EXPECT_EQ(Of(a).liveCount, 0u);

  // Speed 0: the first burst still comes, then nothing moves, ages or spawns.
  ASSERT_EQ(Of(b).liveCount, 1u);
  const Vec3 born = Of(b).particles[0].position;
  for (int i = 0; i < 30; ++i) system.Update();
  EXPECT_EQ(Of(b).liveCount, 1u);
  EXPECT_EQ(Of(b).particles[0].position, born);
  EXPECT_EQ(Of(b).particles[0].remaining, 1.0f);
}

TEST_F(ParticleSystemTest, PlayStartStatesOfLoopingAndOneShotEmitters) {
  const u64 looping = Emitter(Fixed(1.0f, true, false));  // loops whatever playOnAwake says
  const u64 oneShot = Emitter(Fixed(1.0f, false, true));
  ParticleEmitter three = Fixed(1.0f, false, false);
  three.particlesPerSpawn = 3;
  const u64 idle = Emitter(three);
  ParticleEmitter billboard = Fixed(1.0f);
  billboard.renderType = Particle::RENDER_TYPE::BILLBOARD;
  billboard.ignoreLight = true;
  const u64 flags = Emitter(billboard);
  Core::Event::Publish(PlayInit{});
  EXPECT_TRUE(Info(flags).billboard);
  EXPECT_TRUE(Info(flags).ignoreLight);
  EXPECT_FALSE(Info(looping).billboard);
  EXPECT_EQ(Of(oneShot).liveCount, 1u);
  EXPECT_FALSE(Of(oneShot).emitting);
  EXPECT_TRUE(Of(looping).emitting);

  for (int i = 0; i < 10; ++i) system.Update();
  EXPECT_GE(Of(looping).liveCount, 1u);
  EXPECT_EQ(Of(oneShot).liveCount, 1u) << "only its one burst";
  EXPECT_EQ(Of(idle).liveCount, 0u);
  EXPECT_TRUE(Records(idle).empty()) << "an idle emitter draws nothing";

  // A play-once request on the idle emitter: exactly one burst, then idle again.
  Of(idle).PlayOnce();
  system.Update();
  EXPECT_EQ(Of(idle).liveCount, 3u) << "one burst of three";
  system.Update();
  EXPECT_EQ(Of(idle).liveCount, 3u) << "and no more";
  EXPECT_FALSE(Of(idle).burstRequested || Of(idle).emitting);
  for (int i = 0; i < 70; ++i) system.Update();
  EXPECT_EQ(Of(idle).liveCount, 0u);
  EXPECT_FALSE(Of(idle).running);

  // A play-once request on a looping emitter adds a burst and leaves it emitting.
  Of(looping).PlayOnce();
  system.Update();
  EXPECT_TRUE(Of(looping).emitting);
  for (int i = 0; i < 30; ++i) system.Update();
  EXPECT_GE(Of(looping).liveCount, 2u) << "still emitting after the request";
}

TEST_F(ParticleSystemTest, PauseStepAndStop) {
  const u64 id = Emitter(Fixed(1.0f));
  Core::Event::Publish(PlayInit{});
  system.Update();
  ASSERT_EQ(Records(id).size(), 1u);
  const f32 remaining = Of(id).particles[0].remaining;

  scenes.paused = true;
  for (int i = 0; i < 5; ++i) system.Update();
  EXPECT_EQ(Of(id).particles[0].remaining, remaining) << "paused: nothing runs";
  EXPECT_EQ(Records(id).size(), 1u) << "the last step's records stay";
  scenes.stepping = true;
  system.Update();
  EXPECT_FLOAT_EQ(Of(id).particles[0].remaining, remaining - kStep) << "a requested single step";
  scenes.stepping = false;

  // Stopping is ignored (the scene reloads); later subscribers still see the event.
  struct Seen {
    static bool Handle(void* context, StopInit) {
      *static_cast<bool*>(context) = true;
      return false;
    }
  };
  bool seen = false;
  Core::Event::SubscriptionToken token = Core::Event::SubscribeToken<StopInit>(&Seen::Handle, &seen);
  Core::Event::Publish(StopInit{});
  EXPECT_TRUE(seen);
  EXPECT_EQ(Records(id).size(), 1u);
  EXPECT_FALSE(ParticleSystem::IgnoreEvent(nullptr, StopInit{}));
}

TEST_F(ParticleSystemTest, EachStepAdvancesByThePlainFixedStep) {
  // The engine runs more or fewer fixed steps for its time scale; a step itself is never scaled.
  const u64 id = Emitter(Fixed(1.0f));
  Core::Event::Publish(PlayInit{});
  fixedStep = 0.125f;
  system.Update();
  system.Update();
  EXPECT_EQ(Of(id).particles[0].remaining, 1.0f - 0.25f);
}

TEST_F(ParticleSystemTest, ADisabledEmitterKeepsItsPoolAndRecordsButIsNotStepped) {
  const u64 id = Emitter(Fixed(1.0f));
  const u64 master = Emitter(Fixed(1.0f));
  scene.Add<Zolt::MasterPrefab>(master);
  Core::Event::Publish(PlayInit{});
  EXPECT_EQ(Of(master).maxParticles, 10u) << "every emitter is reset";
  system.Update();
  EXPECT_EQ(Of(master).liveCount, 0u) << "a prefab master is not simulated";
  ASSERT_EQ(Of(id).liveCount, 1u);
  scene.Add<Zolt::Disabled>(id);
  const f32 remaining = Of(id).particles[0].remaining;
  for (int i = 0; i < 5; ++i) system.Update();
  EXPECT_EQ(Of(id).particles[0].remaining, remaining);
  EXPECT_EQ(Of(id).particles.size(), 10u);
  EXPECT_EQ(Records(id).size(), 1u);
  scene.Remove<Zolt::Disabled>(id);
  system.Update();
  EXPECT_LT(Of(id).particles[0].remaining, remaining) << "stepped again";
}

TEST_F(ParticleSystemTest, AnInactiveEmitterDrawsNothingAndLosingItsEmitterGivesTheMeshBack) {
  const u64 id = Emitter(Fixed(1.0f));
  Core::Event::Publish(PlayInit{});
  system.Update();
  ASSERT_EQ(Records(id).size(), 1u);
  Of(id).isActive = false;
  system.Update();
  EXPECT_TRUE(Records(id).empty());
  Of(id).isActive = true;
  system.Update();
  EXPECT_FALSE(Records(id).empty());

  scene.Remove<ParticleEmitter>(id);
  ASSERT_EQ(Records(id).size(), 1u);
  EXPECT_EQ(Records(id)[0].matrix, Mat4x4::Identity());
  EXPECT_FALSE(Info(id).worldInstances) << "drawn once at the entity again";

  // No render record: nothing to write to, nothing happens.
  ParticleEmitter loose = Fixed(1.0f);
  ParticleSystem::ResetEmitter(loose);
  ParticleSystem::StepEmitter(123456, Quor::Transform(), loose, kStep);
  EXPECT_EQ(loose.liveCount, 0u);
}

// Particles drawn by the frame: an emitter away from the origin and turned 90 degrees about z.
class ParticleFrame : public VantorTest::FrameTest {
protected:
  // The view pixel a world point is drawn at, by the game camera's matrices.
  static std::pair<i32, i32> PixelOf(const Vec3& p) {
    Vantor::RenderCamera& camera = Vantor::cameras.at(1);
    const Mat4x4 projection = camera.GetProjectionMatrix();
    const Mat4x4 clipFromWorld = Vantor::MultiplyColumnMajor(projection, camera.view);
    const f32* m = clipFromWorld.m;
    const f32 x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const f32 y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const f32 w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {static_cast<i32>((x / w * 0.5f + 0.5f) * 160.0f), static_cast<i32>((y / w * 0.5f + 0.5f) * 90.0f)};
  }
};

TEST_F(ParticleFrame, ParticlesOfAMovedAndTurnedEmitterAreDrawnWhereTheyAre) {
  ASSERT_TRUE(Start());
  VantorTest::AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0, 0, 12}, {0, 0, 0}, 160, 90);
  const Vec3 emitterAt(2, 1, 0);
  Quor::Transform transform;
  transform.SetEulerAngles({0, 0, 90});
  transform.SetPosition(emitterAt);
  VantorTest::MeshSpec cube;
  cube.world = transform.GetWorldMatrix();
  cube.ignoreLight = true;
  cube.hasShadow = false;
  const u64 id = 100;
  VantorTest::AddMesh(id, cube);

  ParticleEmitter emitter = Fixed(10.0f);
  emitter.scaleMultiplier = {1.2f, 1.2f};
  emitter.startColor = emitter.endColor = {1, 0, 0, 1};
  emitter.ignoreLight = true;
  ParticleSystem::ResetEmitter(emitter, id);
  ParticleSystem::SetUpEmitter(id, transform, emitter);
  ParticleSystem::StepEmitter(id, transform, emitter, kStep);
  ASSERT_EQ(Vantor::geometryInstances.at(id)->instanceData.size(), 1u);

  // Applying the emitter's matrix again would put the particle at emitter x particle = (1, 3, 0).
  const Vec3 twice(1, 3, 0);
  for (const bool grouped : {true, false}) {
    Vantor::groupedDrawing = grouped;
    Vantor::RenderFrame(false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto [x, y] = PixelOf(emitterAt);
    EXPECT_TRUE(VantorTest::Near(ViewPixel(0, x, y), {1, 0, 0, 1})) << "grouped " << grouped << " at " << x << ", " << y;
    const auto [tx, ty] = PixelOf(twice);
    EXPECT_TRUE(VantorTest::Near(ViewPixel(0, tx, ty), {0.2f, 0.2f, 0.2f, 1})) << "grouped " << grouped;
  }
  Vantor::groupedDrawing = true;
}

}  // namespace
