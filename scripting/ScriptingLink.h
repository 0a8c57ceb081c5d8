// What the scripting subsystem takes from the engine: the world the scripts act on, the scene
// manager's play flags and the live engine state the C# API reads (input, times, layers, the
// cursor). The engine fills one link when it builds the scripting systems; ScriptingSystem::Init
// installs it as the process's link, which the internal calls read
// (they are free functions the runtime calls). A link left empty reads as no world (the calls
// then find no entity) and the editor hidden.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "core/Types.h"

class IInput;
class SceneManager;

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

struct ScriptingLink {
  Zolt::World* world = nullptr;               // the world the scripts' entities live in
  std::function<bool()> editorShown;          // Config "Editor" right now (the editor is shown)
  const SceneManager* sceneManager = nullptr;  // the play flags (playing, paused, stepping, switching)
  std::function<IInput*()> input;              // the window's input (null without a window)
  const f32* deltaTime = nullptr;              // the frame delta, seconds, scaled by the time scale
  const f32* fixedDeltaTime = nullptr;         // the fixed step, seconds (1 / steps per second)
  f32* timeScale = nullptr;                    // the time scale the frame clock applies
  const std::map<u8, std::string>* layerNames = nullptr;               // layer index -> name
  const std::unordered_map<std::string, u8>* layerIndices = nullptr;   // layer name -> index
  std::function<void(bool)> showCursor;        // shows or hides the window's cursor

  // The flag, false when its function is not set.
  bool EditorShown() const { return editorShown && editorShown(); }
  // The simulation runs: the scene manager is not paused, or takes a single step. False without
  // a scene manager (edit mode counts as paused).
  bool SimulationRuns() const;
  // The input, null when there is none.
  IInput* Input() const { return input ? input() : nullptr; }
};

// The link the internal calls read; empty until a scripting system installs one.
ScriptingLink& ScriptLink();
// Installs `link` as the process's link.
void SetScriptLink(ScriptingLink link);

}  // namespace Quor
