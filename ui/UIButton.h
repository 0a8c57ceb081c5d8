// Quor::UIButton: a clickable screen-space quad (type id 23, serialized and reflected as
// "UIButton") with an image per state: idle, under the mouse, held down. Place, size and depth
// come from the entity's Transform as for UIElement.
//
// The UI system mirrors it into the entity's render instance and, while the scene runs, writes
// the runtime flags from the mouse: IsHovered (the mouse over it and nothing in front of it),
// IsHeld (the left button down over it) and IsPressed (released over it: true for exactly the
// frame of the release). Scripts read them. A button whose IsActive is clear is neither drawn
// nor answers the mouse. The runtime flags are not saved; copies carry them (copy rules below).
// The field order is fixed (IsActive at byte 0, IsDirty at byte 1).
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "resources/ResourceHandle.h"
#include "ui/UIComponentOps.h"

namespace Quor {

struct UIButton {
  bool IsActive = true;                     // drawn and answering the mouse
  bool IsDirty = false;                     // the render instance needs refreshing; not reflected
  Color4 Color = {1.0f, 1.0f, 1.0f, 1.0f};  // tint
  ResourceHandle NormalState{".tex"};       // image when idle
  ResourceHandle HoveredState{".tex"};      // image under the mouse
  ResourceHandle PressedState{".tex"};      // image while held
  bool IsPressed = false;                   // released over the button this frame (a click); runtime
  bool IsHovered = false;                   // the mouse over the button and the button in front; runtime
  bool IsHeld = false;                      // the left button down over the button; runtime
  bool IsOnTop = true;                      // no other UI item in front of it overlaps it; runtime
  bool flipX = false;                       // mirror the image horizontally
  bool flipY = false;                       // mirror the image vertically
  bool lockRatio = false;                   // width scaled by the NormalState aspect

  // The defaults above; IsDirty clear.
  UIButton() = default;
  // Default construction, then the copy assignment.
  UIButton(const UIButton& other);
  // Copies IsActive, every reflected field, IsPressed, IsHovered, IsHeld and IsOnTop, then sets
  // IsDirty.
  UIButton& operator=(const UIButton& other);
  // Releases the handles in reverse order.
  ~UIButton() = default;
  // Every field as it is, IsDirty included (the world's relocation of a row).
  void CopyExactly(const UIButton& other);

  bool GetIsActive() const { return IsActive; }
  Color4 GetColor() const { return Color; }
  const ResourceHandle& GetNormalState() const { return NormalState; }
  const ResourceHandle& GetHoveredState() const { return HoveredState; }
  const ResourceHandle& GetPressedState() const { return PressedState; }
  bool GetFlipX() const { return flipX; }
  bool GetFlipY() const { return flipY; }
  bool GetLockRatio() const { return lockRatio; }

  // Each sets IsDirty, then stores the value (handles by copy assignment).
  void SetIsActive(bool value);
  void SetColor(Color4 value);
  void SetNormalState(const ResourceHandle& value);
  void SetHoveredState(const ResourceHandle& value);
  void SetPressedState(const ResourceHandle& value);
  void SetFlipX(bool value);
  void SetFlipY(bool value);
  void SetLockRatio(bool value);
};

}  // namespace Quor

namespace Zolt {

// A relocated row keeps every byte (ui/UIComponentOps.h).
template <>
struct ComponentOps<Quor::UIButton> : Quor::UIComponentOps<Quor::UIButton> {};

}  // namespace Zolt
