// The five UI components' copies and setters: every setter raises IsDirty before it stores, and
// every copy carries IsActive, the reflected fields and the runtime flags of its copy rule.
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace Quor {
namespace {

// Sets the refresh flag, then stores `value` in `field`.
template <typename C, typename F, typename V>
void Store(C& component, F& field, const V& value) {
  // The flag goes up even when the new value equals the old one, since no setter compares; the
  // cost is one extra refresh. Passing a field its own value, such as a handle obtained from the
  // getter, ends in a plain self-assignment.
  component.IsDirty = true;
  field = value;
}

}  // namespace

// --- UIElement ---

UIElement::UIElement(const UIElement& other) { *this = other; }

// This list is the copy rule. The copy constructor runs it on a freshly defaulted object, so a
// field added to the struct but not here would keep its default in each copy, and CopyExactly,
// which builds on this operator, would lose it too.
UIElement& UIElement::operator=(const UIElement& other) {
  if (this != &other) {
    IsActive = other.IsActive;
    RenderMode = other.RenderMode;
    Color = other.Color;
    Diffuse = other.Diffuse;
    flipX = other.flipX;
    flipY = other.flipY;
    lockRatio = other.lockRatio;
  }
  // Outside the self check, so assigning an element to itself copies nothing but still asks for a
  // refresh. The target's render instance has not seen the new values yet, whatever the state of
  // the source's flag.
  IsDirty = true;
  return *this;
}

// Takes the fields through the assignment, then puts right what the assignment changes or leaves
// out. The source has to be a different object: on itself the assignment would already have raised
// the flag that is read back afterwards.
void UIElement::CopyExactly(const UIElement& other) {
  *this = other;
  // Must follow the assignment, which forces the flag to true. In the other order a clean row
  // would come out of a relocation marked for refresh.
  IsDirty = other.IsDirty;
}

void UIElement::SetIsActive(bool value) { Store(*this, IsActive, value); }
void UIElement::SetRenderMode(Vantor::RenderMode value) { Store(*this, RenderMode, value); }
void UIElement::SetColor(const Color4& value) { Store(*this, Color, value); }
void UIElement::SetDiffuse(const ResourceHandle& value) { Store(*this, Diffuse, value); }
void UIElement::SetFlipX(bool value) { Store(*this, flipX, value); }
void UIElement::SetFlipY(bool value) { Store(*this, flipY, value); }
void UIElement::SetLockRatio(bool value) { Store(*this, lockRatio, value); }

// --- UIText ---

UIText::UIText(const UIText& other) { *this = other; }

// The text is copied as a std::string, so the two components do not share characters and later
// edits to one leave the other alone.
UIText& UIText::operator=(const UIText& other) {
  if (this != &other) {
    IsActive = other.IsActive;
    Text = other.Text;
    Color = other.Color;
    CharacterLimit = other.CharacterLimit;
    Font = other.Font;
    FontSize = other.FontSize;
    LineSpacing = other.LineSpacing;
  }
  IsDirty = true;
  return *this;
}

void UIText::CopyExactly(const UIText& other) {
  *this = other;
  IsDirty = other.IsDirty;
}

void UIText::SetIsActive(bool value) { Store(*this, IsActive, value); }

// Does not go through Store, because the string is compared by address first: handing the
// component its own Text back raises the flag and skips the copy. A different string with equal
// characters is still copied.
void UIText::SetText(const std::string& value) {
  IsDirty = true;
  if (&value != &Text) Text = value;
}

void UIText::SetColor(const Color4& value) { Store(*this, Color, value); }
void UIText::SetCharacterLimit(u32 value) { Store(*this, CharacterLimit, value); }
void UIText::SetFont(const ResourceHandle& value) { Store(*this, Font, value); }
void UIText::SetFontSize(u32 value) { Store(*this, FontSize, value); }
void UIText::SetLineSpacing(f32 value) { Store(*this, LineSpacing, value); }

// --- UIButton ---

UIButton::UIButton(const UIButton& other) { *this = other; }

// The mouse flags travel with the copy, so a button cloned in the frame of a click also reads as
// pressed until UpdateButton works its flags out again.
UIButton& UIButton::operator=(const UIButton& other) {
  if (this != &other) {
    IsActive = other.IsActive;
    Color = other.Color;
    NormalState = other.NormalState;
    HoveredState = other.HoveredState;
    PressedState = other.PressedState;
    IsPressed = other.IsPressed;
    IsHovered = other.IsHovered;
    IsHeld = other.IsHeld;
    IsOnTop = other.IsOnTop;
    flipX = other.flipX;
    flipY = other.flipY;
    lockRatio = other.lockRatio;
  }
  IsDirty = true;
  return *this;
}

void UIButton::CopyExactly(const UIButton& other) {
  *this = other;
  // IsDirty is the one field left to restore here, as the assignment carries the rest, runtime
  // flags included.
  IsDirty = other.IsDirty;
}

void UIButton::SetIsActive(bool value) { Store(*this, IsActive, value); }
void UIButton::SetColor(Color4 value) { Store(*this, Color, value); }
void UIButton::SetNormalState(const ResourceHandle& value) { Store(*this, NormalState, value); }
void UIButton::SetHoveredState(const ResourceHandle& value) { Store(*this, HoveredState, value); }
void UIButton::SetPressedState(const ResourceHandle& value) { Store(*this, PressedState, value); }
void UIButton::SetFlipX(bool value) { Store(*this, flipX, value); }
void UIButton::SetFlipY(bool value) { Store(*this, flipY, value); }
void UIButton::SetLockRatio(bool value) { Store(*this, lockRatio, value); }

// --- UICheckbox ---

UICheckbox::UICheckbox(const UICheckbox& other) { *this = other; }

// IsHovered is left out on purpose of the copy rule: a copy-constructed box has the default false,
// while an existing box that is assigned to keeps its own hover state. IsChecked is copied, so a
// clone of a checked box is checked.
UICheckbox& UICheckbox::operator=(const UICheckbox& other) {
  if (this != &other) {
    IsActive = other.IsActive;
    Color = other.Color;
    UncheckedState = other.UncheckedState;
    SpareState = other.SpareState;
    CheckedState = other.CheckedState;
    PressedState = other.PressedState;
    IsChecked = other.IsChecked;
    IsOnTop = other.IsOnTop;
    flipX = other.flipX;
    flipY = other.flipY;
    lockRatio = other.lockRatio;
  }
  IsDirty = true;
  return *this;
}

void UICheckbox::CopyExactly(const UICheckbox& other) {
  *this = other;
  IsDirty = other.IsDirty;
  // The assignment skips IsHovered, so a relocated row needs it copied here, or a box under the
  // mouse would lose its hover state by being moved.
  IsHovered = other.IsHovered;
}

void UICheckbox::SetIsActive(bool value) { Store(*this, IsActive, value); }
void UICheckbox::SetColor(Color4 value) { Store(*this, Color, value); }
// For changes made from code. A mouse click does not come through here: UpdateCheckbox flips the
// field directly after raising IsDirty itself.
void UICheckbox::SetIsChecked(bool value) { Store(*this, IsChecked, value); }
void UICheckbox::SetUncheckedState(const ResourceHandle& value) { Store(*this, UncheckedState, value); }
void UICheckbox::SetCheckedState(const ResourceHandle& value) { Store(*this, CheckedState, value); }
void UICheckbox::SetPressedState(const ResourceHandle& value) { Store(*this, PressedState, value); }
void UICheckbox::SetFlipX(bool value) { Store(*this, flipX, value); }
void UICheckbox::SetFlipY(bool value) { Store(*this, flipY, value); }
void UICheckbox::SetLockRatio(bool value) { Store(*this, lockRatio, value); }

// --- UISlider ---

UISlider::UISlider(const UISlider& other) { *this = other; }

// IsUsing and the two drag start values belong together and are copied together: a copy taken in
// the middle of a drag then measures the mouse from the same origin. IsOnTop is not copied, so the
// target keeps its own.
UISlider& UISlider::operator=(const UISlider& other) {
  if (this != &other) {
    IsActive = other.IsActive;
    Color = other.Color;
    NormalState = other.NormalState;
    HoveredState = other.HoveredState;
    isHandle = other.isHandle;
    IsUsing = other.IsUsing;
    IsHovered = other.IsHovered;
    Min = other.Min;
    Max = other.Max;
    Value = other.Value;
    DragStartMouseX = other.DragStartMouseX;
    DragStartHandleX = other.DragStartHandleX;
    flipX = other.flipX;
    flipY = other.flipY;
    lockRatio = other.lockRatio;
  }
  IsDirty = true;
  return *this;
}

void UISlider::CopyExactly(const UISlider& other) {
  *this = other;
  IsDirty = other.IsDirty;
  // Completes the assignment, which leaves IsOnTop alone.
  IsOnTop = other.IsOnTop;
}

void UISlider::SetIsActive(bool value) { Store(*this, IsActive, value); }
void UISlider::SetColor(Color4 value) { Store(*this, Color, value); }
void UISlider::SetIsHandle(bool value) { Store(*this, isHandle, value); }
void UISlider::SetNormalState(const ResourceHandle& value) { Store(*this, NormalState, value); }
void UISlider::SetHoveredState(const ResourceHandle& value) { Store(*this, HoveredState, value); }
// Setting a limit leaves Value as it is, without clamping or rescaling; UpdateSlider maps the
// handle onto the new limits at the next drag.
void UISlider::SetMin(f32 value) { Store(*this, Min, value); }
void UISlider::SetMax(f32 value) { Store(*this, Max, value); }
void UISlider::SetFlipX(bool value) { Store(*this, flipX, value); }
void UISlider::SetFlipY(bool value) { Store(*this, flipY, value); }
void UISlider::SetLockRatio(bool value) { Store(*this, lockRatio, value); }

}  // namespace Quor
