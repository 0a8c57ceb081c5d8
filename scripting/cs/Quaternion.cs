// A rotation x, y, z, w (the engine stores w first and moves each component to the field of its
// letter). Quaternions reach C# only as detached copies.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Quaternion
    {
        internal float _x;
        internal float _y;
        internal float _z;
        internal float _w = 1f;

        public Quaternion() { }
        public Quaternion(float x, float y, float z, float w) { _x = x; _y = y; _z = z; _w = w; }

        public float x { get { return _x; } set { _x = value; } }
        public float y { get { return _y; } set { _y = value; } }
        public float z { get { return _z; } set { _z = value; } }
        public float w { get { return _w; } set { _w = value; } }

        public static Quaternion identity { get { return new Quaternion(0f, 0f, 0f, 1f); } }

        // The rotation of `degrees` about `axis` (normalised here).
        public static Quaternion AngleAxis(float degrees, Vector3 axis)
        {
            Vector3 n = axis.normalized;
            double half = degrees * Math.PI / 360.0;
            float s = (float)Math.Sin(half);
            return new Quaternion(n.x * s, n.y * s, n.z * s, (float)Math.Cos(half));
        }

        // The Hamilton product: `b` first, then `a`.
        public static Quaternion operator *(Quaternion a, Quaternion b)
        {
            return new Quaternion(
                a._w * b._x + a._x * b._w + a._y * b._z - a._z * b._y,
                a._w * b._y - a._x * b._z + a._y * b._w + a._z * b._x,
                a._w * b._z + a._x * b._y - a._y * b._x + a._z * b._w,
                a._w * b._w - a._x * b._x - a._y * b._y - a._z * b._z);
        }

        // `v` turned by this rotation.
        public static Vector3 operator *(Quaternion q, Vector3 v)
        {
            Vector3 u = new Vector3(q._x, q._y, q._z);
            Vector3 t = Vector3.Cross(u, v) * 2f;
            return v + t * q._w + Vector3.Cross(u, t);
        }

        public override string ToString() { return "(" + _x + ", " + _y + ", " + _z + ", " + _w + ")"; }

        // The engine's quaternion accessors for live views (quaternions are never handed out as
        // views, so these are not called from here).
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float GetAxis_Internal(IntPtr handle, uint index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetAxis_Internal(IntPtr handle, float value, uint index);
    }
}
