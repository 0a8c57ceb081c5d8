// Quor::FixedDTScriptingSystem, the scripts' fixed-step pass (fixed-step group, after the physics
// and parenting systems): FixedUpdate on every active slot of every active Script, once per fixed
// step, while the simulation runs. It reads the scripting link the ScriptingSystem installs.
#pragma once
#include "ecs/System.h"

namespace Quor {

class FixedDTScriptingSystem final : public Zolt::System {
public:
  // Nothing to set up: the ScriptingSystem starts the runtime.
  void Init() override {}
  // Nothing to undo.
  void Shutdown() override {}
  // FixedUpdate on the active slots, while the simulation runs.
  void Update() override;
};

}  // namespace Quor
