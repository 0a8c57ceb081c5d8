// Reflection of the five UI components: class names, editor display names (an icon glyph, a
// blank and the class name) and the properties in the order scene files hold them.
#pragma once

namespace Quor {

// Registers "UIElement", "UIText", "UIButton", "UICheckbox" and "UISlider" (in this order),
// after the renderer's enumerations ("VT_RenderMode" names "Render Mode" in files); later calls
// do nothing.
void RegisterUIReflection();

}  // namespace Quor
