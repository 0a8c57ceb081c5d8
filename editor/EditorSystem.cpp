// The editor system stand-in: the close request handler.
#include "editor/EditorSystem.h"

#include <memory>

#include "core/Event.h"
#include "engine/Engine.h"
#include "engine/IWindow.h"
#include "engine/SystemGroups.h"

namespace Quor {

void EditorSystem::Init() {
  if (m_CloseSubscription.Active()) return;
  m_CloseSubscription = Core::Event::SubscribeToken<WindowCloseEvent>(&EditorSystem::OnWindowClose, this);
}

void EditorSystem::Shutdown() { m_CloseSubscription.Reset(); }

bool EditorSystem::OnWindowClose(void* context, WindowCloseEvent) {
  auto* system = static_cast<EditorSystem*>(context);
  if (system->m_Window != nullptr) system->m_Window->Close();
  return false;
}

void RegisterEditor() {
  SetEditorSystemFactory([](QuorEngine& engine) -> std::unique_ptr<Zolt::System> {
    return std::make_unique<EditorSystem>(engine.window.get());
  });
}

}  // namespace Quor
