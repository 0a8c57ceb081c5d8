// A 2-vector: a detached copy in `_x`, `_y`, or a live view of engine storage (`native_handle`).
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Vector2
    {
        internal float _x;
        internal float _y;
        internal IntPtr native_handle;

        public Vector2() { }
        public Vector2(float x, float y) { _x = x; _y = y; }

        public float x { get { return Get(0, _x); } set { _x = value; Set(0, value); } }
        public float y { get { return Get(1, _y); } set { _y = value; Set(1, value); } }

        public bool IsLiveView { get { return native_handle != IntPtr.Zero; } }

        public static Vector2 zero { get { return new Vector2(0f, 0f); } }
        public static Vector2 one { get { return new Vector2(1f, 1f); } }

        public float sqrMagnitude { get { return x * x + y * y; } }
        public float magnitude { get { return (float)Math.Sqrt(sqrMagnitude); } }
        public Vector2 normalized
        {
            get
            {
                float m = magnitude;
                return m > 0f ? new Vector2(x / m, y / m) : new Vector2(0f, 0f);
            }
        }

        public static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
        public static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude; }

        public static Vector2 operator +(Vector2 a, Vector2 b) { return new Vector2(a.x + b.x, a.y + b.y); }
        public static Vector2 operator -(Vector2 a, Vector2 b) { return new Vector2(a.x - b.x, a.y - b.y); }
        public static Vector2 operator -(Vector2 a) { return new Vector2(-a.x, -a.y); }
        public static Vector2 operator *(Vector2 a, float s) { return new Vector2(a.x * s, a.y * s); }
        public static Vector2 operator *(float s, Vector2 a) { return new Vector2(a.x * s, a.y * s); }
        public static Vector2 operator /(Vector2 a, float s) { return new Vector2(a.x / s, a.y / s); }

        public override string ToString() { return "(" + x + ", " + y + ")"; }

        float Get(int i, float copy) { return native_handle != IntPtr.Zero ? GetAxis_Internal(native_handle, i) : copy; }
        void Set(int i, float value) { if (native_handle != IntPtr.Zero) SetAxis_Internal(native_handle, value, i); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float GetAxis_Internal(IntPtr handle, int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetAxis_Internal(IntPtr handle, float value, int index);
    }
}
