// The "Profiler" window (stand-in).
#include "editor/ImProfiler.h"

#include <imgui.h>

namespace Quor::Editor {

ImProfiler::ImProfiler(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Profiler");
  open = true;
  closable = true;
  flags = kFlagsB;
}

void ImProfiler::Draw() {
  ImGui::TextDisabled("The Profiler window is not built yet.");
}

}  // namespace Quor::Editor
