// The CatmullRomSpline3D wrapper: points and tangents of an entity's spline by the fraction t of
// its whole length (0 at the start, 1 at the end; a loop wraps t), and its loop flag. The tangent
// is the derivative by the segment's own parameter, not a unit vector. On the null wrapper the
// samplers give (0, 0, 0) and isLooping reads false.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class CatmullRomSpline3D : Component
    {
        public Vector3 GetPositionAt(float t) { return GetPositionAt_Internal(native_handle, t); }
        public Vector3 GetGradientAt(float t) { return GetGradientAt_Internal(native_handle, t); }
        // Closed curve; setting it measures the segments again.
        public bool isLooping { get { return GetIsLooping_Internal(native_handle); } set { SetIsLooping_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetPositionAt_Internal(IntPtr handle, float t);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetGradientAt_Internal(IntPtr handle, float t);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsLooping_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsLooping_Internal(IntPtr handle, bool value);
    }
}
