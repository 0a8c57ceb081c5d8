// The game's settings from scripts: full screen, and the volumes (linear, stored as given) and
// mutes of all sound, the background music and the sound effects. A change applies at once and
// is saved with the audio settings when the game ends.
using System.Runtime.CompilerServices;

namespace Quor
{
    public static class Settings
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetFullscreen(bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetFullscreen();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetMasterVolume(float volume);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetMasterVolume();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetBGMVolume(float volume);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetBGMVolume();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetSFXVolume();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetSFXVolume(float volume);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetMasterMute(bool mute);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMasterMute();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetBGMMute(bool mute);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetBGMMute();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetSFXMute(bool mute);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetSFXMute();
    }
}
