// Log lines and debug lines: Log writes an info line on the "APP" logger (the text as it is),
// DrawLine draws a segment while the debug drawing is on, DrawSphere draws nothing.
using System.Runtime.CompilerServices;

namespace Quor
{
    public static class Debug
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Log(string message);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DrawLine(Vector3 start, Vector3 end);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DrawSphere(Vector3 center, float radius);
    }
}
