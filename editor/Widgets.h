// Small widget helpers every editor window uses: the labelled property row, the disabled scope,
// the hover tooltip, the coloured separator and the keyboard tests of a window's shortcuts. Main thread only, inside an
// ImGui window.
#pragma once
#include <string>

#include <imgui.h>

#include "core/Types.h"

namespace rttr {
class property;
}  // namespace rttr

namespace Quor::Editor {

// One labelled value row, open while the object lives: the label, then the widget the caller
// draws, under an identifier made unique by the label (rows with different labels may use the
// same hidden widget identifiers). With two columns the label sits in a first column
// `labelWidth` pixels wide and the widget fills the second; without, the widget follows on the
// same line, 100 pixels wide. Closing leaves no column layout open.
class PropertyRow {
public:
  // Callers use 100 for most rows, 150 and 200 for wider labels.
  PropertyRow(const std::string& label, bool twoColumns, int labelWidth = 100);
  // The reflected property's display name (metadata key 0) when it has one, else its name; 100
  // pixels.
  PropertyRow(const rttr::property& property, bool twoColumns);
  ~PropertyRow();
  PropertyRow(const PropertyRow&) = delete;
  PropertyRow& operator=(const PropertyRow&) = delete;

private:
  void Open(const std::string& label, int labelWidth);

  bool m_TwoColumns = false;  // the row opened the two-column layout
};

// The next widgets drawn disabled at half the current alpha while it lives (when `on`).
class DisabledScope {
public:
  explicit DisabledScope(bool on);
  ~DisabledScope();
  DisabledScope(const DisabledScope&) = delete;
  DisabledScope& operator=(const DisabledScope&) = delete;

private:
  bool m_On = false;  // the scope pushed the disabled flag and the alpha
};

// A tooltip over the last item while it is hovered: `text` as plain text, wrapped at 35 times
// the font size.
void ShowHoverTooltip(const char* text);

// A separator in `colour` with `spacing` x `spacing` pixels of space above and below.
void ColoredSeparator(const ImVec4& colour, float spacing);

// Whether a text field has the keyboard: its keys (Delete among them) are the field's, not a
// window's shortcuts.
bool TextFieldHasKeyboard();
// Whether the key `virtualKey` (platform/KeyCodes.h) went down this frame.
bool KeyWentDown(u32 virtualKey);

}  // namespace Quor::Editor
