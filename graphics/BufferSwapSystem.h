// Quor::BufferSwapSystem: presents the finished frame. It is the very last system of the list
// (the late group), so it runs after the render system has drawn the frame and after the editor
// has drawn its windows over it, once per frame while the application is active, also while the
// scene is paused. Presenting swaps the window's double-buffered OpenGL context with the swap
// interval the engine set at start-up (Config "VSync").
#pragma once
#include "ecs/System.h"

struct SDL_Window;

namespace Quor {

class BufferSwapSystem final : public Zolt::System {
public:
  // A system presenting the window whose native handle lives at `nativeHandle` (the window's
  // GetNativeHandle; null: a system that presents nothing).
  explicit BufferSwapSystem(SDL_Window** nativeHandle = nullptr) : m_NativeHandle(nativeHandle) {}

  // Takes the window to present from the native handle (null while there is none).
  void Init() override;
  // Nothing to release: the window belongs to the engine.
  void Shutdown() override {}
  // Presents the back buffer; nothing without a window.
  void Update() override;

  // The window it presents, after Init.
  SDL_Window* Target() const { return m_Window; }

private:
  SDL_Window** m_NativeHandle = nullptr;  // where the engine window keeps its native handle
  SDL_Window* m_Window = nullptr;         // the window presented, in place of a device context
};

}  // namespace Quor
