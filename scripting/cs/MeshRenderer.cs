// The MeshRenderer wrapper: an entity's built-in mesh (setting one drops the model), render mode,
// colour in 0 .. 255 per channel (read back as a detached copy, also 0 .. 255), visibility and the
// corners of the used texture rectangle (detached copies). Every change is drawn from the next
// frame on. On the null wrapper the setters do nothing and the getters give zero values.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class MeshRenderer : Component
    {
        // The built-in mesh (the engine's mesh ids: 1 plane, 2 cube, ...); setting it releases the model.
        public int mesh { get { return GetMesh_Internal(native_handle); } set { SetMesh_Internal(native_handle, value); } }
        public int renderMode { get { return GetRenderMode_Internal(native_handle); } set { SetRenderMode_Internal(native_handle, value); } }
        // 0 .. 255 per channel.
        public Color color { get { return GetColor_Internal(native_handle); } set { SetColor_Internal(native_handle, value.r, value.g, value.b, value.a); } }
        public void SetColor(float r, float g, float b, float a) { SetColor_Internal(native_handle, r, g, b, a); }
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }
        public Vector2 minUV { get { return GetMinUV_Internal(native_handle); } set { SetMinUV_Internal(native_handle, value); } }
        public Vector2 maxUV { get { return GetMaxUV_Internal(native_handle); } set { SetMaxUV_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMesh_Internal(IntPtr handle, int mesh);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMesh_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRenderMode_Internal(IntPtr handle, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetRenderMode_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor_Internal(IntPtr handle, float r, float g, float b, float a);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Color GetColor_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector2 GetMinUV_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMinUV_Internal(IntPtr handle, Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector2 GetMaxUV_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaxUV_Internal(IntPtr handle, Vector2 v);
    }
}
