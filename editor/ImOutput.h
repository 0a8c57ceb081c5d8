// Quor::Editor::ImOutput, the editor window "Output": the "APP" log. STUB: a stand-in with the
// window's title, flags and place in the window table until the Output window replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImOutput final : public ImWindow {
public:
  // Title "Output", open at start, closable, flags B.
  explicit ImOutput(EditorSystem* owner_);
  ~ImOutput() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
