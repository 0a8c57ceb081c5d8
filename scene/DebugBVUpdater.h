// Quor::DebugBVUpdater, the bounding-volume updater feeding the spatial tree, first of the late
// group. STUB: a stand-in that holds the system's place and display name ("BV Updater") in the
// system groups until the bounding-volume updater itself replaces this file, keeping the name; its
// Init, Shutdown and Update do nothing.
#pragma once
#include "ecs/System.h"

namespace Quor {

class DebugBVUpdater final : public Zolt::System {
public:
  // Nothing to set up yet.
  void Init() override {}
  // Nothing to undo yet.
  void Shutdown() override {}
  // Nothing to run yet.
  void Update() override {}
};

}  // namespace Quor
