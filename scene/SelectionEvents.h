// The editor's picking and selection events (Core::Event channels), published and handled on the
// main thread. They live with the scenes because the bounding-volume updater below the editor
// answers the picking and publishes the selection.
#pragma once
#include "core/GUID.h"
#include "core/Math.h"
#include "core/Types.h"

namespace Quor::Editor {

// The editor viewport asks which entity lies under the mouse: a ray from the editor camera. The
// bounding-volume updater answers and ends the publication.
struct ScenePicking {
  Core::Math::Vec3 origin;     // the editor camera's position
  Core::Math::Vec3 direction;  // from the camera through the cursor, normalised
  u8 flag = 0;                 // set: the current selection is kept and added to
};

}  // namespace Quor::Editor

// Select an entity: the one record every editor window and the viewport's picking answer
// publish. The hierarchy keeps the selection (Tag_Selected): with neither flag (or Shift alone)
// the current selection is dropped first, with Ctrl the entity is added to it, with both nothing
// changes; the entity then gets Tag_Selected when it exists (0 names none).
struct SelectEntityEvent {
  Core::GUID entity;       // the entity to select; 0 names none
  bool ctrlHeld = false;   // Ctrl was held: add to the selection
  bool shiftHeld = false;  // Shift was held
};
