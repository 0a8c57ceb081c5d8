// Quor::EditorSystem, the editor group's one system: the editor's windows drawn over the
// renderer's frame while the editor is shown. STUB: a stand-in until the editor replaces this
// file, keeping the name. It draws nothing; what it keeps of the editor is the close handling,
// so the program can always be closed: Init subscribes OnWindowClose to WindowCloseEvent (after
// the window's own handler, which closes only while the editor is hidden), and the handler
// closes the window whether the editor is shown or hidden, as the editor does when the scene has
// no unsaved changes.
#pragma once
#include "core/Event.h"
#include "core/WindowEvents.h"
#include "ecs/System.h"

class IWindow;

namespace Quor {

class EditorSystem final : public Zolt::System {
public:
  // An editor system for the engine's window (null: nothing to close).
  explicit EditorSystem(IWindow* window = nullptr) : m_Window(window) {}
  // Unsubscribes the close handler when Shutdown has not (through its token).
  ~EditorSystem() override = default;
  EditorSystem(const EditorSystem&) = delete;
  EditorSystem& operator=(const EditorSystem&) = delete;

  // Subscribes OnWindowClose to WindowCloseEvent.
  void Init() override;
  // Unsubscribes it.
  void Shutdown() override;
  // Nothing to draw yet.
  void Update() override {}

  // Closes the window (a second close does nothing); returns false.
  static bool OnWindowClose(void* context, WindowCloseEvent event);

private:
  IWindow* m_Window = nullptr;  // the engine's window (not owned)
  Core::Event::SubscriptionToken m_CloseSubscription;  // OnWindowClose, from Init to Shutdown
};

// Plugs the editor into the engine: installs the factory of the editor group's system
// (engine/SystemGroups.h), which builds an EditorSystem on the engine's window. Called by the
// program before the engine's Init; later calls change nothing.
void RegisterEditor();

}  // namespace Quor
