// The particle emitter: its defaults, reflection and file form (typo keys, enumerators by name),
// the 15-bit random numbers, where each spawn area puts a new particle and which way each shape
// sends it, the shared spiral phase, and the script interface's calls.
#include "graphics/ParticleEmitter.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rttr/type>

#include "core/MathFunctions.h"
#include "core/Reflection.h"
#include "scene/Transform.h"
#include "support/RenderWorld.h"
#include "support/TestResources.h"

namespace {

using Core::Math::Quaternion;
using Core::Math::Vec3;
using Particle::RENDER_TYPE;
using Particle::SPAWN_AREA;
using Particle::SPAWN_SHAPE;
using Quor::ParticleEmitter;
using Quor::ParticleRecord;

// Slack for positions and directions that went through f32 rotation and trigonometry.
constexpr f32 kEps = 1e-4f;

// An emitter entity's transform at `position`, turned by Euler angles `degrees`.
Quor::Transform At(const Vec3& position, const Vec3& degrees = {0, 0, 0}) {
  Quor::Transform t;
  t.SetEulerAngles(degrees);
  t.SetPosition(position);
  return t;
}

TEST(ParticleEmitterComponent, DefaultsAndReflection) {
  VantorTest::RenderWorld scene;  // registers the reflection
  const ParticleEmitter e;
  EXPECT_TRUE(e.isActive && e.playOnAwake && e.loop);
  EXPECT_EQ(e.renderType, RENDER_TYPE::_3D);
  EXPECT_EQ(e.spawnType, SPAWN_AREA::SPHERE);
  EXPECT_EQ(e.spawnShape, SPAWN_SHAPE::NONE);
  EXPECT_EQ(e.lifeTimeRange, Core::Math::Vec2(1, 3));
  EXPECT_EQ(e.scaleMultiplier, Core::Math::Vec2(0.1f, 1));
  EXPECT_FLOAT_EQ(e.spawnRate, 0.1f);
  EXPECT_EQ(e.particlesPerSpawn, 1u);
  EXPECT_TRUE(e.particles.empty());
  EXPECT_FALSE(e.running || e.emitting || e.burstRequested);
  // Both counts are unsigned, so a sum of 0 shows in one check that neither has been set.
  EXPECT_EQ(e.liveCount + e.maxParticles, 0u);

  const rttr::type t = rttr::type::get_by_name("ParticleEmitter");
  ASSERT_TRUE(t.is_valid());
  EXPECT_EQ(t.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), "\xEF\x97\x92 Particle Emitter");
  // These names are also the file keys, so they are compared letter for letter, ScaleMultipler
  // included. Changing one would leave that value unread in existing files.
  const char* const names[] = {"IsActive",      "playOnAwake", "loop",          "RenderType",     "SpawnType",
                               "spawnShape",    "Radius",      "StartColor",    "EndColor",       "LifeTimeRange",
                               "ScaleMultipler", "Gravity",    "SpawnRate",     "Particle/Spawn", "SimulationSpeed",
                               "TickRate",      "IgnoreLight"};
  std::size_t i = 0;
  for (const rttr::property& p : t.get_properties()) {
    // Stops before names is read past its end if there are too many properties; the check after
    // the loop catches too few.
    ASSERT_LT(i, std::size(names));
    EXPECT_EQ(p.get_name().to_string(), names[i]) << "property " << i;
    ++i;
  }
  EXPECT_EQ(i, std::size(names));
  EXPECT_TRUE(t.create().is_valid());
  for (const char* name : {"Particle_Render_Type", "Particle_Spawn_Area", "Particle_Spawn_Shape"}) {
    EXPECT_TRUE(rttr::type::get_by_name(name).is_enumeration()) << name;
  }
}

TEST(ParticleEmitterComponent, WritesItsKeysAndEnumeratorsByNameAndReadsThemBack) {
  VantorTest::RenderWorld scene;
  ParticleEmitter e;
  e.renderType = RENDER_TYPE::BILLBOARD;
  e.spawnType = SPAWN_AREA::SPIRAL;
  e.spawnShape = SPAWN_SHAPE::CONE;
  e.particlesPerSpawn = 7;
  e.scaleMultiplier = {0.5f, 2.0f};
  // A pool of three and a live count are run-time state, set here so that the member count below
  // would show them if they were written.
  e.particles.resize(3);
  e.liveCount = 2;
  const std::string text = VantorTest::RecordText(e);
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  ASSERT_TRUE(doc.IsObject() && doc.HasMember("ParticleEmitter")) << text;
  const rapidjson::Value& data = doc["ParticleEmitter"];
  EXPECT_STREQ(data["RenderType"].GetString(), "BILLBOARD");
  EXPECT_STREQ(data["SpawnType"].GetString(), "SPIRAL");
  EXPECT_STREQ(data["spawnShape"].GetString(), "CONE");
  EXPECT_EQ(data["Particle/Spawn"].GetUint(), 7u);
  EXPECT_TRUE(data.HasMember("ScaleMultipler"));
  EXPECT_EQ(data.MemberCount(), 17u) << "the settings only: no pool, no run-time state";

  ParticleEmitter read;
  ASSERT_TRUE(VantorTest::ReadRecordText(text, read));
  EXPECT_EQ(read.renderType, RENDER_TYPE::BILLBOARD);
  EXPECT_EQ(read.spawnType, SPAWN_AREA::SPIRAL);
  EXPECT_EQ(read.spawnShape, SPAWN_SHAPE::CONE);
  EXPECT_EQ(read.particlesPerSpawn, 7u);
  EXPECT_EQ(read.scaleMultiplier, Core::Math::Vec2(0.5f, 2.0f));
  EXPECT_TRUE(read.particles.empty());

  // Hand-written files: "BILLBOARD" is 0, "3D" is 1.
  for (const auto& [name, value] : {std::pair{"BILLBOARD", 0}, {"3D", 1}}) {
    ParticleEmitter fromFile;
    // Starts from the opposite enumerator, so a name that is not understood leaves the wrong value
    // and fails the check.
    fromFile.renderType = name[0] == 'B' ? RENDER_TYPE::_3D : RENDER_TYPE::BILLBOARD;
    ASSERT_TRUE(VantorTest::ReadRecordText(std::string(R"({"ParticleEmitter": {"RenderType": ")") + name + "\"}}",
                                           fromFile));
    EXPECT_EQ(static_cast<i32>(fromFile.renderType), value) << name;
  }
}

TEST(ParticleRandom, FifteenBitsGiveValuesFromZeroToOne) {
  // A fixed seed gives the same draws in each run, so the statistical limits below cannot fail by
  // chance now and then.
  Particle::SeedRandom(12345);
  f32 low = 1.0f;
  f32 high = 0.0f;
  f64 sum = 0.0;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const f32 r = Particle::Random01();
    ASSERT_GE(r, 0.0f);
    ASSERT_LE(r, 1.0f);
    low = std::min(low, r);
    high = std::max(high, r);
    sum += r;
  }
  // With even draws about 100 of the 100000 fall below 0.001 and as many above 0.999, so both ends
  // are sure to be reached.
  EXPECT_LT(low, 0.001f);
  EXPECT_GT(high, 0.999f);
  // The mean of 100000 even draws strays by about 0.0009, so 0.01 leaves wide room and still
  // catches a skewed generator.
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  // The same seed repeats the sequence.
  Particle::SeedRandom(7);
  const u32 first = Particle::Random15();
  Particle::SeedRandom(7);
  EXPECT_EQ(Particle::Random15(), first);
  // 32767 is the largest 15-bit value, 2^15 - 1.
  EXPECT_LE(first, 32767u);
}

struct AreaCase {
  const char* what;
  SPAWN_AREA area;
  Vec3 degrees;  // the emitter's rotation
};

TEST(ParticleSpawn, EachAreaPutsParticlesWhereItSays) {
  const Vec3 p(2, 3, -1);
  const f32 r = 5.0f;
  // The rotations are chosen to show whether an area follows the emitter. A cube of edge 5 turned
  // by 30 degrees about Y would reach 3.4 along a world axis, beyond the 2.5 allowed for the
  // sphere.
  for (const AreaCase& c : {AreaCase{"point", SPAWN_AREA::POINT, {0, 30, 0}},
                            AreaCase{"sphere", SPAWN_AREA::SPHERE, {0, 30, 0}},
                            AreaCase{"line", SPAWN_AREA::LINE, {0, 90, 0}},
                            AreaCase{"line turned twice", SPAWN_AREA::LINE, {20, 45, 10}},
                            AreaCase{"plane", SPAWN_AREA::PLANE, {0, 0, 90}},
                            AreaCase{"spiral", SPAWN_AREA::SPIRAL, {30, 0, 60}}}) {
    const Quor::Transform t = At(p, c.degrees);
    const Quaternion q = t.GetRotation();
    // The emitter's local axes in world space. Projecting an offset on them tests the line and the
    // plane in the emitter's own frame, whatever its rotation.
    const Vec3 ax = q.Rotate({1, 0, 0});
    const Vec3 ay = q.Rotate({0, 1, 0});
    const Vec3 az = q.Rotate({0, 0, 1});
    ParticleEmitter e;
    e.spawnType = c.area;
    e.radius = r;
    // Positions are random, so one draw could fall inside the limits by luck; 200 make a wrong
    // range show.
    for (int i = 0; i < 200; ++i) {
      ParticleRecord slot;
      e.SpawnParticle(slot, t);
      const Vec3 d = slot.position - p;
      switch (c.area) {
        case SPAWN_AREA::POINT:
          EXPECT_EQ(slot.position, p) << c.what;
          break;
        case SPAWN_AREA::SPHERE:  // a cube of edge r around p, world axes
          // The radius acts as an edge length here: with 5, a particle lies at most 2.5 from the
          // emitter on each axis.
          for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(d[k]), r / 2 + kEps) << c.what;
          break;
        case SPAWN_AREA::LINE: {  // on the local +X axis, 0 .. r
          // The dot product is the distance along the axis. Taking that part away from the offset
          // leaves the sideways part, which has to vanish.
          const f32 along = Core::Math::Dot(d, ax);
          EXPECT_GE(along, -kEps) << c.what;
          EXPECT_LE(along, r + kEps) << c.what;
          EXPECT_NEAR(Core::Math::Length(d - ax * along), 0.0f, kEps) << c.what;
          break;
        }
        case SPAWN_AREA::PLANE:  // a square of edge r in the local X-Z plane
          // No offset along the local Y axis means the point is in the plane. In this case the
          // emitter is turned by 90 degrees about Z, so that axis is horizontal.
          EXPECT_NEAR(Core::Math::Dot(d, ay), 0.0f, kEps) << c.what;
          EXPECT_LE(std::abs(Core::Math::Dot(d, ax)), r / 2 + kEps) << c.what;
          EXPECT_LE(std::abs(Core::Math::Dot(d, az)), r / 2 + kEps) << c.what;
          break;
        case SPAWN_AREA::SPIRAL:  // at the emitter's height whatever its rotation, within r
          // Compared exactly, since the height is to be the emitter's own value with no rotation
          // mixed in.
          EXPECT_EQ(slot.position.y, p.y) << c.what;
          EXPECT_LE(std::hypot(d.x, d.z), r + kEps) << c.what;
          break;
      }
      EXPECT_EQ(slot.velocity, Vec3(0, 0, 0)) << c.what << ": NONE is at rest";
      EXPECT_EQ(slot.rotation, q) << c.what;
    }
  }

  // A default emitter: a cube of edge 1, at rest, scale 0.1, a life of 1 to 3 seconds.
  ParticleEmitter e;
  const Quor::Transform t = At(p);
  for (int i = 0; i < 200; ++i) {
    ParticleRecord slot;
    e.SpawnParticle(slot, t);
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(slot.position[k] - p[k]), 0.5f + kEps);
    // The start scale is the first value of scaleMultiplier, 0.1 by default, on all three axes.
    EXPECT_EQ(slot.scale, Vec3(0.1f, 0.1f, 0.1f));
    EXPECT_GE(slot.lifetime, 1.0f);
    EXPECT_LE(slot.lifetime, 3.0f);
    EXPECT_EQ(slot.remaining, slot.lifetime);
    EXPECT_TRUE(slot.alive);
  }
  // The pool of this emitter is empty. SpawnParticle fills the slot it is handed and raises
  // liveCount, so finding a dead slot is up to the caller.
  EXPECT_EQ(e.liveCount, 200u) << "each spawn counts";
}

TEST(ParticleSpawn, RandomAndConeDirectionsHaveUnitLengthAndConeOnesPointUp) {
  // Turned by 90 degrees about X, the emitter's own up axis is horizontal, so a cone that followed
  // the rotation would fail the upward check.
  const Quor::Transform t = At({0, 0, 0}, {90, 0, 0});
  for (const SPAWN_SHAPE shape : {SPAWN_SHAPE::RANDOM, SPAWN_SHAPE::CONE}) {
    ParticleEmitter e;
    e.spawnShape = shape;
    // Tells the two shapes apart: among 500 random directions some must point down, among the
    // cone's none may.
    bool anyDown = false;
    for (int i = 0; i < 500; ++i) {
      ParticleRecord slot;
      e.SpawnParticle(slot, t);
      EXPECT_NEAR(Core::Math::Length(slot.velocity), 1.0f, kEps);
      if (shape == SPAWN_SHAPE::CONE) {
        // The horizontal part of a unit direction is at most 1 long, so with y at 1 the normalised
        // y is at least 1 / sqrt(2), about 0.707.
        EXPECT_GT(slot.velocity.y, 0.0f) << "up in world space, whatever the emitter's rotation";
        // y := 1 on a unit direction, then normalised: within 45 degrees of straight up.
        EXPECT_GE(slot.velocity.y, 1.0f / std::sqrt(2.0f) - kEps);
      }
      anyDown = anyDown || slot.velocity.y < 0.0f;
    }
    EXPECT_EQ(anyDown, shape == SPAWN_SHAPE::RANDOM);
  }
}

TEST(ParticleSpawn, TheSpiralAdvancesOnePhaseSharedByEveryEmitter) {
  // The phase lives outside the emitters and keeps its value between tests, so it has to be set
  // before exact positions can be expected.
  Particle::SetSpiralPhase(0.0f);
  const Quor::Transform t = At({0, 0, 0});
  ParticleEmitter a;
  a.spawnType = SPAWN_AREA::SPIRAL;
  // The step per particle is tickRate * simulationSpeed. The radius stays at its default of 1, so
  // the positions below are plain cosines and sines.
  a.tickRate = 0.125f;  // an eighth of a turn per particle
  ParticleEmitter b = a;
  b.simulationSpeed = 2.0f;  // a quarter turn per particle
  ParticleRecord slot;
  // The phase moves on before the particle is placed, so the first one sits at 0.125 of a turn and
  // not at 0.
  a.SpawnParticle(slot, t);  // phase 0.125
  EXPECT_NEAR(slot.position.x, Core::Math::Cos(0.125f * Core::Math::kTwoPi), kEps);
  EXPECT_NEAR(slot.position.z, Core::Math::Sin(0.125f * Core::Math::kTwoPi), kEps);
  b.SpawnParticle(slot, t);  // phase 0.375, on from a's
  EXPECT_NEAR(slot.position.x, Core::Math::Cos(0.375f * Core::Math::kTwoPi), kEps);
  EXPECT_NEAR(slot.position.z, Core::Math::Sin(0.375f * Core::Math::kTwoPi), kEps);
  for (int i = 0; i < 5; ++i) b.SpawnParticle(slot, t);  // 1.625: the same angle as 0.625
  EXPECT_NEAR(slot.position.x, Core::Math::Cos(0.625f * Core::Math::kTwoPi), kEps);
  // A step of 0 reads the shared phase without moving it.
  EXPECT_NEAR(Particle::AdvanceSpiralPhase(0.0f), 0.625f, kEps) << "kept within one turn";
  // If NAN were added, the phase would stay NAN and spoil the spiral positions of all emitters
  // from then on.
  EXPECT_NEAR(Particle::AdvanceSpiralPhase(NAN), 0.625f, kEps) << "a step that is no number is ignored";
}

TEST(ParticleEmitterCalls, TheScriptCallsSetTheRunTimeFlags) {
  ParticleEmitter e;
  e.particles.resize(4);
  const Quor::Transform t;
  // Slots 0 and 2 are filled with gaps between them, so the emitter starts with two live particles
  // that the calls below must clear.
  e.SpawnParticle(e.particles[0], t);
  e.SpawnParticle(e.particles[2], t);
  e.StartPlaying();
  EXPECT_TRUE(e.running && e.emitting);
  e.StopPlaying();
  EXPECT_FALSE(e.running || e.emitting);
  e.StopSpawn();
  // StopPlaying had lowered both flags, so StartSpawn has to raise running as well as emitting.
  e.StartSpawn();
  EXPECT_TRUE(e.running && e.emitting);
  // Checked after the whole sequence, so this does not tell which of the calls killed the
  // particles.
  for (const ParticleRecord& p : e.particles) EXPECT_FALSE(p.alive);
  EXPECT_EQ(e.liveCount, 0u) << "every particle is dead, so none is counted (else the pool looks full)";
  // Unlike StopPlaying, this ends the emission but leaves the emitter running.
  e.StopSpawn();
  EXPECT_TRUE(e.running);
  EXPECT_FALSE(e.emitting);
  // The call leaves a request in a flag; no burst is checked here, as no system updates the
  // emitter in this test.
  e.PlayOnce();
  EXPECT_TRUE(e.burstRequested);
}

}  // namespace
