// Quor::ScriptingSystem, the scripts' frame pass, in the frame group. Its Init starts the script
// runtime (once per process), builds and loads the scripts and registers the internal calls; its
// Shutdown stops the runtime. STUB for the rest: its Update calls no script yet (the lifecycle,
// update and contact calls replace it, keeping the name and display name "ScriptingSystem").
#pragma once
#include "ecs/System.h"
#include "scripting/ScriptingLink.h"

namespace Quor {

class ScriptingSystem final : public Zolt::System {
public:
  // A system that works with what `link` gives (an empty link: no world, the editor hidden).
  explicit ScriptingSystem(ScriptingLink link = {});

  // Installs the link, starts the runtime, builds and loads the scripts, registers the internal
  // calls (once per process).
  void Init() override;
  // Stops the runtime (or, when the process keeps it, unloads the scripts).
  void Shutdown() override;
  // Nothing to run yet.
  void Update() override {}

private:
  ScriptingLink m_Link;  // what the system and the internal calls read of the engine
};

}  // namespace Quor
