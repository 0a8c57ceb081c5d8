// The debug-draw events (Core::Event channels), published and handled on the main thread.
#pragma once
#include "core/Math.h"
#include "core/Types.h"

// Show the spatial tree's boxes (handled by the bounding-volume updater, which ends the
// publication): level -3 draws the box of `entity` once, now; any other level is kept as the
// level drawn every frame (-2 the leaves, -1 every node, 0 or more the nodes of that depth, -4
// or below nothing).
struct DrawBV {
  i32 level = -4;   // what to draw
  u64 entity = 0;   // the entity whose box level -3 draws
};

// A line segment from `start` to `end` in world coordinates (the C# API's Debug.DrawLine
// publishes it; the debug-draw system draws it while its debug toggle is on).
struct DrawLineEvent {
  Core::Math::Vec3 start;  // world position of the first end
  Core::Math::Vec3 end;    // world position of the second end
};
