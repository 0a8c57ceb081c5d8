// The scripting subsystem's events (Core::Event channels).
#pragma once

namespace Quor {

// Asks for the C# scripts to be built and loaded again (the editor's "Reload Script" menu item).
// STUB: nothing answers it yet; the scripting systems' hot reload subscribes to it.
struct ReloadScript {};

}  // namespace Quor
