// What the scripting subsystem takes from the engine: the world the scripts act on and the live
// engine state the C# API reads. The engine fills one link when it builds the scripting systems;
// ScriptingSystem::Init installs it as the process's link, which the internal calls read
// (they are free functions the runtime calls). A link left empty reads as no world (the calls
// then find no entity) and the editor hidden.
#pragma once
#include <functional>

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

struct ScriptingLink {
  Zolt::World* world = nullptr;       // the world the scripts' entities live in
  std::function<bool()> editorShown;  // Config "Editor" right now (the editor is shown)

  // The flag, false when its function is not set.
  bool EditorShown() const { return editorShown && editorShown(); }
};

// The link the internal calls read; empty until a scripting system installs one.
ScriptingLink& ScriptLink();
// Installs `link` as the process's link.
void SetScriptLink(ScriptingLink link);

}  // namespace Quor
