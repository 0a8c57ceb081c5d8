// Selecting entities from the editor. The selection lives in the world as the Tag_Selected tag;
// every window announces a pick with SelectEntityEvent (scene/SelectionEvents.h), whose handlers
// run in window-table order: the inspector's (the entity it shows), then the hierarchy's (which
// keeps the tags, editor/ImHierarchy.h). Main thread only, but for the parallel gathering of
// SelectedTopMost.
#pragma once
#include <vector>

#include "core/GUID.h"
#include "core/Types.h"
#include "scene/SelectionEvents.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor::Editor {

// Publishes SelectEntityEvent for `entity` with neither Ctrl nor Shift: the selection becomes
// that entity alone (0: nothing). The create and duplicate commands select what they made.
void SelectEntity(const Core::GUID& entity);

// The top-most selected entities, in id order: every entity with Tag_Selected none of whose
// ancestors is selected too (a selected child goes with its selected parent, a grandchild with
// its grandparent). The ids are gathered by a parallel pass over the selected entities (the
// calling thread helps); Delete, Ctrl+D and the gizmo act on this list. Empty without a world.
std::vector<u64> SelectedTopMost(Zolt::World* world);

}  // namespace Quor::Editor
