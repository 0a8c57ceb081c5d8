// SelectEntity.
#include "editor/Selection.h"

#include "core/Event.h"

namespace Quor::Editor {

void SelectEntity(const Core::GUID& entity) { Core::Event::Publish(SelectEntityEvent{entity, false, false}); }

}  // namespace Quor::Editor
