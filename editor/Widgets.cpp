// The property row, hover tooltip, coloured separator and keyboard tests.
#include "editor/Widgets.h"

#include <imgui_internal.h>
#include <rttr/type>

#include "core/Reflection.h"
#include "editor/EditorImGui.h"

namespace Quor::Editor {

PropertyRow::PropertyRow(const std::string& label, bool twoColumns, int labelWidth) : m_TwoColumns(twoColumns) {
  Open(label, labelWidth);
}

PropertyRow::PropertyRow(const rttr::property& property, bool twoColumns) : m_TwoColumns(twoColumns) {
  const rttr::variant display = property.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME);
  std::string label = display.is_valid() ? display.to_string() : std::string();
  // An empty display name falls back to the property's name too, so the row is never left
  // unlabelled by its metadata.
  if (label.empty()) label = std::string(property.get_name());
  Open(label, 100);
}

void PropertyRow::Open(const std::string& label, int labelWidth) {
  if (m_TwoColumns) {
    // Ends any column layout still open, as column sets cannot nest within one window.
    ImGui::Columns(1);
    // ImGui keeps column offsets per identifier, so rows of different label widths need separate
    // ones.
    ImGui::PushID(labelWidth);
    ImGui::Columns(2, "properties", false);
    ImGui::SetColumnOffset(1, ImGui::GetColumnOffset(0) + static_cast<float>(labelWidth));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
    ImGui::NextColumn();
    ImGui::PushID(label.c_str());
    // A negative width is measured from the right edge, so the widget fills the column.
    ImGui::PushItemWidth(-1.0f);
  } else {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
    ImGui::PushID(label.c_str());
    ImGui::SameLine();
    // Holds for the next item only, so the destructor has no width to pop here.
    ImGui::SetNextItemWidth(100.0f);
  }
}

// Undoes Open in reverse: two identifiers and a width with two columns, one identifier without.
PropertyRow::~PropertyRow() {
  if (m_TwoColumns) {
    ImGui::PopItemWidth();
    ImGui::PopID();
  }
  ImGui::PopID();
  ImGui::Columns(1);
}

DisabledScope::DisabledScope(bool on) : m_On(on) {
  if (!m_On) return;
  ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
  // Scales the current alpha, so nested scopes multiply: 1.0 becomes 0.5, then 0.25.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
}

DisabledScope::~DisabledScope() {
  if (!m_On) return;
  ImGui::PopStyleVar();
  ImGui::PopItemFlag();
}

void ShowHoverTooltip(const char* text) {
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void ColoredSeparator(const ImVec4& colour, float spacing) {
  ImGui::PushStyleColor(ImGuiCol_Separator, colour);
  ImGui::Dummy(ImVec2(spacing, spacing));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(spacing, spacing));
  ImGui::PopStyleColor();
}

bool TextFieldHasKeyboard() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  // WantTextInput is refreshed at the start of a frame, so the second test catches a field
  // activated during this one. An ActiveId of 0 means no active item and must not match an unused
  // text state.
  return g != nullptr && (ImGui::GetIO().WantTextInput || (g->ActiveId != 0 && g->ActiveId == g->InputTextState.ID));
}

bool KeyWentDown(u32 virtualKey) {
  const int index = EditorImGui::KeyIndex(virtualKey);
  // The duration is exactly 0 only in the frame of the press; it grows while the key is held and
  // is negative while it is up.
  return index >= 0 && ImGui::GetIO().KeysDownDuration[index] == 0.0f;
}

}  // namespace Quor::Editor
