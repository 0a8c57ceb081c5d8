// The process's scripting link.
#include "scripting/ScriptingLink.h"

#include <utility>

#include "scene/SceneManager.h"

namespace Quor {

namespace {
ScriptingLink g_Link;
}  // namespace

bool ScriptingLink::SimulationRuns() const {
  return sceneManager != nullptr && (!sceneManager->paused || sceneManager->stepping);
}

ScriptingLink& ScriptLink() { return g_Link; }
// Assigns into the same object, so pointers taken from ScriptLink() stay valid and read the new
// link, as Init's editor query does.
void SetScriptLink(ScriptingLink link) { g_Link = std::move(link); }

}  // namespace Quor
