// Quor::Editor::ImGameScene, the editor window "Game": the game view: the game camera's picture, fitted at the window's aspect. STUB: a stand-in with the
// window's title, flags and place in the window table until the Game view window replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImGameScene final : public ImWindow {
public:
  // Title "Game", open at start, not closable, flags A.
  explicit ImGameScene(EditorSystem* owner_);
  ~ImGameScene() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
