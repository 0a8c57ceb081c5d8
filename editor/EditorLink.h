// Quor::EditorLink: what the editor works on, handed to the editor's system when it is built. The
// engine fills it from its own members (Quor::RegisterEditor); tests fill it with their own world,
// scene manager and resource manager. A missing part reads as absent: no world means no entity to
// show, no window means nothing to close or title, no shown flag means the editor is hidden.
#pragma once
#include <string>

class IInput;
class IWindow;
class QuorEngine;
class ResourceManager;
class SceneManager;

namespace Quor {
class DATManager;
}  // namespace Quor

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

struct EditorLink {
  Zolt::World* world = nullptr;         // the world the scenes' entities live in
  SceneManager* scenes = nullptr;       // the current scene, play state, scene files
  ResourceManager* resources = nullptr; // the asset registry (scene list, loads in flight)
  IWindow* window = nullptr;            // the program window: close, title, size, events
  IInput* input = nullptr;              // the engine's keyboard and mouse (gizmo keys)
  const std::string* title = nullptr;   // Config "Title", the start of the window title
  const bool* editorShown = nullptr;    // Config "Editor": the editor is shown now (F1)
  QuorEngine* engine = nullptr;         // the whole engine, for windows that read its settings
                                        // or renderer; null when the editor runs without one
  DATManager* spatialTree = nullptr;    // the tree of entity boxes (ray casts of prefab drops)

  // Whether the editor is shown now.
  bool EditorShown() const { return editorShown != nullptr && *editorShown; }
};

}  // namespace Quor
