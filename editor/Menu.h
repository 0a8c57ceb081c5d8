// The editor's main menu: a small tree of menu objects owned by the editor's system. A bar holds
// the Scene, Edit, Editor and Help menus (EditorSystem::BuildMenus). An item either calls the
// function bound to it or announces its name through MenuBarSelectEvent, which the editor's
// system turns into actions; an item may carry a check mark bound to a bool, which a click flips.
// Menu objects are made as shared pointers and owned by the list that holds them. Main thread
// only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quor::Editor {

// The name of a clicked menu item that has no function of its own.
struct MenuBarSelectEvent {
  std::string name;  // the item's text (it may begin with an icon glyph)
};

class MenuBase {
public:
  explicit MenuBase(std::string name_) : name(std::move(name_)) {}
  virtual ~MenuBase() = default;
  // Draws the object inside the open menu.
  virtual void Draw() = 0;

  std::string name;  // the text shown
};

class MenuItem final : public MenuBase {
public:
  MenuItem(std::string name_, const char* shortcut_, bool* toggle_)
      : MenuBase(std::move(name_)), toggle(toggle_), shortcut(shortcut_) {}
  // An enabled menu item with the shortcut text and, with a toggle, its check mark. A click flips
  // the toggle, then calls the callback, or without one publishes MenuBarSelectEvent with the name.
  void Draw() override;

  bool* toggle = nullptr;          // the check mark's bool; null for none
  const char* shortcut = nullptr;  // text shown right-aligned (the keys are handled elsewhere)
  std::function<void()> callback;  // the item's action; empty: the name is announced
};

class MenuList : public MenuBase {
public:
  explicit MenuList(std::string name_) : MenuBase(std::move(name_)) {}
  // The menu: when it opens, every child in order.
  void Draw() override;

  // Appends an item with no callback; the caller may set one through the result.
  std::shared_ptr<MenuItem> AddItem(const std::string& itemName, const char* itemShortcut = nullptr,
                                    bool* itemToggle = nullptr);
  // Appends a copy of `list` (its name and children, the children shared).
  std::shared_ptr<MenuList> AddList(const MenuList& list);
  // Appends a separator.
  void AddSeparator();

  std::vector<std::shared_ptr<MenuBase>> children;  // in order
};

class MenuSeparator final : public MenuBase {
public:
  MenuSeparator() : MenuBase("Separator") {}
  void Draw() override;
};

// The main menu bar: its children are the menus, drawn in ImGui's main menu bar at the top of the
// main viewport, over the transparent strip window "Menu Bar".
class MenuBar final : public MenuList {
public:
  MenuBar() : MenuList("MenuBar") {}
  void Draw() override;
};

}  // namespace Quor::Editor
