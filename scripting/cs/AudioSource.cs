// The AudioSource wrapper: the sound slots of an entity, each named by its clip (the sound file's
// name without folder and extension). Every call acts on the first slot of that name; a name no
// slot has does nothing and reads zero values. The setters reach the slot's playing channel.
// Fades need a started sound: before Play they only log a warning; a fade out leaves the channel
// playing silently.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class AudioSource : Component
    {
        internal string _clip;

        // The clip name of the first sound slot when the wrapper was made.
        public string clip { get { return _clip; } }

        // Starts the slot's sound from the beginning (also when the slot is not active).
        public void Play(string clip) { PlayAudio_Internal(native_handle, clip); }
        public void Pause(string clip, bool paused) { PauseAudio_Internal(native_handle, clip, paused); }
        public void Stop(string clip) { StopAudio_Internal(native_handle, clip); }
        // Called once a frame: plays each time the frame times summed since the last delayed start
        // reach `delay` seconds. The sum is one timer shared by every delayed play of the game.
        public void PlayDelayed(string clip, float delay) { PlayAudioDelayed_Internal(native_handle, clip, delay); }

        public void SetVolume(string clip, float volume) { SetVolume_Internal(native_handle, clip, volume); }
        public float GetVolume(string clip) { return GetVolume_Internal(native_handle, clip); }
        public void SetPitch(string clip, float pitch) { SetPitch_Internal(native_handle, clip, pitch); }
        public float GetPitch(string clip) { return GetPitch_Internal(native_handle, clip); }
        // 0 most important, 256 least.
        public void SetPriority(string clip, int priority) { SetPriority_Internal(native_handle, clip, priority); }
        public int GetPriority(string clip) { return GetPriority_Internal(native_handle, clip); }
        public void SetMute(string clip, bool mute) { SetMute_Internal(native_handle, clip, mute); }
        public bool GetMute(string clip) { return GetMute_Internal(native_handle, clip); }
        // Loops the clip's sound for every slot that plays it.
        public void SetLoop(string clip, bool loop) { SetLoop_Internal(native_handle, clip, loop); }
        public bool GetLoop(string clip) { return GetLoop_Internal(native_handle, clip); }
        // From silence to the slot's volume, or back, over `seconds` from now.
        public void FadeIn(string clip, float seconds) { FadeIn_Internal(native_handle, clip, seconds); }
        public void FadeOut(string clip, float seconds) { FadeOut_Internal(native_handle, clip, seconds); }
        // True while any slot of the source plays.
        public bool isPlaying { get { return GetIsPlaying_Internal(native_handle); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlayAudio_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PauseAudio_Internal(IntPtr handle, string name, bool paused);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void StopAudio_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlayAudioDelayed_Internal(IntPtr handle, string name, float delay);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetVolume_Internal(IntPtr handle, string name, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetVolume_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPitch_Internal(IntPtr handle, string name, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetPitch_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPriority_Internal(IntPtr handle, string name, int v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetPriority_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMute_Internal(IntPtr handle, string name, bool v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetMute_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLoop_Internal(IntPtr handle, string name, bool v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetLoop_Internal(IntPtr handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void FadeIn_Internal(IntPtr handle, string name, float seconds);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void FadeOut_Internal(IntPtr handle, string name, float seconds);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsPlaying_Internal(IntPtr handle);
    }
}
