// The Rigidbody wrapper: an entity's physics body settings and its live velocities and forces.
// While the entity has a live rigid body (in play), velocity and angularVelocity read and write
// the body; without one (in edit mode) they are the stored starting velocities; a trigger keeps
// its stored values and ignores the setters. friction and restitution also reach a live body;
// colliderType, offset, size, radius and height are stored only and take effect when the body is
// next built. Every vector read is a new detached copy. The null wrapper reads zero values and
// ignores the setters.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    // How AddForce acts on the body.
    public enum ForceMode
    {
        Force = 0,    // added to the force of the next physics step
        WakeUp = 1,   // only wakes the body
        Impulse = 2,  // changes the velocity at once by force / mass
    }

    public class Rigidbody : Component
    {
        // In the dynamics world; changing it re-adds the body at the next physics step.
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }
        // 0 makes a static body.
        public float mass { get { return GetMass_Internal(native_handle); } set { SetMass_Internal(native_handle, value); } }
        public Vector3 velocity { get { return GetVelocity_Internal(native_handle); } set { SetVelocity_Internal(native_handle, value); } }
        // Radians per second.
        public Vector3 angularVelocity { get { return GetAngularVelocity_Internal(native_handle); } set { SetAngularVelocity_Internal(native_handle, value); } }
        // Factor on the world's gravity.
        public float gravityScale { get { return GetGravityScale_Internal(native_handle); } set { SetGravityScale_Internal(native_handle, value); } }
        public float restitution { get { return GetRestitution_Internal(native_handle); } set { SetRestitution_Internal(native_handle, value); } }
        public float friction { get { return GetFriction_Internal(native_handle); } set { SetFriction_Internal(native_handle, value); } }
        // 0 none, 1 sphere, 2 box, 3 capsule (another number is refused).
        public int colliderType { get { return GetColliderType_Internal(native_handle); } set { SetColliderType_Internal(native_handle, value); } }
        // The shape's centre from the entity's position, in its local axes and scale.
        public Vector3 offset { get { return GetOffset_Internal(native_handle); } set { SetOffset_Internal(native_handle, value); } }
        // The box's half extents.
        public Vector3 size { get { return GetSize_Internal(native_handle); } set { SetSize_Internal(native_handle, value); } }
        // Sphere and capsule radius; capsule height between the hemisphere centres.
        public float radius { get { return GetRadius_Internal(native_handle); } set { SetRadius_Internal(native_handle, value); } }
        public float height { get { return GetHeight_Internal(native_handle); } set { SetHeight_Internal(native_handle, value); } }

        // Pushes the live rigid body at its centre of mass (nothing without one).
        public void AddForce(Vector3 force) { AddForce_Internal(native_handle, force, (int)ForceMode.Force); }
        public void AddForce(Vector3 force, ForceMode mode) { AddForce_Internal(native_handle, force, (int)mode); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetMass_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMass_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetVelocity_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetVelocity_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetAngularVelocity_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAngularVelocity_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetGravityScale_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGravityScale_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetRestitution_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRestitution_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFriction_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFriction_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetColliderType_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColliderType_Internal(IntPtr handle, int v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetOffset_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetOffset_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetSize_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSize_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetRadius_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRadius_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetHeight_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetHeight_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void AddForce_Internal(IntPtr handle, Vector3 force, int mode);
    }
}
