// Quor::Editor::ImFileSystem, the editor window "FileSystem": the asset browser. STUB: a stand-in with the
// window's title, flags and place in the window table until the FileSystem window replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImFileSystem final : public ImWindow {
public:
  // Title "FileSystem", open at start, not closable, flags B.
  explicit ImFileSystem(EditorSystem* owner_);
  ~ImFileSystem() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
