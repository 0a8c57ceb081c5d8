// The "Output" window (stand-in).
#include "editor/ImOutput.h"

#include <imgui.h>

namespace Quor::Editor {

ImOutput::ImOutput(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Output");
  open = true;
  closable = true;
  flags = kFlagsB;
}

void ImOutput::Draw() {
  ImGui::TextDisabled("The Output window is not built yet.");
}

}  // namespace Quor::Editor
