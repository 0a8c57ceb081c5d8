// Quor::BufferSwapSystem: presents the finished frame. It is the last system of the late group,
// so it runs after the render system has drawn the frame and the editor its windows over it,
// once per frame while the application window is active (also while the scene is paused).
//
// It takes the window from the engine window's native-handle slot (Window::GetNativeHandle) at
// Init and swaps that window's buffers (Platform::SwapWindowBuffers) at every Update, which
// presents the back buffer of the window's double-buffered context with the swap interval set at
// start-up. Without a window (none given, or the slot empty at Init) it swaps nothing.
#pragma once
#include "ecs/System.h"

struct SDL_Window;

namespace Quor {

class BufferSwapSystem final : public Zolt::System {
public:
  // How a window's buffers are swapped.
  using SwapFunction = void (*)(SDL_Window* window);

  // `nativeHandle`: the engine window's handle slot, read at Init (may be null). `swap`: the swap
  // itself, Platform::SwapWindowBuffers unless a test counts the swaps instead.
  explicit BufferSwapSystem(SDL_Window** nativeHandle, SwapFunction swap = nullptr);

  // Keeps the window the handle slot names now.
  void Init() override;
  // Nothing: the window is not released (the engine owns it).
  void Shutdown() override {}
  // Swaps the kept window's buffers.
  void Update() override;

  // The window swapped, null until Init.
  SDL_Window* Window() const { return m_Window; }

private:
  SDL_Window** m_NativeHandle = nullptr;  // the engine window's handle slot
  SwapFunction m_Swap = nullptr;          // the swap
  SDL_Window* m_Window = nullptr;         // kept at Init
};

}  // namespace Quor
