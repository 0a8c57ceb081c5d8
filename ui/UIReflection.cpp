// Reflection of the UI components. Properties are registered through the components' getters
// and setters (so every write from a file, the inspector or undo sets IsDirty), except the
// slider's "Value", a plain data member. No property carries metadata: all are written and shown.
#include "ui/UIReflection.h"

#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Reflection.h"
#include "graphics/MeshRenderer.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace Quor {

// Describes the UI components to rttr so that generic code can create them and reach their fields
// by name. The renderer's enumerations are registered first, because UIElement's "Render Mode"
// relies on them for its value names. Each class then gets a display name, a default constructor
// and its property list, chained in one expression. The classes repeat shared entries such as
// "IsActive" and "Color", so a property meant for all of them has to be added to each list.
void RegisterUIReflection() {
  static std::once_flag once;
  // Concurrent callers wait here until the first one has finished, so a return means that the
  // types are registered. An exception leaving the lambda would keep the flag unset and let the
  // next call run it again.
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    // "VT_MeshID" and "VT_RenderMode" are registered once, with the mesh renderer.
    RegisterMeshRendererReflection();

    // Each parenthesised group applies to the item before it: the metadata to the class, the
    // policy to the constructor, which thus yields a std::shared_ptr. The property strings are the
    // keys in scene files, blanks and case included ("Render Mode", "flipX"), so renaming one cuts
    // existing files off from the field.
    registration::class_<UIElement>("UIElement")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x97\xAE UIElement")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &UIElement::GetIsActive, &UIElement::SetIsActive)
        .property("Render Mode", &UIElement::GetRenderMode, &UIElement::SetRenderMode)
        .property("Color", &UIElement::GetColor, &UIElement::SetColor)
        .property("Diffuse", &UIElement::GetDiffuse, &UIElement::SetDiffuse)
        .property("flipX", &UIElement::GetFlipX, &UIElement::SetFlipX)
        .property("flipY", &UIElement::GetFlipY, &UIElement::SetFlipY)
        .property("lockRatio", &UIElement::GetLockRatio, &UIElement::SetLockRatio);

    // CharacterLimit and LineSpacing have no counterpart among UIText's script calls, which cover
    // IsActive, Text, Color, Font and FontSize.
    registration::class_<UIText>("UIText")(metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x80\xB1 UIText")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &UIText::GetIsActive, &UIText::SetIsActive)
        .property("Text", &UIText::GetText, &UIText::SetText)
        .property("Color", &UIText::GetColor, &UIText::SetColor)
        .property("Font", &UIText::GetFont, &UIText::SetFont)
        .property("CharacterLimit", &UIText::GetCharacterLimit, &UIText::SetCharacterLimit)
        .property("FontSize", &UIText::GetFontSize, &UIText::SetFontSize)
        .property("LineSpacing", &UIText::GetLineSpacing, &UIText::SetLineSpacing);

    // IsPressed and IsHovered exist on the component but are left out here, which keeps momentary
    // mouse state out of scene files.
    registration::class_<UIButton>("UIButton")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x91\xA6 UIButton")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &UIButton::GetIsActive, &UIButton::SetIsActive)
        .property("Color", &UIButton::GetColor, &UIButton::SetColor)
        .property("NormalState", &UIButton::GetNormalState, &UIButton::SetNormalState)
        .property("HoveredState", &UIButton::GetHoveredState, &UIButton::SetHoveredState)
        .property("PressedState", &UIButton::GetPressedState, &UIButton::SetPressedState)
        .property("flipX", &UIButton::GetFlipX, &UIButton::SetFlipX)
        .property("flipY", &UIButton::GetFlipY, &UIButton::SetFlipY)
        .property("lockRatio", &UIButton::GetLockRatio, &UIButton::SetLockRatio);

    // IsChecked is listed because it is lasting state, unlike IsHovered, which the script calls
    // reach but this list omits.
    registration::class_<UICheckbox>("UICheckbox")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x80\x8C UICheckbox")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &UICheckbox::GetIsActive, &UICheckbox::SetIsActive)
        .property("Color", &UICheckbox::GetColor, &UICheckbox::SetColor)
        .property("IsChecked", &UICheckbox::GetIsChecked, &UICheckbox::SetIsChecked)
        .property("UncheckedState", &UICheckbox::GetUncheckedState, &UICheckbox::SetUncheckedState)
        .property("CheckedState", &UICheckbox::GetCheckedState, &UICheckbox::SetCheckedState)
        .property("PressedState", &UICheckbox::GetPressedState, &UICheckbox::SetPressedState)
        .property("flipX", &UICheckbox::GetFlipX, &UICheckbox::SetFlipX)
        .property("flipY", &UICheckbox::GetFlipY, &UICheckbox::SetFlipY)
        .property("lockRatio", &UICheckbox::GetLockRatio, &UICheckbox::SetLockRatio);

    // IsUsing, IsHovered, IsOnTop and the drag-start positions are left out, so a slider built by
    // the default constructor keeps their defaults, such as IsOnTop set and IsUsing clear. "Value"
    // binds the member pointer itself, so a write skips any setter.
    registration::class_<UISlider>("UISlider")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x9C\x8E UISlider")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("IsActive", &UISlider::GetIsActive, &UISlider::SetIsActive)
        .property("Color", &UISlider::GetColor, &UISlider::SetColor)
        .property("isHandle", &UISlider::GetIsHandle, &UISlider::SetIsHandle)
        .property("NormalState", &UISlider::GetNormalState, &UISlider::SetNormalState)
        .property("HoveredState", &UISlider::GetHoveredState, &UISlider::SetHoveredState)
        .property("Min", &UISlider::GetMin, &UISlider::SetMin)
        .property("Max", &UISlider::GetMax, &UISlider::SetMax)
        .property("Value", &UISlider::Value)
        .property("flipX", &UISlider::GetFlipX, &UISlider::SetFlipX)
        .property("flipY", &UISlider::GetFlipY, &UISlider::SetFlipY)
        .property("lockRatio", &UISlider::GetLockRatio, &UISlider::SetLockRatio);
  });
}

}  // namespace Quor
