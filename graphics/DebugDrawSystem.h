// Quor::DebugDrawSystem, the debug lines of the frame group (grid, colliders, bounding volumes,
// gizmo, broad phase). STUB: a stand-in that holds the system's place and display name
// ("DebugDrawSystem") in the system groups, with its display flags at their construction values,
// until the debug-draw system replaces this file, keeping the name; it draws nothing and its
// Init, Shutdown and Update do nothing.
#pragma once
#include "ecs/System.h"

namespace Quor {

class DebugDrawSystem final : public Zolt::System {
public:
  // Nothing to set up yet.
  void Init() override {}
  // Nothing to undo yet.
  void Shutdown() override {}
  // Nothing to draw yet.
  void Update() override {}

  // The display flags, in member order; the editor's toggle events set them once it exists.
  bool drawDebug = true;         // any debug drawing at all
  bool drawGrid = true;          // the editor grid
  bool drawSelectedOnly = false;  // only the selected entities' shapes (first set by the editor)
  bool drawBV = true;            // bounding volumes
  bool drawColliders = false;    // physics colliders
  bool drawGizmo = false;        // the transform gizmo (first set by the editor)
  bool drawBroadPhase = false;   // the spatial tree's nodes
};

}  // namespace Quor
