// The particle emitter: its random numbers, the shared spiral phase, the creation of one
// particle, the script interface's calls and the reflection.
#include "graphics/ParticleEmitter.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/MathFunctions.h"
#include "core/Reflection.h"
#include "scene/Transform.h"

namespace Particle {
namespace {

// Seeds handed to the threads' generators, one each, so that no two threads repeat a sequence.
std::atomic<u32> g_NextSeed{1u};

// Built on a thread's first draw. fetch_add returns the old value, so the first thread starts from
// 1 and the second from 1 + 0x9E3779B9.
struct Generator {
  u32 state = g_NextSeed.fetch_add(0x9E3779B9u, std::memory_order_relaxed);
};
thread_local Generator t_Generator;

std::atomic<f32> g_SpiralPhase{0.0f};

}  // namespace

u32 Random15() {
  u32& x = t_Generator.state;
  // Unsigned arithmetic wraps modulo 2^32, as the generator needs. From state 1 the new state is
  // 2745024, and shifted right by 16 bits it returns 41.
  x = x * 214013u + 2531011u;
  return (x >> 16) & 0x7FFFu;
}

f32 Random01() { return static_cast<f32>(Random15()) / 32767.0f; }

void SeedRandom(u32 seed) { t_Generator.state = seed; }

f32 AdvanceSpiralPhase(f32 step) {
  f32 phase = g_SpiralPhase.load(std::memory_order_relaxed);
  if (!std::isfinite(step)) return phase;
  f32 next = 0.0f;
  // When another thread has changed the phase, the failed exchange reloads it and the step is
  // added again, so no step is lost. A phase of 0.75 with a step of 0.5 gives 1.25, stored as
  // 0.25.
  do {
    next = phase + step;
    // Only the fraction turns the spiral; keeping the phase small keeps its precision.
    next -= std::floor(next);
    // A tiny negative sum such as -1e-9 rounds up to exactly 1 after the floor, and a stored phase
    // that is not finite gives NaN; both restart at 0.
    if (!(next >= 0.0f && next < 1.0f)) next = 0.0f;
  } while (!g_SpiralPhase.compare_exchange_weak(phase, next, std::memory_order_relaxed));
  return next;
}

void SetSpiralPhase(f32 phase) { g_SpiralPhase.store(phase, std::memory_order_relaxed); }

}  // namespace Particle

namespace Quor {

using Core::Math::Quaternion;
using Core::Math::Vec3;

// The slot must be dead on entry: liveCount grows without a check, so refilling a live slot would
// count it twice. StepEmitter passes dead slots only.
void ParticleEmitter::SpawnParticle(ParticleRecord& slot, const Transform& transform) {
  using Particle::Random01;
  const Vec3 p = transform.GetPosition();
  const Quaternion q = transform.GetRotation();
  const f32 r = radius;
  const auto axis = [&q](const Vec3& local) {
    Vec3 a = q.Rotate(local);
    a.Normalize();
    return a;
  };

  switch (spawnType) {
    case Particle::SPAWN_AREA::SPHERE: {
      // Separate statements fix the order of the draws, which function arguments would not. With
      // radius 2 each offset lies in -1 .. 1 along the world axes; the emitter's rotation plays no
      // part.
      const f32 z = Random01();
      const f32 y = Random01();
      const f32 x = Random01();
      slot.position = p + Vec3(x - 0.5f, y - 0.5f, z - 0.5f) * r;
      break;
    }
    case Particle::SPAWN_AREA::LINE:
      slot.position = p + axis({1.0f, 0.0f, 0.0f}) * (Random01() * r);
      break;
    case Particle::SPAWN_AREA::PLANE: {
      const f32 alongZ = Random01() - 0.5f;
      const f32 alongX = Random01() - 0.5f;
      slot.position = p + axis({0.0f, 0.0f, 1.0f}) * (alongZ * r) + axis({1.0f, 0.0f, 0.0f}) * (alongX * r);
      break;
    }
    case Particle::SPAWN_AREA::SPIRAL: {
      // With tickRate 0.25 and simulationSpeed 1, four particles complete the circle, unless
      // another spiral emitter takes steps in between.
      const f32 angle = Particle::AdvanceSpiralPhase(tickRate * simulationSpeed) * Core::Math::kTwoPi;
      const Vec3 offset = axis({1.0f, 0.0f, 0.0f}) * Core::Math::Cos(angle) + axis({0.0f, 0.0f, 1.0f}) * Core::Math::Sin(angle);
      // The height of the offset is dropped, so a tilted emitter still spawns level with itself,
      // on a circle flattened by the tilt.
      slot.position = Vec3(p.x + offset.x * r, p.y, p.z + offset.z * r);
      break;
    }
    case Particle::SPAWN_AREA::POINT:
    default:
      slot.position = p;
      break;
  }

  switch (spawnShape) {
    case Particle::SPAWN_SHAPE::RANDOM:
    case Particle::SPAWN_SHAPE::CONE: {
      const f32 z = Random01() - 0.5f;
      const f32 y = Random01() - 0.5f;
      const f32 x = Random01() - 0.5f;
      // k / 32767 is never exactly 0.5, so the direction is never zero.
      Vec3 v(x, y, z);
      v.Normalize();
      if (spawnShape == Particle::SPAWN_SHAPE::CONE) {
        // The horizontal part of a unit vector is at most 1 long, so with y set to 1 the direction
        // is at most 45 degrees from straight up: (1, 0, 0) becomes about (0.71, 0.71, 0).
        v.y = 1.0f;
        v.Normalize();
      }
      slot.velocity = v;
      break;
    }
    case Particle::SPAWN_SHAPE::NONE:
    default:
      slot.velocity = Vec3(0.0f, 0.0f, 0.0f);
      break;
  }

  slot.rotation = q;
  slot.scale = Vec3(scaleMultiplier.x, scaleMultiplier.x, scaleMultiplier.x);
  // A draw of 0 gives x and a draw of 1 gives y; with the range 1 .. 3 a draw of 0.5 gives 2
  // seconds.
  slot.lifetime = lifeTimeRange.x + (lifeTimeRange.y - lifeTimeRange.x) * Random01();
  // StepEmitter subtracts the current step right after the birth and takes the age as 1 -
  // remaining / lifetime, so both must start equal.
  slot.remaining = slot.lifetime;
  slot.alive = true;
  ++liveCount;
}

// The pool and the timer are untouched, so particles frozen by StopPlaying carry on from where
// they stood.
void ParticleEmitter::StartPlaying() {
  running = true;
  emitting = true;
}

void ParticleEmitter::StopPlaying() {
  running = false;
  emitting = false;
}

// The timer is not reset, so the first burst still waits until it has passed spawnRate. The slots
// keep their old values until SpawnParticle overwrites them.
void ParticleEmitter::StartSpawn() {
  running = true;
  emitting = true;
  for (ParticleRecord& particle : particles) particle.alive = false;
  // Every particle is dead: a count left as it was would make the pool look full for ever.
  liveCount = 0;
}

// running stays set so that StepEmitter goes on ageing the live particles; it clears the flag
// itself once none are left.
void ParticleEmitter::StopSpawn() { emitting = false; }

// Several calls before the next step still make one burst. A full pool uses up the request without
// a burst, while an inactive emitter keeps it pending.
void ParticleEmitter::PlayOnce() { burstRequested = true; }

void RegisterParticleEmitterReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    using Particle::RENDER_TYPE;
    using Particle::SPAWN_AREA;
    using Particle::SPAWN_SHAPE;
    registration::enumeration<RENDER_TYPE>("Particle_Render_Type")(value("BILLBOARD", RENDER_TYPE::BILLBOARD),
                                                                    value("3D", RENDER_TYPE::_3D));
    registration::enumeration<SPAWN_AREA>("Particle_Spawn_Area")(
        value("POINT", SPAWN_AREA::POINT), value("SPHERE", SPAWN_AREA::SPHERE), value("LINE", SPAWN_AREA::LINE),
        value("PLANE", SPAWN_AREA::PLANE), value("SPIRAL", SPAWN_AREA::SPIRAL));
    registration::enumeration<SPAWN_SHAPE>("Particle_Spawn_Shape")(
        value("NONE", SPAWN_SHAPE::NONE), value("RANDOM", SPAWN_SHAPE::RANDOM), value("CONE", SPAWN_SHAPE::CONE));
    // The properties bind straight to the data members, so no setter runs on a write. The pool is
    // sized when play begins: changing LifeTimeRange, SpawnRate or Particle/Spawn during play does
    // not resize it.
    registration::class_<ParticleEmitter>("ParticleEmitter")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x97\x92 Particle Emitter")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &ParticleEmitter::isActive)
        .property("playOnAwake", &ParticleEmitter::playOnAwake)
        .property("loop", &ParticleEmitter::loop)
        .property("RenderType", &ParticleEmitter::renderType)
        .property("SpawnType", &ParticleEmitter::spawnType)
        .property("spawnShape", &ParticleEmitter::spawnShape)
        .property("Radius", &ParticleEmitter::radius)
        .property("StartColor", &ParticleEmitter::startColor)
        .property("EndColor", &ParticleEmitter::endColor)
        .property("LifeTimeRange", &ParticleEmitter::lifeTimeRange)
        .property("ScaleMultipler", &ParticleEmitter::scaleMultiplier)
        .property("Gravity", &ParticleEmitter::gravity)
        .property("SpawnRate", &ParticleEmitter::spawnRate)
        .property("Particle/Spawn", &ParticleEmitter::particlesPerSpawn)
        .property("SimulationSpeed", &ParticleEmitter::simulationSpeed)
        .property("TickRate", &ParticleEmitter::tickRate)
        .property("IgnoreLight", &ParticleEmitter::ignoreLight);
  });
}

}  // namespace Quor
