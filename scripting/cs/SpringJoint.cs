// The SpringJoint wrapper: a spring between this entity and a connected one that acts only
// outside the band [minDistance, maxDistance]. Every setting is stored at once; the spring solver
// reads them at the next physics step. anchor and connectedAnchor are live views: changing an
// axis of the vector read changes the joint. The null wrapper reads zero values and ignores the
// setters.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class SpringJoint : Component
    {
        public bool isActive { get { return GetActive_Internal(native_handle); } set { SetActive_Internal(native_handle, value); } }
        // The other entity (unset for none). Setting an unset GameObj is refused with a warning.
        public GameObj connectedBody { get { return GetConnectedBody_Internal(native_handle); } set { SetConnectedBody_Internal(native_handle, value); } }
        // The points on this entity and on the connected one, from their bodies' centres.
        public Vector3 anchor { get { return GetAnchor_Internal(native_handle); } set { SetAnchor_Internal(native_handle, value); } }
        public Vector3 connectedAnchor { get { return GetConnectedAnchor_Internal(native_handle); } set { SetConnectedAnchor_Internal(native_handle, value); } }
        public float spring { get { return GetSpringConstant_Internal(native_handle); } set { SetSpringConstant_Internal(native_handle, value); } }
        public float damper { get { return GetDamper_Internal(native_handle); } set { SetDamper_Internal(native_handle, value); } }
        public float minDistance { get { return GetMinDist_Internal(native_handle); } set { SetMinDist_Internal(native_handle, value); } }
        public float maxDistance { get { return GetMaxDist_Internal(native_handle); } set { SetMaxDist_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetActive_Internal(IntPtr handle, bool v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetConnectedBody_Internal(IntPtr handle, GameObj g);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObj GetConnectedBody_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetConnectedAnchor_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetConnectedAnchor_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAnchor_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetAnchor_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSpringConstant_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetSpringConstant_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMinDist_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetMinDist_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaxDist_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetMaxDist_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDamper_Internal(IntPtr handle, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetDamper_Internal(IntPtr handle);
    }
}
