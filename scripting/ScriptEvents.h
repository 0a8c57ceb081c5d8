// The scripting subsystem's event: rebuild and reload the scripts (the editor's "Reload Script"
// menu entry and the script source watcher publish it; nobody reads its payload).
#pragma once

struct ReloadScript {};
