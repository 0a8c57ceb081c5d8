// The editor's picking and selection events (Core::Event channels), published and handled on the
// main thread. They live with the scenes because the bounding-volume updater below the editor
// answers the picking and publishes the selection.
#pragma once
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

// Select an entity: with the first flag clear the current selection is dropped first; the entity
// then gets Tag_Selected when it exists; with both flags set nothing happens.
struct SelectEntityEvent {
  u64 entity = 0;  // the entity to select
  u8 first = 0;    // first flag: keep the current selection
  u8 second = 0;   // second flag
};
