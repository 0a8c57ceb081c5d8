// The audio tests' project, world and system.
#include "tests/audio/support/AudioScene.h"

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "audio/AudioListener.h"
#include "ecs/Entity.h"
#include "ecs/EntityManager.h"
#include "engine/ResourceTypeTable.h"
#include "scene/SceneReflection.h"
#include "scene/Transform.h"

namespace TestSupport {

// Builds one test's audio environment in dependency order: reflection and the project folder, the
// active resource manager with its types, the world, and last the audio system. The link holds the
// address of `settings` and lambdas over `this`, so a test steers the system by changing
// `settings`, `paused` and `currentScene`. A clip travels from Tone to a file, through LoadBank
// into the registry, and then through Clip to a handle, so those calls come before a Source that
// names the file. Render pulls the resulting sound as a Mix.
AudioScene::AudioScene(bool init, Aural::Output output) {
  Quor::RegisterAudioReflection();
  Quor::RegisterSceneReflection();
  folder = std::make_unique<AssetsFolder>();
  resources = std::make_unique<ResourceManager>();
  RegisterResourceTypes(*resources);
  ResourceManager::SetActive(resources.get());
  context = std::make_unique<Zolt::EcsContext>();
  context->registry.RegisterComponentTypes();
  world = context->ActiveWorld();
  Quor::AudioSystemLink link;
  link.world = world;
  link.audioSettings = &settings;
  link.simulationPaused = [this] { return paused; };
  link.currentScene = [this] { return currentScene; };
  link.output = output;
  system = std::make_unique<Quor::AudioSystem>(link);
  if (init) Init();
}

AudioScene::~AudioScene() {
  // The system object is a member and is destroyed only after this body, when the world is gone,
  // so its Shutdown has to run first.
  if (initialised) system->Shutdown();
  context.reset();
  // Cleared before the manager is destroyed, so the active pointer never refers to a dead one.
  ResourceManager::SetActive(nullptr);
  resources.reset();
  folder.reset();
}

void AudioScene::Init() {
  system->Init();
  // The destructor shuts the system down only when this is set, so tests should start it through
  // here and not by `system->Init()`.
  initialised = true;
}

std::string AudioScene::Tone(const std::string& name, const ToneSpec& spec) {
  const std::string path = std::string(Quor::kAudioFolder) + name;
  EXPECT_TRUE(WriteOggTone(path, spec)) << path;
  return path;
}

void AudioScene::LoadBank() {
  resources->ScanAssets();
  Quor::PreloadAudioClips();
}

ResourceHandle AudioScene::Clip(const std::string& path) {
  // The lookup compares whole strings, so pass the path exactly as Tone returned it. A miss is
  // recorded as a failure, but the test goes on with an empty handle.
  const auto it = resources->guidsByPath.find(path);
  if (it == resources->guidsByPath.end()) {
    ADD_FAILURE() << path << " is not registered";
    return ResourceHandle(".ogg");
  }
  return ResourceHandle::ConstructFromGUID(it->second);
}

void AudioScene::LoadCurrentScene() {
  const std::string path = "Assets/Scenes/Audio.scene";
  folder->Write(path, R"({"Subscenes": [], "ActiveSubscene": 0})");
  currentScene = resources->CreateResource(path);
  // A fatal assertion returns from the method, which must therefore stay void, and keeps the
  // lookup below from running on id 0.
  ASSERT_NE(currentScene, 0u);
  // Marked loaded as the scene manager's load would leave it (the audio system only asks that).
  resources->FindResource(currentScene)->loaded = true;
}

namespace {

u64 Create(Zolt::World* world, const Zolt::DescriptorList& components) {
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  const u64 id = base != nullptr ? base->CreateEntity(0) : 0;
  EXPECT_NE(id, 0u);
  if (id != 0) world->entityManager.AddComponents(id, components, {});
  return id;
}

}  // namespace

u64 AudioScene::Source(const Core::Math::Vec3& position, const std::vector<SlotSpec>& slots) {
  const u64 id = Create(world, {&Zolt::DescriptorOf<Quor::Transform>(), &Zolt::DescriptorOf<Quor::AudioSource>()});
  Get<Quor::Transform>(id)->SetPosition(position);
  Quor::AudioSource& source = *Get<Quor::AudioSource>(id);
  for (const SlotSpec& spec : slots) {
    Quor::AudioBase slot;
    slot.Active = spec.active;
    // An empty name skips Clip, which would otherwise report a failure for an unregistered path.
    if (!spec.file.empty()) slot.SetAudio(Clip(spec.file));
    slot.PlayOnAwake = spec.playOnAwake;
    slot.SetLoop(spec.loop);
    slot.SetVolume(spec.volume);
    slot.Set3D(spec.is3D);
    slot.MaxDistance = spec.maxDistance;
    // Slots keep the order of the specs, so spec 0 is later reached as `Slot(id, 0)`.
    source.sounds.push_back(slot);
  }
  return id;
}

u64 AudioScene::Listener(const Core::Math::Vec3& position, const Core::Math::Quaternion& rotation, bool active) {
  const u64 id = Create(world, {&Zolt::DescriptorOf<Quor::Transform>(), &Zolt::DescriptorOf<Quor::AudioListener>()});
  Quor::Transform& transform = *Get<Quor::Transform>(id);
  transform.SetPosition(position);
  transform.SetRotation(rotation);
  Get<Quor::AudioListener>(id)->SetActive(active);
  return id;
}

Quor::AudioBase& AudioScene::Slot(u64 id, size_t index) { return Get<Quor::AudioSource>(id)->sounds.at(index); }

Mix AudioScene::Render(double seconds) {
  Mix mix;
  mix.rate = 48000;
  // Two floats per frame: 0.5 s gives 24000 frames and 48000 floats. The zero fill means that
  // without a sound system the result is silence of the requested length.
  mix.samples.assign(static_cast<size_t>(seconds * mix.rate) * 2, 0.0f);
  if (Quor::FmodSystem != nullptr) Quor::FmodSystem->renderLoopback(mix.samples.data(), mix.Frames());
  return mix;
}

}  // namespace TestSupport
