// The "AI Behavior Tree" window (stand-in).
#include "editor/ImBTEditor.h"

#include <imgui.h>

namespace Quor::Editor {

ImBTEditor::ImBTEditor(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("AI Behavior Tree");
  open = false;
  closable = true;
  flags = kFlagsA;
}

void ImBTEditor::Draw() {
  ImGui::TextDisabled("The behaviour-tree editor is not built yet.");
}

}  // namespace Quor::Editor
