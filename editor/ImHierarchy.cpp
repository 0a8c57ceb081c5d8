// The "Hierarchy" window (stand-in).
#include "editor/ImHierarchy.h"

#include <imgui.h>

namespace Quor::Editor {

ImHierarchy::ImHierarchy(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Hierarchy");
  open = true;
  closable = false;
  flags = kFlagsB;
}

void ImHierarchy::Draw() { ImGui::TextDisabled("The Hierarchy window is not built yet."); }

}  // namespace Quor::Editor
