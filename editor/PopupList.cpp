// Pop-up lists and their entries.
#include "editor/PopupList.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/ItemProbe.h"

namespace Quor::Editor {

void PopupListToggle::Draw() {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 2.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 0.0f));
  const bool changed = ImGui::Checkbox(name.c_str(), &value);
  // This has to follow the check box directly because it files the last drawn item, and it comes
  // before the callback, which may do anything.
  ItemProbe::Record(name);
  if (changed && callback) callback(value);
  ImGui::PopStyleVar(2);
}

void PopupListSelectable::Draw() {
  const bool clicked = ImGui::Selectable(name.c_str(), false, 0, ImVec2(0.0f, 0.0f));
  ItemProbe::Record(name);
  if (clicked && callback) callback();
}

void PopupListSeparator::Draw() {
  ImGui::Dummy(ImVec2(5.0f, 5.0f));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(5.0f, 5.0f));
}

void PopupList::AddToggle(const std::string& entry, bool initial, std::function<void(bool)> callback) {
  auto toggle = std::make_shared<PopupListToggle>(entry, std::move(callback), initial);
  // Called through the toggle because the parameter was moved from above. An empty callback is
  // skipped, and the toggle joins the list only after the call returns.
  if (toggle->callback) toggle->callback(initial);
  entries.push_back(std::move(toggle));
}

void PopupList::AddSelectable(const std::string& entry, std::function<void()> callback) {
  entries.push_back(std::make_shared<PopupListSelectable>(entry, std::move(callback)));
}

void PopupList::AddSeparator() { entries.push_back(std::make_shared<PopupListSeparator>()); }

void PopupList::DrawItemContext(int mouseButton) {
  if (entries.empty()) return;
  if (ImGui::BeginPopupContextItem(name.c_str(), mouseButton)) {
    // A copy: an entry's callback may change the list.
    const auto shown = entries;
    // The copied pointers also keep each entry alive while its own callback runs, even if that
    // callback clears the list.
    for (const auto& entry : shown) entry->Draw();
    ImGui::EndPopup();
  }
}

void PopupList::DrawWindowContext() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // An open pop-up must skip the hover test: hovering one of its own entries sets HoveredId, and
  // returning here would leave out BeginPopupContextWindow, which an open pop-up needs on every
  // frame to stay open.
  if (!ImGui::IsPopupOpen(name.c_str()) && (g.HoveredId != 0 || g.HoveredIdPreviousFrame != 0)) return;
  if (entries.empty()) return;
  if (ImGui::BeginPopupContextWindow(name.c_str(), ImGuiPopupFlags_MouseButtonRight)) {
    const auto shown = entries;
    for (const auto& entry : shown) entry->Draw();
    ImGui::EndPopup();
  }
}

}  // namespace Quor::Editor
