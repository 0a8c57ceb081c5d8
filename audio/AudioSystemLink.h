// What the audio system takes from the engine. The engine fills one AudioSystemLink when it
// builds the frame group and hands it to the AudioSystem: its world, its AudioSettings
// ("Audio.ini"), and the scene manager's state as functions (whether the simulation is paused
// this frame, the current scene's GUID). The system reads nothing else of the engine. A link left
// empty reads as no world (the system then walks nothing), the default settings, the simulation
// running and no current scene.
#pragma once
#include <functional>

#include "audio/AudioSettings.h"
#include "audio/layer/Aural.h"
#include "core/Types.h"
#include "ecs/World.h"

namespace Quor {

struct AudioSystemLink {
  Zolt::World* world = nullptr;                   // the world the system walks
  const AudioSettings* audioSettings = nullptr;   // "Audio.ini" as the engine holds it
  std::function<bool()> simulationPaused;         // paused and not stepping this frame
  std::function<u64()> currentScene;              // the scene manager's current scene (0: none)
  Aural::Output output = Aural::Output::Auto;     // where the mix goes (tests: Loopback)

  // The state, with the defaults above when a function is not set.
  bool SimulationPaused() const { return simulationPaused && simulationPaused(); }
  u64 CurrentScene() const { return currentScene ? currentScene() : 0; }
};

}  // namespace Quor
