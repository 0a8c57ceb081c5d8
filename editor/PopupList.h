// Quor::Editor::PopupList: a named list of check boxes, selectable entries and separators, drawn
// as the context pop-up of the last item or of the current window. Windows keep their lists as
// members and fill them once or whenever their contents change. Entries are shared (copying a
// list shares its entries). Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quor::Editor {

// One entry of a pop-up list.
class PopupListBase {
public:
  explicit PopupListBase(std::string name_) : name(std::move(name_)) {}
  virtual ~PopupListBase() = default;
  // Draws the entry inside the open pop-up.
  virtual void Draw() = 0;

  std::string name;  // the entry's text
};

// A check box; its callback gets every new value.
class PopupListToggle final : public PopupListBase {
public:
  PopupListToggle(std::string name_, std::function<void(bool)> callback_, bool value_)
      : PopupListBase(std::move(name_)), callback(std::move(callback_)), value(value_) {}
  // A check box bound to `value` (item spacing (6, 2), frame padding (6, 0)); a change calls
  // the callback with the new value.
  void Draw() override;

  std::function<void(bool)> callback;  // called with each new value
  bool value = false;                  // the check state
};

// An entry that calls its callback when clicked.
class PopupListSelectable final : public PopupListBase {
public:
  PopupListSelectable(std::string name_, std::function<void()> callback_)
      : PopupListBase(std::move(name_)), callback(std::move(callback_)) {}
  // A selectable; a click calls the callback when it is set.
  void Draw() override;

  std::function<void()> callback;  // may be empty
};

// A separator line with 5 pixels of space above and below.
class PopupListSeparator final : public PopupListBase {
public:
  PopupListSeparator() : PopupListBase("Separator") {}
  void Draw() override;
};

class PopupList {
public:
  PopupList() = default;
  explicit PopupList(std::string name_) : name(std::move(name_)) {}

  // Appends a toggle, calling `callback` once with `initial` first, so whatever the toggle
  // controls starts in line with it.
  void AddToggle(const std::string& entry, bool initial, std::function<void(bool)> callback);
  // Appends a selectable entry.
  void AddSelectable(const std::string& entry, std::function<void()> callback);
  // Appends a separator.
  void AddSeparator();
  // Removes every entry.
  void Clear() { entries.clear(); }

  // The list as the context pop-up of the last drawn item, opened by releasing `mouseButton`
  // (0 left, 1 right) over it. An empty list draws nothing.
  void DrawItemContext(int mouseButton);
  // The list as the context pop-up of the current window (right button). Nothing while an item
  // is hovered (this or the previous frame) and the pop-up is not open, so an item's own list
  // wins; nothing for an empty list.
  void DrawWindowContext();

  std::string name;  // the pop-up's ImGui identifier
  std::vector<std::shared_ptr<PopupListBase>> entries;  // in order
};

}  // namespace Quor::Editor
