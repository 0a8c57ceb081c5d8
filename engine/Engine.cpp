// The engine object: start-up, the frame loop and the orderly stop.
#include "engine/Engine.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ai/AIBTreeScriptCalls.h"
#include "ai/AIResourceTypes.h"
#include "ai/bt/BTReflection.h"
#include "ai/nav/NavReflection.h"
#include "animation/AnimationResourceTypes.h"
#include "animation/Animator.h"
#include "animation/AnimatorScriptCalls.h"
#include "audio/AudioSource.h"
#include "core/Core.h"
#include "core/Event.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Reflection.h"
#include "core/UserFile.h"
#include "ecs/Entity.h"
#include "engine/EngineEvents.h"
#include "engine/ResourceTypeTable.h"
#include "engine/SystemGroups.h"
#include "graphics/GraphicsReflection.h"
#include "physics/PhysicsReflection.h"
#include "platform/GLContext.h"
#include "platform/KeyCodes.h"
#include "resources/AssetObj.h"
#include "resources/ConverterRun.h"
#include "resources/Resource.h"
#include "scene/Hierarchy.h"
#include "scene/PlayEvents.h"
#include "scene/Prefab.h"
#include "scene/SceneReflection.h"
#include "scripting/Script.h"
#include "scripting/ScriptingResourceTypes.h"
#include "ui/UIReflection.h"
#include "ui/UIScriptCalls.h"

namespace fs = std::filesystem;

std::unique_ptr<QuorEngine> g_Engine;

void RegisterEngineReflection() {
  Core::RegisterCoreReflection();
  Zolt::RegisterEcsReflection();
  RegisterResourceReflection();
  Quor::RegisterSceneReflection();
  Quor::RegisterGraphicsReflection();
  Quor::RegisterPhysicsReflection();
  Quor::RegisterUIReflection();
  RegisterScriptingResourceReflection();
  Quor::RegisterScriptReflection();
  Quor::RegisterAudioReflection();
  Quor::RegisterAnimationReflection();
  RegisterAIResourceReflection();
  Quor::AI::RegisterBTReflection();
  Quor::AI::RegisterNavReflection();
  RegisterSettingsReflection();
}

void InstallScriptCalls() {
  Quor::InstallUIScriptCalls();
  Quor::InstallAnimatorScriptCalls();
  Quor::InstallAIBTreeScriptCalls();
}

EnginePlatform EnginePlatform::Program() {
  EnginePlatform platform;
  platform.createWindow = [](const WindowProps& props) -> std::unique_ptr<IWindow> {
    auto window = std::make_unique<Window>();
    window->Init(props);
    return window;
  };
  platform.rendererInit = [](IWindow& window, const Vantor::RendererStartup& startup) {
    return Vantor::RendererInit(*window.GetNativeHandle(), startup);
  };
  platform.resizeViewport = [] { return Vantor::ResizeViewportToDrawable(); };
  platform.setSwapInterval = [](int interval) { return Platform::SetSwapInterval(interval); };
  platform.rendererShutdown = [] { Vantor::RendererShutdown(); };
  platform.runConverter = [] { return RunConverter(); };
  platform.openConsole = [](DebugConsole& console) { console.Open(); };
  return platform;
}

QuorEngine::QuorEngine(Core::Scheduler& scheduler, EnginePlatform platform)
    : resourceManager(scheduler),
      sceneManager(SceneContext{ecs.ActiveWorld(), &resourceManager, &config.Editor, &editorEnabled, &timeScale}),
      m_Scheduler(scheduler),
      m_Platform(std::move(platform)) {}

QuorEngine::~QuorEngine() {
  // The entity check reaches this engine's world, which goes with it.
  AssetObj::SetEntityExistsCheck(nullptr);
  if (ResourceManager::Active() == &resourceManager) ResourceManager::SetActive(nullptr);
}

IInput* QuorEngine::GetInput() {
  if (window == nullptr) return nullptr;
  std::unique_ptr<IInput>* input = window->GetInput();
  return input != nullptr ? input->get() : nullptr;
}

bool QuorEngine::TakeStepsPerSecond() {
  const f32 sps = config.SPS;
  const bool usable = std::isfinite(sps) && sps > 0.0f && sps <= kMaxStepsPerSecond;
  stepsPerSecond = usable ? sps : kDefaultStepsPerSecond;
  fixedDeltaTime = 1.0f / stepsPerSecond;
  return usable;
}

bool QuorEngine::Init() {
  // What every later step relies on: the reflected types, the registry that handles and asset
  // references use, the entity check of asset references and the hierarchy steps of the world.
  RegisterEngineReflection();
  InstallScriptCalls();
  ResourceManager::SetActive(&resourceManager);
  Zolt::World* world = World();
  AssetObj::SetEntityExistsCheck([world](u64 id) { return world->entityManager.EntityExists(id); });
  Quor::Hierarchy::InstallWorldHooks();

  // 1-6: the settings files; a missing file keeps the defaults.
  config.Load();
  generalSettings.Load();
  if (LoadRenderSettings(renderSettings)) Vantor::renderResolution = renderSettings.renderResolution;
  editorSettings.Load();
  editorEnabled = config.Editor;
  LoadAudioSettings(audioSettings);

  // 7-9: the converter (its result does not matter), the console, the fixed-step rate.
  if (config.Editor && m_Platform.runConverter) m_Platform.runConverter();
  if (config.Console && m_Platform.openConsole) m_Platform.openConsole(console);
  const bool rateUsable = TakeStepsPerSecond();

  // 10-13: the loggers and the worker threads.
  Core::InitCore(m_Scheduler);
  m_CoreStarted = true;
  Core::Log::SetEnabled(config.Logger);
  if (!rateUsable) {
    Core::Log::Core()->warn("Config \"SPS\" {0} is not a number of steps per second above 0 and up to {1}; using {2}",
                            config.SPS, kMaxStepsPerSecond, kDefaultStepsPerSecond);
  }
  Core::Log::Core()->info("Initializing Engine...");
  Core::Log::App()->info("Window created!");

  // 14-16: the window.
  const WindowProps props{config.Title, config.Width, config.Height};
  if (m_Platform.createWindow) window = m_Platform.createWindow(props);
  if (window == nullptr || !window->IsOpen()) {
    Core::Log::Core()->error("The window could not be created; the engine does not start");
    return false;
  }
  window->SetEditorShownFlag(&config.Editor);
  window->SetFullscreen(config.Fullscreen);
  window->SetVSync(config.VSync);
  window->SetIcon(config.AppIcon);
  window->ShowCursor(config.ShowCursor);
  if (!config.Editor) window->SetCursor(config.Cursor.c_str());
  const f64 startTime = window->GetTimeSeconds();

  // 17-18: the resource types, then every file below "Assets" (a missing folder is logged).
  RegisterResourceTypes(resourceManager);
  resourceManager.RegisterAssets();

  // 19-21: the input, the renderer with its viewport, the swap interval.
  if (IInput* input = GetInput()) input->Init();
  const Vantor::RendererStartup startup{config.Width, config.Height, editorEnabled};
  if (!m_Platform.rendererInit || !m_Platform.rendererInit(*window, startup)) {
    Core::Log::Core()->error("The renderer could not be started; the engine does not start");
    return false;
  }
  m_RendererStarted = true;
  if (m_Platform.resizeViewport) m_Platform.resizeViewport();
  const int interval = config.VSync ? 1 : 0;
  if (!m_Platform.setSwapInterval || !m_Platform.setSwapInterval(interval)) {
    Core::Log::Core()->warn("The swap interval {0} could not be set; the driver's own is used", interval);
  }

  // 22-24: the physics world, the component types, the system groups.
  physicsWorld.SetWorld(world);
  physicsWorld.matrix.definedLayers = &generalSettings.Layers;
  physicsWorld.SetGravity(physicsWorld.settings.Gravity);
  physicsWorld.Clear();
  ecs.registry.RegisterComponentTypes();
  Zolt::SystemList& list = world->systemList;
  // The systems' timings: seconds since the frame began, so they keep their precision however
  // long the program runs.
  list.SetClock([this] { return static_cast<f32>(window->GetTimeSeconds() - m_LastClock); });
  list.fixedBegin = static_cast<u32>(list.systems.size());
  AddFixedStepSystems(list, *this);
  list.fixedEnd = static_cast<u32>(list.systems.size());
  AddFrameSystems(list, *this);
  AddEditorSystems(list, *this);
  AddLateSystems(list, *this);
  for (std::unique_ptr<Zolt::System>& system : list.systems) system->Init();

  // 25-29: the starting scene, the editor's title and temporary prefab folder, the prefabs, the
  // loads of every required resource.
  const auto found = resourceManager.guidsByPath.find(config.StartingScene);
  const u64 startingScene = found != resourceManager.guidsByPath.end() ? found->second : 0;
  if (startingScene == 0) {
    Core::Log::Core()->warn("Starting scene \"{0}\" is not a registered file; no scene is loaded",
                            config.StartingScene);
  }
  sceneManager.Init(startingScene);
  if (config.Editor) window->SetTitle(config.Title + " - " + config.StartingScene);
  if (config.Editor) {
    std::error_code error;
    fs::create_directories(kTempPrefabFolder, error);
    if (error) {
      Core::Log::Core()->error("Could not create the folder \"{0}\": {1}", kTempPrefabFolder, error.message());
    }
    // What is there already was not put there by this run: it is never deleted.
    Core::ForEachFileInFolder(kTempPrefabFolder,
                              [&](const fs::path& file) { m_TempFilesAtStart.insert(Core::ToEnginePath(file)); });
  }
  LoadAllPrefabs();
  resourceManager.LoadAllResources(true);

  // 30-33: the time taken, the game start, the first resize, the activation handlers.
  initSeconds = static_cast<f32>(window->GetTimeSeconds() - startTime);
  Core::Log::Core()->info("Engine Initialized!");
  Core::Log::Core()->info("Time taken to initialize Engine: {0}s\n", initSeconds);
  if (!config.Editor) {
    Core::Event::Publish(PlayScene{});
    if (!config.Fullscreen) window->Maximize();
  }
  Core::Event::Publish(WindowResizeEvent{window->GetWidth(), window->GetHeight()});
  m_ActivationHandlers.Add<WindowActiveEvent>(&QuorEngine::OnWindowActive, this);
  m_ActivationHandlers.Add<WindowInactiveEvent>(&QuorEngine::OnWindowInactive, this);
  return true;
}

void QuorEngine::Run() {
  if (window == nullptr || !window->IsOpen()) return;
  while (window->IsOpen()) {
    if (!RunFrame()) return;
  }
}

void QuorEngine::AdvanceClock() {
  // The clock starts with the first frame: the time Init took is not caught up.
  const f64 now = window->GetTimeSeconds();
  if (!m_ClockStarted) {
    m_LastClock = now;
    m_ClockStarted = true;
  }
  currentTime = static_cast<f32>(now);
  f64 scaled = (now - m_LastClock) * static_cast<f64>(timeScale);
  m_LastClock = now;
  lastTime = currentTime;
  // A negative or not-a-number time scale advances nothing.
  if (!(scaled > 0.0)) scaled = 0.0;

  // At most kMaxFrameSeconds of scaled time reach this frame; the rest of a hitch is dropped.
  f64 dropped = 0.0;
  if (scaled > kMaxFrameSeconds) {
    dropped = scaled - kMaxFrameSeconds;
    scaled = kMaxFrameSeconds;
  }
  deltaTime = static_cast<f32>(scaled);
  accumulator += deltaTime;
  if (accumulator > kMaxFrameSeconds) {
    // Only step requests leave the accumulator growing: it keeps no more than one frame's worth.
    dropped += static_cast<f64>(accumulator - kMaxFrameSeconds);
    accumulator = kMaxFrameSeconds;
  }
  if (dropped > 0.0) {
    Core::Log::Core()->debug("Fell behind: {0:.3f}s of scaled time dropped (a frame catches up at most {1}s)",
                             dropped, kMaxFrameSeconds);
  }

  // The fixed steps: a step request makes exactly one and leaves the accumulator alone.
  if (sceneManager.stepRequest) {
    fixedSteps = 1;
    sceneManager.stepRequest = false;
    sceneManager.stepping = true;
  } else {
    fixedSteps = 0;
    while (accumulator >= fixedDeltaTime) {
      accumulator -= fixedDeltaTime;
      ++fixedSteps;
    }
  }
}

bool QuorEngine::RunFrame() {
  if (window == nullptr) return false;
  AdvanceClock();

  // The input's frame, then this frame's messages, which this frame's systems see.
  IInput* input = GetInput();
  if (input != nullptr) input->Update();
  window->PollMessages();
  if (!window->IsOpen()) return false;

  if (appActive) {
    Zolt::World* world = World();
    world->systemList.Run(static_cast<u32>(fixedSteps));
    world->entityManager.FlushDestroyedEntities();
    if (editorEnabled && input != nullptr && input->GetKeyPressed(Platform::Key::F1)) {
      config.Editor = !config.Editor;
      Core::Event::Publish(ToggleShowEditor{config.Editor});
      if (!config.Editor) Core::Event::Publish(WindowResizeEvent{window->GetWidth(), window->GetHeight()});
    }
    sceneManager.ProcessSceneChange();
    sceneManager.stepping = false;
  }
  return true;
}

void QuorEngine::RemoveTempPrefabFolder() {
  std::error_code error;
  if (!fs::exists(kTempPrefabFolder, error)) return;
  // The engine's files: the prefabs it registered there during this run, and their sidecars.
  auto isEngines = [&](const std::string& path) {
    if (m_TempFilesAtStart.count(path) != 0) return false;
    const std::string meta = ".prefab.meta";
    const bool isMeta = path.size() > meta.size() && path.compare(path.size() - meta.size(), meta.size(), meta) == 0;
    const std::string prefab = isMeta ? path.substr(0, path.size() - 5) : path;
    return Core::GetExtensionString(prefab) == ".prefab" && resourceManager.guidsByPath.count(prefab) != 0;
  };
  std::vector<std::string> foreign;
  Core::ForEachFileInFolder(kTempPrefabFolder, [&](const fs::path& file) {
    const std::string path = Core::ToEnginePath(file);
    if (!isEngines(path)) {
      foreign.push_back(path);
      return;
    }
    std::error_code removeError;
    if (!fs::remove(file, removeError) || removeError) {
      Core::Log::Core()->error("Could not remove \"{0}\": {1}", path, removeError ? removeError.message() : "not found");
    }
  });
  Core::ForEachSubfolder(kTempPrefabFolder, [&](const fs::path& folder) { foreign.push_back(Core::ToEnginePath(folder)); });
  if (!foreign.empty()) {
    const std::string folder = std::string(kTempPrefabFolder).substr(0, std::string(kTempPrefabFolder).size() - 1);
    const std::string kept = Core::FreeBackupName(folder);
    if (!kept.empty()) fs::rename(folder, kept, error);
    for (const std::string& path : foreign) {
      Core::Log::Core()->warn("\"{0}\" was not put in the temporary prefab folder by the engine; it is kept{1}", path,
                              kept.empty() || error ? std::string(" where it is") : " in \"" + kept + "\"");
    }
    return;
  }
  fs::remove(kTempPrefabFolder, error);
  if (error) {
    Core::Log::Core()->error("Could not remove the folder \"{0}\": {1}", kTempPrefabFolder, error.message());
  }
}

void QuorEngine::Shutdown() {
  // 1-3: the activation handlers, the prefabs, the temporary prefab folder (editor shown).
  m_ActivationHandlers.Clear();
  SaveAllPrefabs();
  if (config.Editor) RemoveTempPrefabFolder();

  // 4-7: the systems, the world's entities, the physics settings, the scene manager.
  Zolt::World* world = World();
  for (std::unique_ptr<Zolt::System>& system : world->systemList.systems) system->Shutdown();
  world->entityManager.Clear();
  physicsWorld.SaveSettings();
  sceneManager.Shutdown();

  // 8-10: the renderer (the window and its context still exist), the input, the resources.
  if (m_Platform.rendererShutdown) m_Platform.rendererShutdown();
  m_RendererStarted = false;
  if (IInput* input = GetInput()) input->Shutdown();
  resourceManager.Shutdown();

  // 11-12: the settings the engine writes, the worker threads.
  generalSettings.Save();
  SaveAudioSettings(audioSettings);
  if (m_CoreStarted) {
    m_Scheduler.Stop();
    m_CoreStarted = false;
  }
}

bool QuorEngine::OnWindowActive(void* context, WindowActiveEvent) {
  static_cast<QuorEngine*>(context)->appActive = true;
  return false;
}

bool QuorEngine::OnWindowInactive(void* context, WindowInactiveEvent) {
  static_cast<QuorEngine*>(context)->appActive = false;
  return false;
}
