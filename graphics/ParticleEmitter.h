// Quor::ParticleEmitter: the component that makes an entity emit particles (type id 21,
// serialized and reflected as "ParticleEmitter"): its settings, its pool of particles and a small
// run-time state. Particles are not entities: they live in the pool, are stepped by the
// ParticleSystem at the fixed step (graphics/ParticleSystem.h) and are drawn as instances of the
// entity's own mesh, so an emitter entity also carries a Transform and a MeshRenderer.
//
// The file keys are those of the reflection, typos included ("ScaleMultipler", "Particle/Spawn");
// the pool and the run-time state are not stored. The enumerations are written by name
// ("Particle_Render_Type" with "BILLBOARD" and "3D", "Particle_Spawn_Area",
// "Particle_Spawn_Shape"); a value outside the enumerators spawns as POINT and NONE.
//
// Random numbers: one generator for every emitter, a 15-bit linear congruential generator
// (x := 214013 x + 2531011, value (x >> 16) & 0x7FFF, 0 .. 32767) with its state per thread, so
// the system's parallel jobs share no state; each thread's sequence starts from its own seed.
// (The C library's rand() reaches 2^31 - 1 here, which would put particles tens of thousands of
// units away.) The spiral spawn area advances one phase shared by every emitter, kept atomic so
// that jobs spawning spiral particles at once each get their own step of it.
#pragma once
#include <vector>

#include "core/Math.h"
#include "core/Types.h"

namespace Quor {
struct Transform;
}  // namespace Quor

namespace Particle {

// How particles face: BILLBOARD ones turn to the camera (RenderInfo::billboard).
enum class RENDER_TYPE : i32 {
  BILLBOARD = 0,
  _3D = 1,  // registered as "3D"
};

// Where new particles appear.
enum class SPAWN_AREA : i32 {
  POINT = 0,   // at the emitter
  SPHERE = 1,  // in a cube of edge radius centred on the emitter
  LINE = 2,    // on the emitter's local +X axis, from 0 to radius
  PLANE = 3,   // in a square of edge radius in the emitter's local X-Z plane
  SPIRAL = 4,  // on a circle of radius at the emitter's height, one step of the shared phase each
};

// The initial direction of new particles.
enum class SPAWN_SHAPE : i32 {
  NONE = 0,    // at rest
  RANDOM = 1,  // a random unit direction
  CONE = 2,    // a random unit direction in an upward cone
};

// The next value of the calling thread's generator, 0 .. 32767.
u32 Random15();
// Random15() / 32767: 0 .. 1, both ends included.
f32 Random01();
// Restarts the calling thread's generator from `seed` (tests and benchmarks).
void SeedRandom(u32 seed);

// Advances the phase shared by every spiral emitter by `step` turns and returns the new phase,
// in [0, 1) (only its fraction gives the angle); a step that is not finite leaves it unchanged.
f32 AdvanceSpiralPhase(f32 step);
// Sets the shared phase (tests).
void SetSpiralPhase(f32 phase);

}  // namespace Particle

namespace Quor {

// One particle of an emitter's pool. A fresh slot is all zeros but its rotation (the identity
// until birth) and dead.
struct ParticleRecord {
  Core::Math::Vec3 position;         // world position
  Core::Math::Quaternion rotation;   // the emitter's world rotation at birth, kept for life
  Core::Math::Vec3 scale;            // uniform scale, all three equal
  Core::Math::Vec3 velocity;         // world units per second of simulated time
  f32 lifetime = 0.0f;               // seconds it lives
  f32 remaining = 0.0f;              // seconds left
  bool alive = false;                // the slot holds a particle
};

struct ParticleEmitter {
  using Vec2 = Core::Math::Vec2;
  using Vec3 = Core::Math::Vec3;

  // Most particles one pool holds: a larger pool from the settings is cut to this (a warning).
  static constexpr u32 kMaxParticles = 65536;

  bool isActive = true;                                    // "IsActive": simulated and drawn at all
  bool playOnAwake = true;                                 // "playOnAwake": runs when play begins
  bool loop = true;                                        // "loop": emits for as long as play lasts
  std::vector<ParticleRecord> particles;                   // the pool, sized when play begins
  Particle::RENDER_TYPE renderType = Particle::RENDER_TYPE::_3D;  // "RenderType"
  Particle::SPAWN_AREA spawnType = Particle::SPAWN_AREA::SPHERE;  // "SpawnType": where particles appear
  Particle::SPAWN_SHAPE spawnShape = Particle::SPAWN_SHAPE::NONE;  // "spawnShape": their first direction
  Vec2 lifeTimeRange{1.0f, 3.0f};                          // "LifeTimeRange": life drawn between x and y seconds
  Color4 startColor{1.0f, 1.0f, 1.0f, 1.0f};               // "StartColor": colour at birth
  Color4 endColor{1.0f, 1.0f, 1.0f, 1.0f};                 // "EndColor": colour at death
  Vec2 scaleMultiplier{0.1f, 1.0f};                        // "ScaleMultipler": scale at birth (x) and death (y)
  Vec3 gravity{0.0f, 0.0f, 0.0f};                          // "Gravity": added to the velocity per second
  f32 spawnRate = 0.1f;                                    // "SpawnRate": seconds between two bursts
  u32 particlesPerSpawn = 1;                               // "Particle/Spawn": particles per burst
  f32 simulationSpeed = 1.0f;                              // "SimulationSpeed": multiplies the simulated time
  f32 tickRate = 1.0f;                                     // "TickRate": spiral turns per particle / simulationSpeed
  bool ignoreLight = false;                                // "IgnoreLight": drawn unlit
  f32 radius = 1.0f;                                       // "Radius": size of the spawn area
  u32 liveCount = 0;                                       // particles alive
  u32 maxParticles = 0;                                    // size of the pool
  f32 spawnTimer = 0.0f;                                   // simulated time since the last burst
  bool running = false;                                    // being simulated
  bool emitting = false;                                   // new bursts are created
  bool burstRequested = false;                             // one burst at the next step, timer or not

  // Fills `slot` with a new particle born at `transform`'s world position and rotation (spawn
  // area, direction, scale and lifetime drawn in that order) and adds one to liveCount.
  void SpawnParticle(ParticleRecord& slot, const Transform& transform);

  // The script interface's emitter calls.
  // Runs and emits.
  void StartPlaying();
  // Neither runs nor emits: the particles stay where they are and are not drawn.
  void StopPlaying();
  // Runs and emits from an empty pool: every particle dies (liveCount 0).
  void StartSpawn();
  // Emits no more; the particles alive run out.
  void StopSpawn();
  // One burst at the next step, whether the emitter emits or not.
  void PlayOnce();
};

// Registers ParticleEmitter ("ParticleEmitter") and its three enumerations with the reflection;
// later calls do nothing.
void RegisterParticleEmitterReflection();

}  // namespace Quor
