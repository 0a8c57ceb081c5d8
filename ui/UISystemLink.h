// What the UI system takes from the engine: the world it mirrors, the engine's input (the mouse),
// the scene manager's running state, and where the game picture lies in the mouse's coordinates.
// The engine fills one link when it builds the system. A link left empty reads as no world (the
// system then does nothing), no input (no pointer: nothing is hovered or clicked), the scene not
// running, and the picture the renderer copies into the window (below).
#pragma once
#include <functional>

#include "core/IInput.h"
#include "core/Types.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

// The game picture in the mouse's coordinates (IInput::GetMousePosition: pixels, origin at the
// top left, y down): its centre and its size on screen.
struct PictureArea {
  f32 centreX = 0.0f;  // centre of the picture
  f32 centreY = 0.0f;
  f32 width = 0.0f;    // size of the picture; 0 or below: no picture, no pointer
  f32 height = 0.0f;
};

struct UISystemLink {
  Zolt::World* world = nullptr;           // the world the UI entities live in
  std::function<IInput*()> input;         // the engine's input (the window's), or null
  std::function<bool()> simulationRuns;   // the scene is not paused, or takes a single step
  std::function<PictureArea()> picture;   // where the game picture lies; empty: WindowPicture()

  // The input, null when its function is not set or gives none.
  IInput* Input() const { return input ? input() : nullptr; }
  // The running flag, false when its function is not set.
  bool SimulationRuns() const { return simulationRuns && simulationRuns(); }
  // The picture from its function, or WindowPicture().
  PictureArea Picture() const;
};

// The game view as the renderer copies it into the window while the editor is hidden: the
// render size (Vantor::ComputeRenderSize) centred in the window (Vantor::windowSize) between
// black bars, with the copy's own rounding.
PictureArea WindowPicture();

}  // namespace Quor
