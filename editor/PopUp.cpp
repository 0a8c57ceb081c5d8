// The modal pop-up overlay and its requests.
#include "editor/PopUp.h"

#include <utility>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "editor/EditorImGui.h"

namespace Quor::Editor {

// Carries a question from its poster to a modal window and the answer back through a callback.
// PostPopUp publishes the request, and OnPopUp stores it if the overlay is idle. The next Begin
// opens the modal, Draw watches the buttons and keys, and Answer closes it and calls the callback.
// The pending and open flags mark the two busy stages, and End must follow only a Begin that
// returned true.
PopUpData PopUpData::Message(std::string title, std::string text, YesNoCallback answer) {
  PopUpData data;
  data.mode = kMessage;
  data._title = std::move(title);
  data._displayText = std::move(text);
  data.callback = std::move(answer);
  return data;
}

PopUpData PopUpData::StringInput(std::string title, std::string text, TextCallback answer) {
  PopUpData data;
  data.mode = kStringInput;
  data._title = std::move(title);
  data._displayText = std::move(text);
  data.callback = std::move(answer);
  return data;
}

void PostPopUp(PopUpData data) { Core::Event::Publish(PopUpEvent{std::move(data)}); }

PopUpOverlay::PopUpOverlay(EditorSystem* owner_) : ImWindow(owner_) {
  // The overlay's address is the callback context, so it must stay in place while subscribed.
  m_Subscription = Core::Event::SubscribeToken<PopUpEvent>(&PopUpOverlay::OnPopUp, this);
}

bool PopUpOverlay::OnPopUp(void* context, PopUpEvent event) {
  auto* self = static_cast<PopUpOverlay*>(context);
  // Returning false leaves the stored question untouched.
  if (self->open || self->pending) return false;
  self->pending = true;
  self->data = std::move(event.data);
  // The callback's kind decides the mode.
  self->data.mode = std::holds_alternative<TextCallback>(self->data.callback) ? PopUpData::kStringInput
                                                                               : PopUpData::kMessage;
  self->data._displayText += "\n\n";
  self->input.clear();
  return true;
}

bool PopUpOverlay::Begin() {
  if (pending) {
    // Opened here and not in OnPopUp, because ImGui ties a popup to the identifier stack of the
    // caller; the title must match the one given to BeginPopupModal.
    ImGui::OpenPopup(data._title.c_str());
    pending = false;
    open = true;
    m_FocusInput = true;
  }
  if (!open) return false;
  if (ImGui::BeginPopupModal(data._title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return true;
  // Closed from outside (ImGui closed the modal): idle again, nothing is answered.
  open = false;
  return false;
}

void PopUpOverlay::Draw() {
  ImGui::TextUnformatted(data._displayText.c_str());
  ImGui::Separator();
  const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  if (data.mode == PopUpData::kStringInput) {
    // Applies to the next widget, so it has to come before the text field.
    if (m_FocusInput) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("###PopUpStringInput", &input);
  }
  m_FocusInput = false;
  // With Enter, the short circuit skips the button and answers at once.
  if (enter || ImGui::Button("OK", ImVec2(kButtonWidth, 0.0f))) {
    Answer(true);
    return;
  }
  ImGui::SetItemDefaultFocus();
  ImGui::SameLine();
  if (escape || ImGui::Button("Cancel", ImVec2(kButtonWidth, 0.0f))) Answer(false);
}

void PopUpOverlay::End() { ImGui::EndPopup(); }

void PopUpOverlay::Answer(bool yes) {
  // Cleared before the callback runs, or OnPopUp would refuse a follow-up question posted from it.
  open = false;
  ImGui::CloseCurrentPopup();
  // Copies: the callback may post the next pop-up, which replaces the data.
  const std::variant<YesNoCallback, TextCallback> callback = data.callback;
  const std::string text = input;
  if (const auto* yesNo = std::get_if<YesNoCallback>(&callback)) {
    // Message allows an empty callback, and calling an empty std::function throws.
    if (*yesNo) (*yesNo)(yes);
  } else if (const auto* answer = std::get_if<TextCallback>(&callback)) {
    if (yes && *answer) (*answer)(text);
  }
}

}  // namespace Quor::Editor
