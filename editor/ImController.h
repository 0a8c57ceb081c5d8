// Quor::Editor::ImController, the editor window "Controller": the tool bar: gizmo tools, play controls, debug switches. STUB: a stand-in with the
// window's title, flags and place in the window table until the Controller tool bar replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImController final : public ImWindow {
public:
  // Title "Controller", open at start, not closable, flags C.
  explicit ImController(EditorSystem* owner_);
  ~ImController() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
