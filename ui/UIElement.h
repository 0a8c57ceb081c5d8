// Quor::UIElement: a screen-space quad, coloured and optionally textured (type id 18, serialized
// and reflected as "UIElement"). Its place, size and depth are those of the entity's Transform:
// world x and y place the centre, world scale x and y give the size in UI units (100 pixels of
// the UI camera each), world z orders overlapping items (greater z in front).
//
// Plain data: the UI system (ui/UISystem.h) turns it into the entity's render instance in the
// UI batch and copies the fields over whenever IsDirty is set. Every setter of a reflected
// property sets IsDirty first, and so does every copy. The field order is fixed (the C# side
// reads IsActive at byte 0 and IsDirty at byte 1).
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "graphics/RenderEnums.h"
#include "resources/ResourceHandle.h"
#include "ui/UIComponentOps.h"

namespace Quor {

struct UIElement {
  bool IsActive = true;                                       // drawn at all (and covering others)
  bool IsDirty = false;                                       // the render instance needs refreshing; not reflected
  Vantor::RenderMode RenderMode = Vantor::RenderMode::COLOR;  // reflected "Render Mode"
  Color4 Color = {1.0f, 1.0f, 1.0f, 1.0f};                    // tint; alpha below 1 draws transparent
  ResourceHandle Diffuse{".tex"};                             // the quad's texture
  bool flipX = false;                                         // mirror the texture horizontally
  bool flipY = false;                                         // mirror the texture vertically
  bool lockRatio = false;                                     // width scaled by the texture's aspect

  // The defaults above; IsDirty clear.
  UIElement() = default;
  // Default construction, then the copy assignment.
  UIElement(const UIElement& other);
  // Copies IsActive and every reflected field, then sets IsDirty.
  UIElement& operator=(const UIElement& other);
  // Releases the texture handle.
  ~UIElement() = default;
  // Every field as it is, IsDirty included (the world's relocation of a row).
  void CopyExactly(const UIElement& other);

  bool GetIsActive() const { return IsActive; }
  Vantor::RenderMode GetRenderMode() const { return RenderMode; }
  const Color4& GetColor() const { return Color; }
  const ResourceHandle& GetDiffuse() const { return Diffuse; }
  bool GetFlipX() const { return flipX; }
  bool GetFlipY() const { return flipY; }
  bool GetLockRatio() const { return lockRatio; }

  // Each sets IsDirty, then stores the value (the handle by copy assignment).
  void SetIsActive(bool value);
  void SetRenderMode(Vantor::RenderMode value);
  void SetColor(const Color4& value);
  void SetDiffuse(const ResourceHandle& value);
  void SetFlipX(bool value);
  void SetFlipY(bool value);
  void SetLockRatio(bool value);
};

}  // namespace Quor

namespace Zolt {

// A relocated row keeps every byte (ui/UIComponentOps.h).
template <>
struct ComponentOps<Quor::UIElement> : Quor::UIComponentOps<Quor::UIElement> {};

}  // namespace Zolt
