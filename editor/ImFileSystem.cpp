// The "FileSystem" window (stand-in).
#include "editor/ImFileSystem.h"

#include <imgui.h>

namespace Quor::Editor {

ImFileSystem::ImFileSystem(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("FileSystem");
  open = true;
  closable = false;
  flags = kFlagsB;
}

void ImFileSystem::Draw() {
  ImGui::TextDisabled("The FileSystem window is not built yet.");
}

}  // namespace Quor::Editor
