// The scripting subsystem's events (Core::Event channels).
#pragma once

namespace Quor {

// Asks for the C# scripts to be built and loaded again: the editor's "Reload Script" menu item and
// the script source watcher publish it; ScriptingSystem::ReloadScripts answers it (nobody reads
// its payload).
struct ReloadScript {};

}  // namespace Quor
