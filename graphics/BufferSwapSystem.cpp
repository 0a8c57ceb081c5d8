// The buffer-swap system: one swap of the window's OpenGL buffers per frame.
#include "graphics/BufferSwapSystem.h"

#include "platform/GLContext.h"

namespace Quor {

void BufferSwapSystem::Init() { m_Window = m_NativeHandle != nullptr ? *m_NativeHandle : nullptr; }

void BufferSwapSystem::Update() {
  if (m_Window != nullptr) Platform::SwapWindowBuffers(m_Window);
}

}  // namespace Quor
