// The menu objects.
#include "editor/Menu.h"

#include <imgui.h>

#include "core/Event.h"
#include "editor/ItemProbe.h"

namespace Quor::Editor {

void MenuItem::Draw() {
  const bool clicked = ImGui::MenuItem(name.c_str(), shortcut, toggle != nullptr && *toggle, true);
  ItemProbe::Record(name);
  if (!clicked) return;
  if (toggle != nullptr) *toggle = !*toggle;
  if (callback) {
    callback();
  } else {
    Core::Event::Publish(MenuBarSelectEvent{name});
  }
}

void MenuList::Draw() {
  const bool shown = ImGui::BeginMenu(name.c_str(), true);
  ItemProbe::Record(name);
  if (!shown) return;
  // A copy: an item's action may rebuild this list.
  const auto entries = children;
  for (const auto& child : entries) child->Draw();
  ImGui::EndMenu();
}

std::shared_ptr<MenuItem> MenuList::AddItem(const std::string& itemName, const char* itemShortcut, bool* itemToggle) {
  auto item = std::make_shared<MenuItem>(itemName, itemShortcut, itemToggle);
  children.push_back(item);
  return item;
}

std::shared_ptr<MenuList> MenuList::AddList(const MenuList& list) {
  auto copy = std::make_shared<MenuList>(list.name);
  copy->children = list.children;
  children.push_back(copy);
  return copy;
}

void MenuList::AddSeparator() { children.push_back(std::make_shared<MenuSeparator>()); }

void MenuSeparator::Draw() { ImGui::Separator(); }

void MenuBar::Draw() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, 20.0f));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_MenuBar |
                                      ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
  ImGui::Begin("Menu Bar", nullptr, kFlags);
  if (ImGui::BeginMainMenuBar()) {
    const auto shown = children;
    for (const auto& child : shown) child->Draw();
    ImGui::EndMainMenuBar();
  }
  ImGui::End();
}

}  // namespace Quor::Editor
