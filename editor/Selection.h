// Selecting entities from the editor. The selection lives in the world as the Tag_Selected tag;
// every window announces a pick with SelectEntityEvent (scene/SelectionEvents.h), whose handlers
// run in window-table order: the inspector's (the entity it shows), then the hierarchy's (which
// keeps the tags, editor/ImHierarchy.h). Main thread only.
#pragma once
#include "core/GUID.h"
#include "scene/SelectionEvents.h"

namespace Quor::Editor {

// Publishes SelectEntityEvent for `entity` with neither Ctrl nor Shift: the selection becomes
// that entity alone (0: nothing). The create and duplicate commands select what they made.
void SelectEntity(const Core::GUID& entity);

}  // namespace Quor::Editor
