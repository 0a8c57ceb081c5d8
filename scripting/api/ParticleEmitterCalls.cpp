// The 7 internal calls of the C# class ParticleEmitter: IsActive, and the five play controls,
// which set the emitter's run-time flags for the particle system's next fixed step (StartSpawn
// also empties the pool: every particle dead, the live count 0). The emitter has no dirty byte.
// The null wrapper does nothing and reads false; a gone entity or component does the same after
// one warning per entity and call.
#include "graphics/ParticleEmitter.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

namespace {

ParticleEmitter* Of(void* handle, const char* call) { return ResolveHandle<ParticleEmitter>(handle, call); }

bool GetIsActive(void* h) {
  const ParticleEmitter* e = Of(h, "GetIsActive_Internal");
  return e != nullptr && e->isActive;
}
void SetIsActive(void* h, bool value) {
  if (ParticleEmitter* e = Of(h, "SetIsActive_Internal")) e->isActive = value;
}
void StartPlaying(void* h) {
  if (ParticleEmitter* e = Of(h, "StartPlaying_Internal")) e->StartPlaying();
}
void StopPlaying(void* h) {
  if (ParticleEmitter* e = Of(h, "StopPlaying_Internal")) e->StopPlaying();
}
void StartSpawn(void* h) {
  if (ParticleEmitter* e = Of(h, "StartSpawn_Internal")) e->StartSpawn();
}
void StopSpawn(void* h) {
  if (ParticleEmitter* e = Of(h, "StopSpawn_Internal")) e->StopSpawn();
}
void PlayOnce(void* h) {
  if (ParticleEmitter* e = Of(h, "PlayOnce_Internal")) e->PlayOnce();
}

}  // namespace

void RegisterParticleEmitterCalls() {
  AddInternalCall<&GetIsActive>("GetIsActive_Internal", "ParticleEmitter");
  AddInternalCall<&SetIsActive>("SetIsActive_Internal", "ParticleEmitter");
  AddInternalCall<&StartPlaying>("StartPlaying_Internal", "ParticleEmitter");
  AddInternalCall<&StopPlaying>("StopPlaying_Internal", "ParticleEmitter");
  AddInternalCall<&StartSpawn>("StartSpawn_Internal", "ParticleEmitter");
  AddInternalCall<&StopSpawn>("StopSpawn_Internal", "ParticleEmitter");
  AddInternalCall<&PlayOnce>("PlayOnce_Internal", "ParticleEmitter");
}

}  // namespace Quor
