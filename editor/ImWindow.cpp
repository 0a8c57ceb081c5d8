// The editor window base: open and close transitions, docked or floating placement, focus.
#include "editor/ImWindow.h"

#include <cstring>

#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"

namespace Quor::Editor {

namespace {

// The flags of a docked window: the layout places and sizes it, its tab is its title bar.
constexpr ImGuiWindowFlags kDockedFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                          ImGuiWindowFlags_NoSavedSettings;

}  // namespace

ImWindow::~ImWindow() { EditorImGui::Layout().Forget(this); }

void ImWindow::SetName(const char* title) {
  std::size_t length = title == nullptr ? 0 : std::strlen(title);
  if (length > kMaxNameBytes) {
    length = kMaxNameBytes;
    // Never cut inside a UTF-8 character: step back over its continuation bytes and its lead.
    while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(name, title == nullptr ? "" : title, length);
  name[length] = '\0';
}

bool ImWindow::Begin() {
  if (open != wasOpen) {
    if (open) {
      ImGui::SetNextWindowPos(firstUsePosition, ImGuiCond_FirstUseEver);
      ImGui::SetNextWindowSize(firstUseSize, ImGuiCond_FirstUseEver);
      OnOpen();
    } else {
      OnClose();
    }
    wasOpen = open;
  } else if (!open) {
    return false;
  }
  const DockLayout::Placement place = EditorImGui::Layout().Place(*this);
  bool shown = false;
  if (place.docked) {
    if (!place.visible) return false;
    ImGui::SetNextWindowPos(place.position, ImGuiCond_Always);
    ImGui::SetNextWindowSize(place.size, ImGuiCond_Always);
    shown = ImGui::Begin(name, nullptr, flags | kDockedFlags);
  } else {
    shown = ImGui::Begin(name, closable ? &open : nullptr, flags);
  }
  if (place.focus) ImGui::SetWindowFocus();
  if (!shown) {
    ImGui::End();
    return false;
  }
  return true;
}

void ImWindow::Update() {
  if (!Begin()) return;
  Draw();
  if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows)) OnFocus();
  End();
}

void ImWindow::End() { ImGui::End(); }

}  // namespace Quor::Editor
