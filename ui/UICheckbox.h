// Quor::UICheckbox: a screen-space check box (type id 24, serialized and reflected as
// "UICheckbox"): a quad showing its unchecked or checked image, and its pressed image while the
// left button is down over it. Each release of the left button over it flips IsChecked once.
// Place, size and depth come from the entity's Transform as for UIElement.
//
// IsChecked is saved; IsHovered and IsOnTop are runtime flags. A check box whose IsActive is
// clear is neither drawn nor answers the mouse. SpareState is a fourth image slot, not reflected:
// it is copied and uploaded when play starts like the others but never shown. The field order
// is fixed (IsActive at byte 0, IsDirty at byte 1).
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "resources/ResourceHandle.h"
#include "ui/UIComponentOps.h"

namespace Quor {

struct UICheckbox {
  bool IsActive = true;                     // drawn and answering the mouse
  bool IsDirty = false;                     // the render instance needs refreshing; not reflected
  Color4 Color = {1.0f, 1.0f, 1.0f, 1.0f};  // tint
  ResourceHandle UncheckedState{".tex"};    // image when not checked
  ResourceHandle SpareState{".tex"};        // never shown; not reflected
  ResourceHandle CheckedState{".tex"};      // image when checked
  ResourceHandle PressedState{".tex"};      // image while the left button is down over it
  bool IsChecked = false;                   // the value
  bool IsHovered = false;                   // the mouse over the box and the box in front; runtime
  bool IsOnTop = true;                      // no other UI item in front of it overlaps it; runtime
  bool flipX = false;                       // mirror the image horizontally
  bool flipY = false;                       // mirror the image vertically
  bool lockRatio = false;                   // width scaled by the UncheckedState aspect

  // The defaults above; IsDirty clear.
  UICheckbox() = default;
  // Default construction, then the copy assignment (so a copy starts not hovered).
  UICheckbox(const UICheckbox& other);
  // Copies IsActive, every reflected field, IsOnTop and SpareState, keeps the target's
  // IsHovered, then sets IsDirty.
  UICheckbox& operator=(const UICheckbox& other);
  // Releases the handles in reverse order.
  ~UICheckbox() = default;
  // Every field as it is, IsDirty included (the world's relocation of a row).
  void CopyExactly(const UICheckbox& other);

  bool GetIsActive() const { return IsActive; }
  Color4 GetColor() const { return Color; }
  bool GetIsChecked() const { return IsChecked; }
  const ResourceHandle& GetUncheckedState() const { return UncheckedState; }
  const ResourceHandle& GetCheckedState() const { return CheckedState; }
  const ResourceHandle& GetPressedState() const { return PressedState; }
  bool GetFlipX() const { return flipX; }
  bool GetFlipY() const { return flipY; }
  bool GetLockRatio() const { return lockRatio; }

  // Each sets IsDirty, then stores the value (handles by copy assignment).
  void SetIsActive(bool value);
  void SetColor(Color4 value);
  void SetIsChecked(bool value);
  void SetUncheckedState(const ResourceHandle& value);
  void SetCheckedState(const ResourceHandle& value);
  void SetPressedState(const ResourceHandle& value);
  void SetFlipX(bool value);
  void SetFlipY(bool value);
  void SetLockRatio(bool value);
};

}  // namespace Quor

namespace Zolt {

// A relocated row keeps every byte (ui/UIComponentOps.h).
template <>
struct ComponentOps<Quor::UICheckbox> : Quor::UIComponentOps<Quor::UICheckbox> {};

}  // namespace Zolt
