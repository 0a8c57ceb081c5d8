// The Line wrapper: a coloured segment drawn every frame from startPos towards endPos, the
// fraction `time` of the way. The points and the colour (0 .. 1, unscaled) are live views: a
// change of one of their axes reaches the line at once. The thickness is 1 .. 10 pixels (clamped).
// On the null wrapper the setters do nothing and the getters give zero values.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class Line : Component
    {
        public Vector3 startPos { get { return GetStartPos_Internal(native_handle); } set { SetStartPos_Internal(native_handle, value); } }
        public Vector3 endPos { get { return GetEndPos_Internal(native_handle); } set { SetEndPos_Internal(native_handle, value); } }
        // The drawn fraction of the segment.
        public float time { get { return GetTime_Internal(native_handle); } set { SetTime_Internal(native_handle, value); } }
        public int thickness { get { return GetThickness_Internal(native_handle); } set { SetThickness_Internal(native_handle, value); } }
        public Color color { get { return GetColor_Internal(native_handle); } set { SetColor_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetStartPos_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetStartPos_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEndPos_Internal(IntPtr handle, Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 GetEndPos_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTime_Internal(IntPtr handle, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetTime_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetThickness_Internal(IntPtr handle, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetThickness_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor_Internal(IntPtr handle, Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Color GetColor_Internal(IntPtr handle);
    }
}
