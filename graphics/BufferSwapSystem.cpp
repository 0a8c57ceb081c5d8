// Presenting the frame: the window's buffer swap.
#include "graphics/BufferSwapSystem.h"

#include "platform/GLContext.h"

namespace Quor {

BufferSwapSystem::BufferSwapSystem(SDL_Window** nativeHandle, SwapFunction swap)
    : m_NativeHandle(nativeHandle), m_Swap(swap != nullptr ? swap : &Platform::SwapWindowBuffers) {}

// The slot is dereferenced once here, so a window stored in it later is not seen until Init runs
// again; a null slot leaves m_Window null.
void BufferSwapSystem::Init() { m_Window = m_NativeHandle != nullptr ? *m_NativeHandle : nullptr; }

void BufferSwapSystem::Update() {
  if (m_Window != nullptr) m_Swap(m_Window);
}

}  // namespace Quor
