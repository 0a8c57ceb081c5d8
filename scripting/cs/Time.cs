// The frame and fixed-step times: the frame delta (scaled by the time scale), the fixed step
// (the fixed steps follow the scaled clock, so the step itself is not scaled again), and the time
// scale, which applies from the next frame on.
using System.Runtime.CompilerServices;

namespace Quor
{
    public static class Time
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetDeltaTime();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetFixedDeltaTime();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetTimeScale();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetTimeScale(float scale);

        public static float deltaTime { get { return GetDeltaTime(); } }
        public static float fixedDeltaTime { get { return GetFixedDeltaTime(); } }
        public static float timeScale { get { return GetTimeScale(); } set { SetTimeScale(value); } }
    }
}
