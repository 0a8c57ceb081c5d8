// The Transform wrapper: an entity's position, rotation and scale, world and local (relative to
// the parent), Euler angles in degrees, the direction vectors, conversions between world space
// and the parent's space, and the relative moves. Every value read is a new detached copy:
// changing it changes nothing until it is set back. On the null wrapper the setters do nothing
// and the getters give zero values.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Transform : Component
    {
        public Vector3 position { get { return GetPosition_Internal(native_handle); } set { SetPosition_Internal(native_handle, value); } }
        public Vector3 localPosition { get { return GetLocalPosition_Internal(native_handle); } set { SetLocalPosition_Internal(native_handle, value); } }
        public Quaternion rotation { get { return GetRotation_Internal(native_handle); } set { SetRotation_Internal(native_handle, value); } }
        public Quaternion localRotation { get { return GetLocalRotation_Internal(native_handle); } set { SetLocalRotation_Internal(native_handle, value); } }
        public Vector3 eulerAngles { get { return GetEulerAngles_Internal(native_handle); } set { SetEulerAngles_Internal(native_handle, value); } }
        public Vector3 localEulerAngles { get { return GetLocalEulerAngles_Internal(native_handle); } set { SetLocalEulerAngles_Internal(native_handle, value); } }
        public Vector3 scale { get { return GetScale_Internal(native_handle); } set { SetScale_Internal(native_handle, value); } }
        public Vector3 localScale { get { return GetLocalScale_Internal(native_handle); } set { SetLocalScale_Internal(native_handle, value); } }

        // The entity's +Z, +Y and +X axes in world space (unit vectors).
        public Vector3 forward { get { return GetForward_Internal(native_handle); } }
        public Vector3 up { get { return GetUp_Internal(native_handle); } }
        public Vector3 right { get { return GetRight_Internal(native_handle); } }

        // Between world space and the parent's space (the space of localPosition).
        public Vector3 TransformPoint(Vector3 p) { return TransformPoint_Internal(native_handle, p); }
        public Vector3 InverseTransformPoint(Vector3 p) { return InverseTransformPoint_Internal(native_handle, p); }
        public Vector3 TransformDirection(Vector3 d) { return TransformDirection_Internal(native_handle, d); }
        public Vector3 InverseTransformDirection(Vector3 d) { return InverseTransformDirection_Internal(native_handle, d); }
        public Vector3 TransformVector(Vector3 v) { return TransformVector_Internal(native_handle, v); }
        public Vector3 InverseTransformVector(Vector3 v) { return InverseTransformVector_Internal(native_handle, v); }

        // Moves by `offset` turned by the local rotation.
        public void Translate(Vector3 offset) { Translate_Internal(native_handle, offset); }
        // Turns by Euler angles in degrees (about Z, then X, then Y, in the local axes).
        public void Rotate(Vector3 degrees) { Rotate_Internal(native_handle, degrees); }
        // Turns by `degrees` about a world axis.
        public void Rotate(Vector3 axis, float degrees) { RotateAxis_Internal(native_handle, axis, degrees); }
        // Orbits `point` about `axis` by `degrees`, turning with it.
        public void RotateAround(Vector3 point, Vector3 axis, float degrees) { RotateAround_Internal(native_handle, point, axis, degrees); }
        // Turns the local -Z axis towards `target` (so forward, +Z, points away from it).
        public void LookAt(Vector3 target) { LookAt_Internal(native_handle, target, Vector3.up); }
        public void LookAt(Vector3 target, Vector3 worldUp) { LookAt_Internal(native_handle, target, worldUp); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLocalPosition_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetLocalPosition_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLocalRotation_Internal(IntPtr handle, Quaternion q);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion GetLocalRotation_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLocalEulerAngles_Internal(IntPtr handle, Vector3 degrees);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetLocalEulerAngles_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLocalScale_Internal(IntPtr handle, Vector3 s);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetLocalScale_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPosition_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetPosition_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRotation_Internal(IntPtr handle, Quaternion q);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion GetRotation_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEulerAngles_Internal(IntPtr handle, Vector3 degrees);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetEulerAngles_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetScale_Internal(IntPtr handle, Vector3 s);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetScale_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetForward_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetUp_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetRight_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 TransformPoint_Internal(IntPtr handle, Vector3 p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 InverseTransformPoint_Internal(IntPtr handle, Vector3 p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 TransformDirection_Internal(IntPtr handle, Vector3 d);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 InverseTransformDirection_Internal(IntPtr handle, Vector3 d);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 TransformVector_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 InverseTransformVector_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Translate_Internal(IntPtr handle, Vector3 offset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Rotate_Internal(IntPtr handle, Vector3 degrees);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RotateAxis_Internal(IntPtr handle, Vector3 axis, float degrees);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RotateAround_Internal(IntPtr handle, Vector3 point, Vector3 axis, float degrees);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void LookAt_Internal(IntPtr handle, Vector3 target, Vector3 up);
    }
}
