// The particle system: play-start reset and set-up, and the per-step simulation of every emitter
// into its render record's instance records.
#include "graphics/ParticleSystem.h"

#include <cmath>
#include <vector>

#include "core/Log.h"
#include "core/MathFunctions.h"
#include "core/Scheduler.h"
#include "ecs/World.h"
#include "graphics/GeometryInstance.h"
#include "graphics/RendererState.h"

namespace Quor {

namespace {

// The timer a reset leaves: above any sensible spawn rate, so the first burst comes at once.
constexpr f32 kTimerAtReset = 999.9f;

// An emitter is a whole pool of work (microseconds per thousand particles): the passes hand out
// emitters one at a time, not in the query's usual ranges of 32 rows, so that a hundred
// emitters are shared by every worker.
constexpr u32 kEmittersPerRange = 1;

Vantor::GeometryInstance* FindInstance(u64 id) {
  const auto found = Vantor::geometryInstances.find(id);
  return found == Vantor::geometryInstances.end() ? nullptr : found->second.get();
}

// The engine-order (row-major) T x R x S of a particle: R's columns scaled by s, the position in
// the last column.
void WriteParticleMatrix(Core::Math::Mat4x4& out, const ParticleRecord& particle, f32 s) {
  const Core::Math::Mat4x4 r = Core::Math::QuatToMatrix(particle.rotation);
  const f32 t[3] = {particle.position.x, particle.position.y, particle.position.z};
  for (int row = 0; row < 3; ++row) {
    out.m[row * 4 + 0] = r.m[row * 4 + 0] * s;
    out.m[row * 4 + 1] = r.m[row * 4 + 1] * s;
    out.m[row * 4 + 2] = r.m[row * 4 + 2] * s;
    out.m[row * 4 + 3] = t[row];
  }
  out.m[12] = 0.0f;
  out.m[13] = 0.0f;
  out.m[14] = 0.0f;
  out.m[15] = 1.0f;
}

}  // namespace

ParticleSystem::ParticleSystem(Zolt::World* world, SimulationClock clock) : m_World(world), m_Clock(clock) {}

void ParticleSystem::Init() {
  if (!m_PlayInit.Active()) m_PlayInit = Core::Event::SubscribeToken<PlayInit>(&HandlePlayInit, this);
  if (!m_StopInit.Active()) m_StopInit = Core::Event::SubscribeToken<StopInit>(&IgnoreEvent, this);
  if (!m_Removed.Active()) {
    m_Removed = Core::Event::SubscribeToken<Zolt::ComponentRemoved<ParticleEmitter>>(&HandleRemoved, this);
  }
}

void ParticleSystem::Shutdown() {
  m_PlayInit.Reset();
  m_StopInit.Reset();
  m_Removed.Reset();
}

bool ParticleSystem::HandlePlayInit(void* context, PlayInit) {
  static_cast<ParticleSystem*>(context)->OnPlayInit();
  return false;
}

bool ParticleSystem::IgnoreEvent(void*, StopInit) { return false; }

bool ParticleSystem::HandleRemoved(void*, Zolt::ComponentRemoved<ParticleEmitter> event) {
  // The mesh is drawn once, at the entity, again.
  if (Vantor::GeometryInstance* instance = FindInstance(event.entity)) {
    instance->instanceData.assign(1, Vantor::InstanceData{});
    instance->renderInfo.worldInstances = false;
  }
  return false;
}

void ParticleSystem::Update() {
  if (m_World == nullptr || !m_Clock.SimulationRuns()) return;
  SimulatedEmitters* query = m_World->entityManager.GetQuery<SimulatedEmitters>();
  if (query == nullptr) return;
  // The plain fixed step: the steps themselves already follow the scaled clock.
  const f32 dt = m_Clock.FixedStep();
  query->ParallelForEach(
      [dt](const Zolt::Entity& entity, const Transform& transform, const MeshRenderer&, ParticleEmitter& emitter) {
        StepEmitter(entity.id, transform, emitter, dt);
      },
      Core::Scheduler::JobOptions{1, 2, 2}, kEmittersPerRange);
}

void ParticleSystem::OnPlayInit() {
  if (m_World == nullptr) return;
  if (AllEmitters* all = m_World->entityManager.GetQuery<AllEmitters>()) {
    all->ForEach([](const Zolt::Entity& entity, const Transform&, const MeshRenderer&, ParticleEmitter& emitter) {
      ResetEmitter(emitter, entity.id);
    });
  }
  if (SimulatedEmitters* simulated = m_World->entityManager.GetQuery<SimulatedEmitters>()) {
    simulated->ParallelForEach(
        [](const Zolt::Entity& entity, const Transform& transform, const MeshRenderer&, ParticleEmitter& emitter) {
          SetUpEmitter(entity.id, transform, emitter);
        },
        Core::Scheduler::JobOptions{1, 2, 2}, kEmittersPerRange);
  }
}

u32 ParticleSystem::PoolSize(const ParticleEmitter& emitter, u64 id) {
  const f32 longest = emitter.lifeTimeRange.y;
  const f32 rate = emitter.spawnRate;
  f64 count = 0.0;
  if (rate > longest) {
    count = emitter.particlesPerSpawn;  // a burst outlives the longest life: one burst's worth
  } else if (rate > 0.0f) {
    count = static_cast<f64>(std::ceil(longest / rate)) * emitter.particlesPerSpawn;
  } else {
    count = HUGE_VAL;  // a burst every step, none ever outlived: no bound
  }
  if (!(count <= ParticleEmitter::kMaxParticles)) {
    Core::Log::App()->warn(
        "ParticleEmitter of entity {0}: SpawnRate {1}, LifeTimeRange up to {2} and Particle/Spawn {3} ask for {4} "
        "particles; the pool holds at most {5}",
        id, rate, longest, emitter.particlesPerSpawn, count, ParticleEmitter::kMaxParticles);
    return ParticleEmitter::kMaxParticles;
  }
  return static_cast<u32>(count);
}

void ParticleSystem::ResetEmitter(ParticleEmitter& emitter, u64 id) {
  emitter.liveCount = 0;
  emitter.spawnTimer = kTimerAtReset;
  emitter.running = emitter.playOnAwake;
  emitter.emitting = emitter.playOnAwake;
  emitter.maxParticles = PoolSize(emitter, id);
  emitter.particles.clear();
  emitter.particles.resize(emitter.maxParticles);
}

void ParticleSystem::SetUpEmitter(u64 id, const Transform& transform, ParticleEmitter& emitter) {
  Vantor::GeometryInstance* instance = FindInstance(id);
  if (instance != nullptr) {
    instance->renderInfo.billboard = emitter.renderType == Particle::RENDER_TYPE::BILLBOARD;
    instance->renderInfo.ignoreLight = emitter.ignoreLight;
  }
  if (emitter.playOnAwake && !emitter.loop) StepEmitter(instance, transform, emitter, 0.0f);
  emitter.emitting = emitter.loop;
}

void ParticleSystem::StepEmitter(u64 id, const Transform& transform, ParticleEmitter& emitter, f32 dt) {
  StepEmitter(FindInstance(id), transform, emitter, dt);
}

void ParticleSystem::StepEmitter(Vantor::GeometryInstance* instance, const Transform& transform,
                                 ParticleEmitter& emitter, f32 dt) {
  if (instance == nullptr) return;
  std::vector<Vantor::InstanceData>& records = instance->instanceData;
  records.clear();
  if (!emitter.isActive || !(emitter.running || emitter.loop || emitter.burstRequested)) return;
  records.reserve(emitter.maxParticles);
  instance->renderInfo.worldInstances = true;

  const f32 g = dt * emitter.simulationSpeed;
  const bool requested = emitter.burstRequested;
  const bool emittingBefore = emitter.emitting;
  if (requested) {
    emitter.running = true;
    emitter.emitting = true;
  }

  bool burst = false;
  if (emitter.liveCount == 0 && !emitter.emitting) {
    emitter.running = false;
  } else if (emitter.emitting && emitter.liveCount < emitter.maxParticles) {
    // The timer is compared before it advances, and restarts from 0 on the burst step.
    if (emitter.spawnTimer > emitter.spawnRate || requested) {
      emitter.spawnTimer = 0.0f;
      burst = true;
    } else {
      emitter.spawnTimer += g;
    }
    emitter.running = true;
  }

  if (emitter.running) {
    const f32 scaleBirth = emitter.scaleMultiplier.x;
    const f32 scaleDeath = emitter.scaleMultiplier.y;
    const Color4 start = emitter.startColor;
    const Color4 end = emitter.endColor;
    const Core::Math::Vec3 gravityStep = emitter.gravity * g;
    u32 created = 0;
    for (ParticleRecord& particle : emitter.particles) {
      if (!particle.alive) {
        if (!burst || created >= emitter.particlesPerSpawn) continue;
        emitter.SpawnParticle(particle, transform);
        ++created;
      }
      particle.remaining -= g;
      // Strictly below 0 dies; a remaining time that is not a number dies too.
      if (!(particle.remaining >= 0.0f)) {
        particle.alive = false;
        if (emitter.liveCount > 0) --emitter.liveCount;
        continue;
      }
      // A lifetime of 0 is spent at once (no 0 / 0).
      const f32 a = particle.lifetime > 0.0f ? 1.0f - particle.remaining / particle.lifetime : 1.0f;
      particle.position = particle.position + particle.velocity * g;
      const f32 s = scaleBirth * (1.0f - a) + scaleDeath * a;
      particle.scale = Core::Math::Vec3(s, s, s);
      particle.velocity = particle.velocity + gravityStep;
      Vantor::InstanceData& record = records.emplace_back();
      WriteParticleMatrix(record.matrix, particle, s);
      record.color = {start.r * (1.0f - a) + end.r * a, start.g * (1.0f - a) + end.g * a,
                      start.b * (1.0f - a) + end.b * a, start.a * (1.0f - a) + end.a * a};
    }
  }

  if (requested) {
    // One burst: the emitter goes back to emitting as it did before the request.
    emitter.emitting = emittingBefore;
    emitter.burstRequested = false;
  }
}

}  // namespace Quor
