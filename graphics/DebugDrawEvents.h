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

// The switches of the debug display (the editor's debug options publish them): each carries the
// new value.
struct ToggleDebugDraw_DrawDebug {
  bool value = true;  // any debug drawing at all (editor overlays and script lines)
};
struct ToggleDebugDraw_DrawGrid {
  bool value = true;  // the grid and the axis markers
};
struct ToggleDebugDraw_DrawSelectedOnly {
  bool value = true;  // overlays only for the selected entities and their descendants
};
struct ToggleDebugDraw_DrawBV {
  bool value = false;  // the spatial tree's boxes
};
struct ToggleDebugDraw_DrawColliders {
  bool value = true;  // rigid-body collision shapes
};
struct ToggleDebugDraw_DrawGizmo {
  bool value = true;  // camera, light, waypoint and spline gizmos
};
struct ToggleDebugDraw_DrawBroadPhase {
  bool value = false;  // kept; nothing is drawn for it
};

// A line a script asks for, drawn this frame (in blue, 2 pixels) while the debug display is on.
struct DrawLineEvent {
  Core::Math::Vec3 start;  // world coordinates
  Core::Math::Vec3 end;
};
// Reserved requests for a box and a sphere: the debug-draw system subscribes to them and draws
// nothing; nothing publishes them.
struct DrawAABBEvent {
  Core::Math::Vec3 minCorner;
  Core::Math::Vec3 maxCorner;
};
struct DrawSphereEvent {
  Core::Math::Vec3 centre;
  f32 radius = 0.0f;
};
