// The "Animator" window (stand-in).
#include "editor/ImAnimator.h"

#include <imgui.h>

namespace Quor::Editor {

ImAnimator::ImAnimator(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Animator");
  open = false;
  closable = true;
  flags = kFlagsA;
}

void ImAnimator::Draw() {
  ImGui::TextDisabled("The animator editor is not built yet.");
}

}  // namespace Quor::Editor
