// The "Controller" window (stand-in).
#include "editor/ImController.h"

#include <imgui.h>

namespace Quor::Editor {

ImController::ImController(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Controller");
  open = true;
  closable = false;
  flags = kFlagsC;
}

void ImController::Draw() {
  ImGui::TextDisabled("The Controller tool bar is not built yet.");
}

}  // namespace Quor::Editor
