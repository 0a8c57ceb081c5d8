// Quor::UISlider: a screen-space slider part (type id 25, serialized and reflected as
// "UISlider"). One component serves both parts: the bar (isHandle clear) and the handle
// (isHandle set), a child entity of the bar. Dragging the handle with the left button moves it
// along x within the bar's width and sets its Value from Min (the bar's left end) to Max (the
// right end). A bar never answers the mouse. Place, size and depth come from the entity's
// Transform as for UIElement.
//
// Min, Max and Value are saved; IsUsing, IsHovered, IsOnTop and the two drag-start positions
// are runtime fields. Value is a plain property: writing it through reflection does not set
// IsDirty. A slider whose IsActive is clear is neither drawn nor answers the mouse. The field
// order is fixed (IsActive at byte 0, IsDirty at byte 1).
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "resources/ResourceHandle.h"
#include "ui/UIComponentOps.h"

namespace Quor {

struct UISlider {
  bool IsActive = true;                     // drawn and answering the mouse
  bool IsDirty = false;                     // the render instance needs refreshing; not reflected
  Color4 Color = {1.0f, 1.0f, 1.0f, 1.0f};  // tint
  ResourceHandle NormalState{".tex"};       // image when idle
  ResourceHandle HoveredState{".tex"};      // image under the mouse
  bool isHandle = false;                    // this item is the draggable handle
  bool IsUsing = false;                     // the handle is being dragged; runtime
  bool IsHovered = false;                   // the mouse over the handle and the handle in front; runtime
  bool IsOnTop = true;                      // no other UI item in front of it overlaps it; runtime
  f32 Min = 0.0f;                           // value at the bar's left end
  f32 Max = 1.0f;                           // value at the bar's right end
  f32 Value = 0.0f;                         // current value (written while dragging)
  f32 DragStartMouseX = 0.0f;               // pointer x (pixels from the picture's centre) when the drag began; runtime
  f32 DragStartHandleX = 0.0f;              // handle world x when the drag began; runtime
  bool flipX = false;                       // mirror the image horizontally
  bool flipY = false;                       // mirror the image vertically
  bool lockRatio = false;                   // width scaled by the NormalState aspect

  // The defaults above; IsDirty clear.
  UISlider() = default;
  // Default construction, then the copy assignment (so a copy starts in front).
  UISlider(const UISlider& other);
  // Copies IsActive, every reflected field, IsUsing, IsHovered and the drag-start positions,
  // keeps the target's IsOnTop, then sets IsDirty.
  UISlider& operator=(const UISlider& other);
  // Releases the handles in reverse order.
  ~UISlider() = default;
  // Every field as it is, IsDirty included (the world's relocation of a row).
  void CopyExactly(const UISlider& other);

  bool GetIsActive() const { return IsActive; }
  Color4 GetColor() const { return Color; }
  bool GetIsHandle() const { return isHandle; }
  const ResourceHandle& GetNormalState() const { return NormalState; }
  const ResourceHandle& GetHoveredState() const { return HoveredState; }
  f32 GetMin() const { return Min; }
  f32 GetMax() const { return Max; }
  bool GetFlipX() const { return flipX; }
  bool GetFlipY() const { return flipY; }
  bool GetLockRatio() const { return lockRatio; }

  // Each sets IsDirty, then stores the value (handles by copy assignment).
  void SetIsActive(bool value);
  void SetColor(Color4 value);
  void SetIsHandle(bool value);
  void SetNormalState(const ResourceHandle& value);
  void SetHoveredState(const ResourceHandle& value);
  void SetMin(f32 value);
  void SetMax(f32 value);
  void SetFlipX(bool value);
  void SetFlipY(bool value);
  void SetLockRatio(bool value);
};

}  // namespace Quor

namespace Zolt {

// A relocated row keeps every byte (ui/UIComponentOps.h).
template <>
struct ComponentOps<Quor::UISlider> : Quor::UIComponentOps<Quor::UISlider> {};

}  // namespace Zolt
