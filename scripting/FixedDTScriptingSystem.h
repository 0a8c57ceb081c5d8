// Quor::FixedDTScriptingSystem, the scripts' fixed-step pass (FixedUpdate), in the fixed-step
// group. STUB: a stand-in that holds the system's place and display name ("FixedDTScriptingSystem")
// in the system groups until the scripting subsystem replaces this file, keeping the name; its
// Init, Shutdown and Update do nothing.
#pragma once
#include "ecs/System.h"

namespace Quor {

class FixedDTScriptingSystem final : public Zolt::System {
public:
  // Nothing to set up yet.
  void Init() override {}
  // Nothing to undo yet.
  void Shutdown() override {}
  // Nothing to run yet.
  void Update() override {}
};

}  // namespace Quor
