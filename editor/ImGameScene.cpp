// The "Game" window (stand-in).
#include "editor/ImGameScene.h"

#include <imgui.h>

namespace Quor::Editor {

ImGameScene::ImGameScene(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Game");
  open = true;
  closable = false;
  flags = kFlagsA;
}

void ImGameScene::Draw() {
  ImGui::TextDisabled("The Game view window is not built yet.");
}

}  // namespace Quor::Editor
