// The Camera wrapper: the main-camera flag, the view size (its ratio is the aspect; 0 or less is
// refused), clip planes, field of view in degrees, orbiting a target, the main camera's entity,
// the camera's basis vectors and IsActive. Changes take effect at the next camera update. target,
// up, forward and right are live views (up, forward and right hold the last camera update's
// vectors); moving target through its view is taken like setting it. On the null wrapper the
// setters do nothing and the getters give zero values.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Camera : Component
    {
        public bool isMainCamera { get { return GetIsMainCamera_Internal(native_handle); } set { SetIsMainCamera_Internal(native_handle, value); } }
        public int width { get { return GetWidth_Internal(native_handle); } set { SetWidth_Internal(native_handle, value); } }
        public int height { get { return GetHeight_Internal(native_handle); } set { SetHeight_Internal(native_handle, value); } }
        public float nearPlane { get { return GetNearPlane_Internal(native_handle); } set { SetNearPlane_Internal(native_handle, value); } }
        public float farPlane { get { return GetFarPlane_Internal(native_handle); } set { SetFarPlane_Internal(native_handle, value); } }
        // Degrees.
        public float fov { get { return GetFov_Internal(native_handle); } set { SetFov_Internal(native_handle, value); } }
        // On: the camera orbits target at radius; off: it follows its entity's Transform.
        public bool useTarget { get { return GetUseTarget_Internal(native_handle); } set { SetUseTarget_Internal(native_handle, value); } }
        public Vector3 target { get { return GetTarget_Internal(native_handle); } set { SetTarget_Internal(native_handle, value); } }
        public float radius { get { return GetRadius_Internal(native_handle); } set { SetRadius_Internal(native_handle, value); } }
        // The main camera's entity (known once the camera system has run; 0 before any is main).
        public GameObj mainCamera { get { return GetMainCameraEntityID_Internal(native_handle); } }
        public Vector3 up { get { return GetUpVec_Internal(native_handle); } }
        public Vector3 forward { get { return GetForwardVec_Internal(native_handle); } }
        public Vector3 right { get { return GetRightVec_Internal(native_handle); } }
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }

        // Orbits target at the given angles in degrees (a positive pitch puts the eye below it).
        public void OrbitAroundTarget(float pitch, float yaw) { OrbitAroundTarget_Internal(native_handle, pitch, yaw); }
        // Orbits target at the last angles.
        public void LookAtTarget() { LookAtTarget_Internal(native_handle); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsMainCamera_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsMainCamera_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetWidth_Internal(IntPtr handle, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetWidth_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetHeight_Internal(IntPtr handle, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetHeight_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNearPlane_Internal(IntPtr handle, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetNearPlane_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFarPlane_Internal(IntPtr handle, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFarPlane_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFov_Internal(IntPtr handle, float degrees);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFov_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetUseTarget_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetUseTarget_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTarget_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetTarget_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObj GetMainCameraEntityID_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetUpVec_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetForwardVec_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetRightVec_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRadius_Internal(IntPtr handle, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetRadius_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void OrbitAroundTarget_Internal(IntPtr handle, float pitch, float yaw);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void LookAtTarget_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool value);
    }
}
