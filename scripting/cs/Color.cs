// A colour r, g, b, a: a detached copy in `_r`.. `_a`, or a live view of engine storage
// (`native_handle`). The scale (0 to 1, or 0 to 255) is the one of the call that made it.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Color
    {
        internal float _r;
        internal float _g;
        internal float _b;
        internal float _a;
        internal IntPtr native_handle;

        public Color() { }
        public Color(float r, float g, float b, float a) { _r = r; _g = g; _b = b; _a = a; }

        public float r { get { return Get(0, _r); } set { _r = value; Set(0, value); } }
        public float g { get { return Get(1, _g); } set { _g = value; Set(1, value); } }
        public float b { get { return Get(2, _b); } set { _b = value; Set(2, value); } }
        public float a { get { return Get(3, _a); } set { _a = value; Set(3, value); } }

        public bool IsLiveView { get { return native_handle != IntPtr.Zero; } }

        public override string ToString() { return "(" + r + ", " + g + ", " + b + ", " + a + ")"; }

        float Get(int i, float copy) { return native_handle != IntPtr.Zero ? GetAxis_Internal(native_handle, i) : copy; }
        void Set(int i, float value) { if (native_handle != IntPtr.Zero) SetAxis_Internal(native_handle, value, i); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float GetAxis_Internal(IntPtr handle, int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetAxis_Internal(IntPtr handle, float value, int index);
    }
}
