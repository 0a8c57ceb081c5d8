// The "Settings" window (stand-in).
#include "editor/ImSettings.h"

#include <imgui.h>

namespace Quor::Editor {

ImSettings::ImSettings(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Settings");
  open = false;
  closable = true;
  flags = kFlagsD;
}

void ImSettings::Draw() {
  ImGui::TextDisabled("The Settings window is not built yet.");
}

}  // namespace Quor::Editor
