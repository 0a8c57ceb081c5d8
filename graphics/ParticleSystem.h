// Quor::ParticleSystem ("ParticleSystem"), the last system of the fixed-step group: it steps
// every ParticleEmitter once per fixed step and hands the live particles to the renderer as the
// instance records of the emitter entity's geometry instance, one {T x R x S, colour} per live
// particle in pool order, so the entity's mesh is drawn once per particle (grouped with the other
// draws of that mesh). The records hold the particles' world matrices: the system marks the
// instance (RenderInfo::worldInstances), so the passes do not apply the emitter's own model matrix
// on top of them.
//
// Play start (PlayInit): every emitter is reset on the calling thread (pool sized from its
// settings and emptied, timer past the spawn rate, running and emitting = playOnAwake), then set
// up in parallel (billboard and ignoreLight copied to the render record; a one-shot emitter with
// playOnAwake makes its burst at once; emitting = loop). StopInit is ignored: stopping reloads
// the scene.
//
// Each step advances by the plain fixed step: the engine's fixed steps already follow the scaled
// clock, so the time scale is not applied again. Nothing runs while the scene is paused, unless
// the editor asked for a single step; the records of the last step stay in place meanwhile.
//
// The pool size is ceil(max lifetime / spawnRate) x particles per burst (or one burst's worth
// when a burst outlives the longest life); a size that is not finite or exceeds
// ParticleEmitter::kMaxParticles (a spawn rate of 0, a huge "Particle/Spawn") is cut to that
// maximum with a warning on "APP".
//
// The emitters are stepped as scheduler jobs, handed out one emitter at a time (an emitter is a
// whole pool of work, so the query's usual ranges of 32 rows would leave a hundred emitters to
// three threads); each job touches only its own emitter and its own entity's render record, and reads the renderer's instance map, which nothing changes meanwhile.
// An emitter whose entity has no render record is left alone. When an entity loses its emitter,
// its render record gets back its one identity record (the mesh drawn once, at the entity).
#pragma once
#include "core/Event.h"
#include "core/Types.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "ecs/WorldEvents.h"
#include "graphics/MeshRenderer.h"
#include "graphics/ParticleEmitter.h"
#include "scene/PlayEvents.h"
#include "scene/SimulationClock.h"
#include "scene/Transform.h"

namespace Vantor {
struct GeometryInstance;
}  // namespace Vantor

namespace Quor {

class ParticleSystem final : public Zolt::System {
public:
  using Row = Zolt::Components<const Zolt::Entity, const Transform, const MeshRenderer, ParticleEmitter>;
  // Every emitter.
  using AllEmitters = Zolt::Query<Row, Zolt::Tags<>, Zolt::NoExclusions>;
  // The emitters that are simulated: not disabled, not in a disabled sub-scene, no prefab master.
  using SimulatedEmitters = Zolt::Query<Row, Zolt::Tags<>, Zolt::StandardExclusions>;

  // A system over `world`'s emitters (null: it does nothing) on the engine's `clock`.
  explicit ParticleSystem(Zolt::World* world = nullptr, SimulationClock clock = {});
  ~ParticleSystem() override = default;
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // Subscribes OnPlayInit to PlayInit and IgnoreEvent to StopInit, and a handler of the removal
  // of a ParticleEmitter that gives the entity's render record back its one identity record.
  void Init() override;
  // Unsubscribes the three.
  void Shutdown() override;
  // Unless paused and not stepping: StepEmitter on every simulated emitter with the fixed step,
  // as parallel jobs.
  void Update() override;
  // Play begins: ResetEmitter on every emitter (this thread), then SetUpEmitter on every simulated
  // one (parallel jobs).
  void OnPlayInit();

  // The pool size of `emitter`'s settings, cut to kMaxParticles (a warning naming entity `id`).
  static u32 PoolSize(const ParticleEmitter& emitter, u64 id);
  // liveCount 0, spawnTimer 999.9, running and emitting = playOnAwake, maxParticles = PoolSize,
  // the pool refilled with maxParticles dead records.
  static void ResetEmitter(ParticleEmitter& emitter, u64 id = 0);
  // The render record's billboard and ignoreLight from the emitter; a one-shot emitter with
  // playOnAwake steps once with dt 0 (its first burst); emitting = loop.
  static void SetUpEmitter(u64 id, const Transform& transform, ParticleEmitter& emitter);
  // One step of `dt` seconds (times simulationSpeed) of the emitter of entity `id`: bursts, ageing,
  // motion, scale and colour, and the render record's instance records rebuilt.
  static void StepEmitter(u64 id, const Transform& transform, ParticleEmitter& emitter, f32 dt);
  // The same on a render record already found (null: nothing happens).
  static void StepEmitter(Vantor::GeometryInstance* instance, const Transform& transform, ParticleEmitter& emitter,
                          f32 dt);

  // Does nothing; lets later subscribers of the event run.
  static bool IgnoreEvent(void* context, StopInit event);

private:
  static bool HandlePlayInit(void* context, PlayInit event);
  static bool HandleRemoved(void* context, Zolt::ComponentRemoved<ParticleEmitter> event);

  Zolt::World* m_World = nullptr;  // the world whose emitters it steps
  SimulationClock m_Clock;         // paused, stepping and the fixed step
  Core::Event::SubscriptionToken m_PlayInit;  // OnPlayInit, from Init to Shutdown
  Core::Event::SubscriptionToken m_StopInit;  // IgnoreEvent, from Init to Shutdown
  Core::Event::SubscriptionToken m_Removed;   // HandleRemoved, from Init to Shutdown
};

}  // namespace Quor
