// The ParticleEmitter wrapper: switches an entity's emitter on and off and starts, stops and
// restarts it. The play controls set flags the particle system reads at its next fixed step.
// On the null wrapper nothing happens and isActive reads false.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class ParticleEmitter : Component
    {
        // The emitter takes part in the simulation at all (false: nothing stepped or drawn; the
        // particles and flags are kept).
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }

        // Resumes stepping and emitting, keeping the live particles.
        public void StartPlaying() { StartPlaying_Internal(native_handle); }
        // Stops emitting and stepping; the particles are not drawn until it plays again.
        public void StopPlaying() { StopPlaying_Internal(native_handle); }
        // Restarts from an empty emitter: every particle vanishes and emission begins anew.
        public void StartSpawn() { StartSpawn_Internal(native_handle); }
        // Lets the live particles run out; the emitter then stops by itself.
        public void StopSpawn() { StopSpawn_Internal(native_handle); }
        // Fires one burst at the next fixed step.
        public void PlayOnce() { PlayOnce_Internal(native_handle); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void StartPlaying_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void StopPlaying_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void StartSpawn_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void StopSpawn_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlayOnce_Internal(IntPtr handle);
    }
}
