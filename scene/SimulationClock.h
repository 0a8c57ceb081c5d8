// Quor::SimulationClock: what every fixed-step system reads of the engine's clock. The engine
// feeds its step accumulator with the frame time already multiplied by the time scale, so the
// number of fixed steps per second follows the time scale; each step therefore advances the
// simulation by the plain fixed step. Multiplying the step by the time scale again would play at
// the square of the scale (0.5 at a quarter of the speed).
//
// The engine fills one clock when it builds its systems (engine/SystemGroups.cpp); tests fill
// their own. A clock left empty reads as paused with a step of 0.
#pragma once
#include "core/Types.h"

class SceneManager;

namespace Quor {

struct SimulationClock {
  const SceneManager* sceneManager = nullptr;  // the play flags (paused, stepping)
  const f32* fixedDeltaTime = nullptr;         // seconds of one fixed step

  // The simulation runs this frame: the scene manager is not paused, or takes a single step.
  // False without a scene manager (edit mode counts as paused).
  bool SimulationRuns() const;
  // Seconds one fixed step advances the simulation: the fixed step itself, never scaled again
  // (0 without a step length).
  f32 FixedStep() const;
};

}  // namespace Quor
