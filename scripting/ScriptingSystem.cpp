// The scripting system: runtime start and stop.
#include "scripting/ScriptingSystem.h"

#include <utility>

#include "scripting/MonoWrapper.h"
#include "scripting/api/InternalCalls.h"

namespace Quor {

ScriptingSystem::ScriptingSystem(ScriptingLink link) : m_Link(std::move(link)) {}

void ScriptingSystem::Init() {
  SetScriptLink(m_Link);
  const ScriptingLink* link = &ScriptLink();
  MonoWrapper::SetEditorShownQuery([link] { return link->EditorShown(); });
  if (!MonoWrapper::StartRuntime()) return;
  CompileScripts();
  RegisterInternalCalls();
}

void ScriptingSystem::Shutdown() {
  if (MonoWrapper::RuntimeKeptForProcess()) {
    MonoWrapper::UnloadScriptDomain();
  } else {
    MonoWrapper::StopRuntime();
  }
  MonoWrapper::SetEditorShownQuery({});
  SetScriptLink({});
}

}  // namespace Quor
