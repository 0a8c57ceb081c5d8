// The "Viewport" window (stand-in).
#include "editor/ImViewScene.h"

#include <imgui.h>

namespace Quor::Editor {

ImViewScene::ImViewScene(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Viewport");
  open = true;
  closable = false;
  flags = kFlagsA;
}

void ImViewScene::Draw() {
  ImGui::TextDisabled("The Viewport window is not built yet.");
}

}  // namespace Quor::Editor
