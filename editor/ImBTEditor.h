// Quor::Editor::ImBTEditor, the editor window "AI Behavior Tree": the behaviour-tree editor. STUB: a stand-in with the
// window's title, flags and place in the window table until the behaviour-tree editor replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImBTEditor final : public ImWindow {
public:
  // Title "AI Behavior Tree", closed at start, closable, flags A.
  explicit ImBTEditor(EditorSystem* owner_);
  ~ImBTEditor() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
