// The engine's keyboard, mouse and game pads for the current frame. Keys are virtual-key codes
// (1, 2 and 4 ask the left, right and middle mouse buttons); mouse buttons 0 left, 1 right,
// 2 middle; pads 0 to 3. "Pressed" is the frame it went down, "Up" the frame it was released;
// a key or mouse button is "Down" while held (the press frame included), a pad button only from
// the frame after its press. The Set calls feed the engine's own input state only.
using System.Runtime.CompilerServices;

namespace Quor
{
    public static class Input
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetKeyPressed(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetKeyDown(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetKeyUp(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonPressed(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonDown(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonUp(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector2 GetMousePosition();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetMousePosition(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetGamePadConnected(int pad);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetGamePadButtonPressed(int pad, int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetGamePadButtonDown(int pad, int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetGamePadButtonUp(int pad, int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector2 GetGamePadAnalogDirection(int pad, int analog);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetGamePadAnalogMagnitude(int pad, int analog);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GamePadVibrate(int pad, int leftSpeed, int rightSpeed);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetGamePadVibrating(int pad);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern ushort GetGamePadVibrationLeftMotor(int pad);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern ushort GetGamePadVibrationRightMotor(int pad);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetKeyDown(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetKeyReleased(int key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetMouseDown(int button);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetMouseReleased(int button);
    }
}
