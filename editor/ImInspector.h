// Quor::Editor::ImInspector, the editor window "Inspector": the selected entity's header and component drawers. STUB: a stand-in with the
// window's title, flags and place in the window table until the Inspector window replaces this
// file, keeping the name; it shows a line saying so. It already
// subscribes to SelectEntityEvent (before the hierarchy, in window-table order) and keeps the
// selected entity, which it shows as a number.
#pragma once
#include "core/Event.h"
#include "core/GUID.h"
#include "scene/SelectionEvents.h"
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImInspector final : public ImWindow {
public:
  // Title "Inspector", open at start, not closable, flags B.
  explicit ImInspector(EditorSystem* owner_);
  ~ImInspector() override = default;
  void Draw() override;

  // Keeps the entity of every selection (whatever the flags); returns false, so the hierarchy
  // gets the event too.
  static bool OnSelectEntity(void* context, SelectEntityEvent event);

  Core::GUID selectedEntity;  // the entity of the last SelectEntityEvent

private:
  Core::Event::SubscriptionToken m_Subscription;  // OnSelectEntity, for the window's life
};

}  // namespace Quor::Editor
