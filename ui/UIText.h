// Quor::UIText: a line or block of screen-space text (type id 19, serialized and reflected as
// "UIText"). The pen starts at the entity's world position (UI units); FontSize 10 draws the
// font's 48-pixel glyphs at unit scale. The font is a ".ttf" of "Assets/FreeTypeFont/", whose
// glyphs the UI system has the text renderer load at start-up.
//
// Plain data: the UI system keeps one text record per UIText (Vantor::TextInstance) and copies
// the fields over whenever IsDirty is set. Every setter sets IsDirty first, and so does every
// copy. The field order is fixed (IsActive at byte 0, IsDirty at byte 1).
#pragma once
#include <string>

#include "core/Math.h"
#include "core/Types.h"
#include "resources/ResourceHandle.h"
#include "ui/UIComponentOps.h"

namespace Quor {

struct UIText {
  bool IsActive = true;                     // drawn at all
  bool IsDirty = false;                     // the text record needs refreshing; not reflected
  std::string Text;                         // the text as authored (line breaks go into the record only)
  Color4 Color = {1.0f, 1.0f, 1.0f, 1.0f};  // text colour, alpha included
  u32 CharacterLimit = 0;                   // a line break every this many characters; 0 never
  ResourceHandle Font{".ttf"};              // the font file
  u32 FontSize = 10;                        // size; 10 is the renderer's unit scale
  f32 LineSpacing = 1.0f;                   // line distance factor

  // The defaults above; IsDirty clear.
  UIText() = default;
  // Default construction, then the copy assignment.
  UIText(const UIText& other);
  // Copies IsActive and every reflected field, then sets IsDirty.
  UIText& operator=(const UIText& other);
  // Releases the font handle, then the text.
  ~UIText() = default;
  // Every field as it is, IsDirty included (the world's relocation of a row).
  void CopyExactly(const UIText& other);

  bool GetIsActive() const { return IsActive; }
  const std::string& GetText() const { return Text; }
  const Color4& GetColor() const { return Color; }
  u32 GetCharacterLimit() const { return CharacterLimit; }
  const ResourceHandle& GetFont() const { return Font; }
  u32 GetFontSize() const { return FontSize; }
  f32 GetLineSpacing() const { return LineSpacing; }

  // Each sets IsDirty, then stores the value (the handle by copy assignment).
  void SetIsActive(bool value);
  // Stores nothing when handed the component's own text (IsDirty is set all the same).
  void SetText(const std::string& value);
  void SetColor(const Color4& value);
  void SetCharacterLimit(u32 value);
  void SetFont(const ResourceHandle& value);
  void SetFontSize(u32 value);
  void SetLineSpacing(f32 value);
};

}  // namespace Quor

namespace Zolt {

// A relocated row keeps every byte (ui/UIComponentOps.h).
template <>
struct ComponentOps<Quor::UIText> : Quor::UIComponentOps<Quor::UIText> {};

}  // namespace Zolt
