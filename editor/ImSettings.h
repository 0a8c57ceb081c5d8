// Quor::Editor::ImSettings, the editor window "Settings": the settings window. STUB: a stand-in with the
// window's title, flags and place in the window table until the Settings window replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImSettings final : public ImWindow {
public:
  // Title "Settings", closed at start, closable, flags D.
  explicit ImSettings(EditorSystem* owner_);
  ~ImSettings() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
