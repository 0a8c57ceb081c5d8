// A 3-vector. A detached copy keeps its components in `_x`, `_y`, `_z`; a live view (made by the
// engine with `native_handle` set) reads and writes engine storage through the axis accessors.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Vector3
    {
        internal float _x;
        internal float _y;
        internal float _z;
        internal IntPtr native_handle;

        public Vector3() { }
        public Vector3(float x, float y, float z) { _x = x; _y = y; _z = z; }

        public float x { get { return Get(0, _x); } set { _x = value; Set(0, value); } }
        public float y { get { return Get(1, _y); } set { _y = value; Set(1, value); } }
        public float z { get { return Get(2, _z); } set { _z = value; Set(2, value); } }

        // True when this object views engine storage.
        public bool IsLiveView { get { return native_handle != IntPtr.Zero; } }

        public static Vector3 zero { get { return new Vector3(0f, 0f, 0f); } }
        public static Vector3 one { get { return new Vector3(1f, 1f, 1f); } }
        public static Vector3 up { get { return new Vector3(0f, 1f, 0f); } }
        public static Vector3 down { get { return new Vector3(0f, -1f, 0f); } }
        public static Vector3 right { get { return new Vector3(1f, 0f, 0f); } }
        public static Vector3 left { get { return new Vector3(-1f, 0f, 0f); } }
        public static Vector3 forward { get { return new Vector3(0f, 0f, 1f); } }
        public static Vector3 back { get { return new Vector3(0f, 0f, -1f); } }

        public float sqrMagnitude { get { return x * x + y * y + z * z; } }
        public float magnitude { get { return (float)Math.Sqrt(sqrMagnitude); } }
        // This vector scaled to length 1; the zero vector stays zero.
        public Vector3 normalized
        {
            get
            {
                float m = magnitude;
                return m > 0f ? new Vector3(x / m, y / m, z / m) : new Vector3(0f, 0f, 0f);
            }
        }

        public static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
        public static Vector3 Cross(Vector3 a, Vector3 b)
        {
            return new Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        }
        public static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude; }
        public static Vector3 Lerp(Vector3 a, Vector3 b, float t)
        {
            return new Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
        }

        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static Vector3 operator -(Vector3 a, Vector3 b) { return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
        public static Vector3 operator -(Vector3 a) { return new Vector3(-a.x, -a.y, -a.z); }
        public static Vector3 operator *(Vector3 a, float s) { return new Vector3(a.x * s, a.y * s, a.z * s); }
        public static Vector3 operator *(float s, Vector3 a) { return new Vector3(a.x * s, a.y * s, a.z * s); }
        public static Vector3 operator /(Vector3 a, float s) { return new Vector3(a.x / s, a.y / s, a.z / s); }

        public override string ToString() { return "(" + x + ", " + y + ", " + z + ")"; }

        float Get(int i, float copy) { return native_handle != IntPtr.Zero ? GetAxis_Internal(native_handle, i) : copy; }
        void Set(int i, float value) { if (native_handle != IntPtr.Zero) SetAxis_Internal(native_handle, value, i); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float GetAxis_Internal(IntPtr handle, int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetAxis_Internal(IntPtr handle, float value, int index);
    }
}
