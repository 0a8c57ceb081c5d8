// Quor::Editor::ImViewScene, the editor window "Viewport": the editor camera's picture with picking, gizmos and prefab drops. STUB: a stand-in with the
// window's title, flags and place in the window table until the Viewport window replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImViewScene final : public ImWindow {
public:
  // Title "Viewport", open at start, not closable, flags A.
  explicit ImViewScene(EditorSystem* owner_);
  ~ImViewScene() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
