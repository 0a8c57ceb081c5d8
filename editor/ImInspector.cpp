// The "Inspector" window (stand-in).
#include "editor/ImInspector.h"

#include <imgui.h>

namespace Quor::Editor {

ImInspector::ImInspector(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Inspector");
  open = true;
  closable = false;
  flags = kFlagsB;
  m_Subscription = Core::Event::SubscribeToken<SelectEntityEvent>(&ImInspector::OnSelectEntity, this);
}

void ImInspector::Draw() {
  ImGui::TextDisabled("The Inspector window is not built yet.");
  ImGui::Text("Selected entity: %llu", static_cast<unsigned long long>(selectedEntity.num));
}

bool ImInspector::OnSelectEntity(void* context, SelectEntityEvent event) {
  static_cast<ImInspector*>(context)->selectedEntity = event.entity;
  return false;
}

}  // namespace Quor::Editor
