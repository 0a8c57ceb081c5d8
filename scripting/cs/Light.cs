// The Light wrapper: on or off, type, colour and intensity. The colour is SET in 0 .. 255 per
// channel but READ as a live view of the stored 0 .. 1 values: read it through r, g, b, a (its
// hidden copies stay 0), and multiply by 255 before setting it again (light.color = light.color
// would divide by 255 once more). The intensity is never below 0. On the null wrapper the setters
// do nothing and the getters give zero values.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Light : Component
    {
        public bool isActive { get { return GetActive_Internal(native_handle); } set { SetActive_Internal(native_handle, value); } }
        public int type { get { return GetType_Internal(native_handle); } set { SetType_Internal(native_handle, value); } }
        // Read: a live view, 0 .. 1. Set: 0 .. 255 per channel.
        public Color color { get { return GetColor_Internal(native_handle); } set { SetColor_Internal(native_handle, value.r, value.g, value.b, value.a); } }
        public void SetColor(float r, float g, float b, float a) { SetColor_Internal(native_handle, r, g, b, a); }
        public float intensity { get { return GetIntensity_Internal(native_handle); } set { SetIntensity_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetActive_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetType_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetType_Internal(IntPtr handle, int type);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Color GetColor_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor_Internal(IntPtr handle, float r, float g, float b, float a);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetIntensity_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIntensity_Internal(IntPtr handle, float value);
    }
}
