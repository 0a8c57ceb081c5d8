// The fixed-step pass of the scripts.
#include "scripting/FixedDTScriptingSystem.h"

#include "scripting/ScriptingLink.h"
#include "scripting/ScriptingSystem.h"

namespace Quor {

void FixedDTScriptingSystem::Update() {
  if (!ScriptLink().SimulationRuns()) return;
  ScriptingSystem::CallOnActiveSlots("FixedUpdate");
}

}  // namespace Quor
