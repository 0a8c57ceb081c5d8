// The wrappers of the in-game UI components: UIText, UIElement, UIButton, UICheckbox and
// UISlider. A write marks the component for the UI system, which shows it in its next update;
// the colour read back is a live view of the component's colour (changing r, g, b or a changes
// the component). While the game runs the UI system writes the pointer states (hovered, pressed,
// checked, using, a slider's value) itself from the mouse, so a value written here lasts until
// its next such write. Colours run from 0 to 1. A font or texture is named by its asset GUID
// (GameObj.ID of the getter). On the null wrapper the setters do nothing and the getters give
// zero values.
using System;
using System.Runtime.CompilerServices;

namespace Quor
{
    public class UIText : Component
    {
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }
        public string text { get { return GetText_Internal(native_handle); } set { SetText_Internal(native_handle, value); } }
        public Color color { get { return GetColor_Internal(native_handle); } set { SetColor_Internal(native_handle, value); } }
        public GameObj font { get { return GetFont_Internal(native_handle); } set { SetFont_Internal(native_handle, value != null ? value._id : 0); } }
        // 10 is the renderer's unit size; a negative size is stored as 0.
        public int fontSize { get { return GetFontSize_Internal(native_handle); } set { SetFontSize_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetText_Internal(IntPtr handle, string value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetText_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor_Internal(IntPtr handle, Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Color GetColor_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFont_Internal(IntPtr handle, ulong guid);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObj GetFont_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFontSize_Internal(IntPtr handle, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetFontSize_Internal(IntPtr handle);
    }

    public class UIElement : Component
    {
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }
        public GameObj diffuseMap { get { return GetDiffuseMap_Internal(native_handle); } set { SetDiffuseMap_Internal(native_handle, value != null ? value._id : 0); } }
        // 0 colour, 1 normals, 2 wireframe.
        public int renderMode { get { return GetRenderMode_Internal(native_handle); } set { SetRenderMode_Internal(native_handle, value); } }
        public Color color { get { return GetColor_Internal(native_handle); } set { SetColor_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDiffuseMap_Internal(IntPtr handle, ulong guid);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern GameObj GetDiffuseMap_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRenderMode_Internal(IntPtr handle, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetRenderMode_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor_Internal(IntPtr handle, Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Color GetColor_Internal(IntPtr handle);
    }

    public class UIButton : Component
    {
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }
        // True for the frame in which a click ended on the button.
        public bool isPressed { get { return GetIsPressed_Internal(native_handle); } set { SetIsPressed_Internal(native_handle, value); } }
        public Color color { get { return GetColor_Internal(native_handle); } set { SetColor_Internal(native_handle, value); } }
        public bool isHovered { get { return GetIsHovered_Internal(native_handle); } set { SetIsHovered_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsPressed_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsPressed_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Color GetColor_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor_Internal(IntPtr handle, Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsHovered_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsHovered_Internal(IntPtr handle, bool value);
    }

    public class UICheckbox : Component
    {
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }
        public bool isChecked { get { return GetIsChecked_Internal(native_handle); } set { SetIsChecked_Internal(native_handle, value); } }
        public Color color { get { return GetColor_Internal(native_handle); } set { SetColor_Internal(native_handle, value); } }
        public bool isHovered { get { return GetIsHovered_Internal(native_handle); } set { SetIsHovered_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsChecked_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsChecked_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Color GetColor_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor_Internal(IntPtr handle, Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsHovered_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsHovered_Internal(IntPtr handle, bool value);
    }

    public class UISlider : Component
    {
        public bool isActive { get { return GetIsActive_Internal(native_handle); } set { SetIsActive_Internal(native_handle, value); } }
        public Color color { get { return GetColor_Internal(native_handle); } set { SetColor_Internal(native_handle, value); } }
        // True on the slider's draggable handle, false on its bar.
        public bool isHandle { get { return GetIsHandle_Internal(native_handle); } set { SetIsHandle_Internal(native_handle, value); } }
        // True while the handle is dragged.
        public bool isUsing { get { return GetIsUsing_Internal(native_handle); } set { SetIsUsing_Internal(native_handle, value); } }
        public bool isHovered { get { return GetIsHovered_Internal(native_handle); } set { SetIsHovered_Internal(native_handle, value); } }
        // The values at the bar's left and right ends, and the current one.
        public float minValue { get { return GetMinValue_Internal(native_handle); } set { SetMinValue_Internal(native_handle, value); } }
        public float maxValue { get { return GetMaxValue_Internal(native_handle); } set { SetMaxValue_Internal(native_handle, value); } }
        public float value { get { return GetValue_Internal(native_handle); } set { SetValue_Internal(native_handle, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsActive_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsActive_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Color GetColor_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor_Internal(IntPtr handle, Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsHandle_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsHandle_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsUsing_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsUsing_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIsHovered_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIsHovered_Internal(IntPtr handle, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetMinValue_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMinValue_Internal(IntPtr handle, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetMaxValue_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaxValue_Internal(IntPtr handle, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetValue_Internal(IntPtr handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetValue_Internal(IntPtr handle, float value);
    }
}
