// Test helper for the audio system, the bank and the components: a temporary project (the
// working folder) whose "Assets/Audio" the tests fill with generated Ogg files, a resource
// manager with the engine's type table, a world with the engine's component types, and an
// AudioSystem on a loopback output whose link reads the fields below. Entities are made with a
// Transform and their audio components; the mix is rendered on demand.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioSettings.h"
#include "audio/AudioSource.h"
#include "audio/AudioSystem.h"
#include "core/Math.h"
#include "ecs/EcsContext.h"
#include "resources/ResourceManager.h"
#include "tests/audio/support/AuralFixture.h"
#include "tests/resources/support/AssetsFolder.h"

namespace TestSupport {

// One slot as a test wants it, set through the slot's setters in the reflected order.
struct SlotSpec {
  std::string file;      // path of the clip ("Assets/Audio/a.ogg"); empty: no clip
  bool active = true;
  bool playOnAwake = true;
  bool loop = false;
  bool is3D = false;
  float volume = 1.0f;
  float maxDistance = 500.0f;
};

class AudioScene {
public:
  // The project, registry and world; the system built and, with `init`, initialised.
  explicit AudioScene(bool init = true, Aural::Output output = Aural::Output::Loopback);
  // Shuts the system down (when initialised), then the world and the registry.
  ~AudioScene();
  AudioScene(const AudioScene&) = delete;
  AudioScene& operator=(const AudioScene&) = delete;

  // Writes a tone to "Assets/Audio/<name>" (folders made) and returns the path.
  std::string Tone(const std::string& name, const ToneSpec& spec = {});
  // Registers the files below "Assets" (new ones only) and fills the bank.
  void LoadBank();
  // A handle on the registered file at `path` (an empty ".ogg" slot when it is not registered).
  ResourceHandle Clip(const std::string& path);
  // A scene file registered and marked loaded, made the link's current scene.
  void LoadCurrentScene();

  // An entity with a Transform at `position` and an AudioSource holding `slots`.
  u64 Source(const Core::Math::Vec3& position, const std::vector<SlotSpec>& slots);
  // An entity with a Transform at `position`, turned by `rotation`, and an AudioListener.
  u64 Listener(const Core::Math::Vec3& position, const Core::Math::Quaternion& rotation = {}, bool active = true);
  // The entity's value of T, or null.
  template <typename T>
  T* Get(u64 id) {
    return Zolt::World::GetComponent<T>(world, id);
  }
  // Slot `index` of the entity's AudioSource.
  Quor::AudioBase& Slot(u64 id, size_t index = 0);

  // Initialises the system (for a scene built with init false).
  void Init();
  // The system's frame pass.
  void Update() { system->Update(); }
  // The next `seconds` of the mix.
  Mix Render(double seconds);

  std::unique_ptr<AssetsFolder> folder;          // the project, the working folder
  std::unique_ptr<ResourceManager> resources;    // the registry, active
  std::unique_ptr<Zolt::EcsContext> context;     // owns the world
  Zolt::World* world = nullptr;
  AudioSettings settings;                        // what the link's settings read
  bool paused = false;                           // what the link's paused flag reads
  u64 currentScene = 0;                          // what the link's current scene reads
  std::unique_ptr<Quor::AudioSystem> system;     // on the loopback output
  bool initialised = false;
};

}  // namespace TestSupport
