// The fixed-step systems' clock.
#include "scene/SimulationClock.h"

#include "scene/SceneManager.h"

namespace Quor {

// Answers from the pointed-to play flags and step length at each call, so a change shows without
// refilling the clock.
bool SimulationClock::SimulationRuns() const {
  return sceneManager != nullptr && (!sceneManager->paused || sceneManager->stepping);
}

f32 SimulationClock::FixedStep() const { return fixedDeltaTime != nullptr ? *fixedDeltaTime : 0.0f; }

}  // namespace Quor
