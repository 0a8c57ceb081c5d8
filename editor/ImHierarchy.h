// Quor::Editor::ImHierarchy, the editor window "Hierarchy": the scene as a tree of sub-scenes and
// entities. STUB: a stand-in with the window's title, flags and place in the window table until
// the Hierarchy window replaces this file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImHierarchy final : public ImWindow {
public:
  // Title "Hierarchy", open at start, not closable, flags B.
  explicit ImHierarchy(EditorSystem* owner_);
  ~ImHierarchy() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
