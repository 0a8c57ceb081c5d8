// The editor system stand-in: the close request handler.
#include "editor/EditorSystem.h"

#include <memory>

#include "core/Event.h"
#include "engine/Engine.h"
#include "engine/IWindow.h"
#include "engine/SystemGroups.h"

namespace Quor {

EditorSystem::~EditorSystem() { Shutdown(); }

void EditorSystem::Init() {
  if (m_Subscribed) return;
  Core::Event::Subscribe<WindowCloseEvent>(&EditorSystem::OnWindowClose, this);
  m_Subscribed = true;
}

void EditorSystem::Shutdown() {
  if (!m_Subscribed) return;
  Core::Event::Unsubscribe<WindowCloseEvent>(&EditorSystem::OnWindowClose, this);
  m_Subscribed = false;
}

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
