// The system groups: which system goes where, under which name, built with what.
#include "engine/SystemGroups.h"

#include <memory>
#include <utility>

#include "ai/AIBTreeSystem.h"
#include "ai/nav/AIPathFinder.h"
#include "animation/AnimationSystem.h"
#include "animation/FixedTimeAnimationSystem.h"
#include "audio/AudioSystem.h"
#include "core/Log.h"
#include "ecs/SystemList.h"
#include "engine/DebugDrawHooks.h"
#include "engine/Engine.h"
#include "graphics/BufferSwapSystem.h"
#include "graphics/CameraSystem.h"
#include "graphics/DebugBVUpdater.h"
#include "graphics/DebugDrawSystem.h"
#include "graphics/LightSystem.h"
#include "graphics/ParticleSystem.h"
#include "graphics/RenderSystem.h"
#include "physics/PhysicsSystem.h"
#include "scene/LateUpdate.h"
#include "scene/MathCurve.h"
#include "scene/ParentingSystem.h"
#include "scene/SimulationClock.h"
#include "scripting/FixedDTScriptingSystem.h"
#include "scripting/ScriptingSystem.h"
#include "ui/UISystem.h"

namespace {

EditorSystemFactory g_EditorSystemFactory = nullptr;

}  // namespace

void SetEditorSystemFactory(EditorSystemFactory factory) { g_EditorSystemFactory = factory; }

namespace {

// The clock of every fixed-step system: the play flags and the plain fixed step (the steps of a
// frame already follow the time scale, so no system scales its step again).
Quor::SimulationClock ClockOf(QuorEngine& engine) {
  Quor::SimulationClock clock;
  clock.sceneManager = &engine.sceneManager;
  clock.fixedDeltaTime = &engine.fixedDeltaTime;
  return clock;
}

// What the physics system reads of the engine: its world, the physics world and the clock.
Quor::PhysicsLink PhysicsLinkOf(Zolt::SystemList& list, QuorEngine& engine) {
  Quor::PhysicsLink link;
  link.world = list.world;
  link.physicsWorld = &engine.physicsWorld;
  link.clock = ClockOf(engine);
  return link;
}

// What the path finder reads of the engine: its world, the spatial tree and the play flags.
Quor::PathFinderLink PathFinderLinkOf(Zolt::SystemList& list, QuorEngine& engine) {
  Quor::PathFinderLink link;
  link.world = list.world;
  link.spatialTree = &engine.spatialTree;
  link.sceneManager = &engine.sceneManager;
  return link;
}

}  // namespace

void AddFixedStepSystems(Zolt::SystemList& list, QuorEngine& engine) {
  list.AddSystem(std::make_unique<Quor::PhysicsSystem>(PhysicsLinkOf(list, engine)), "PhysicsSystem");
  list.AddSystem(std::make_unique<Quor::ParentingSystem>(list.world), "Parenting System");
  list.AddSystem(std::make_unique<Quor::FixedDTScriptingSystem>(), "FixedDTScriptingSystem");
  list.AddSystem(std::make_unique<Quor::FixedTimeAnimationSystem>(list.world, ClockOf(engine)), "FixedTimeAnimationSystem");
  list.AddSystem(std::make_unique<Quor::AIPathFinder>(PathFinderLinkOf(list, engine)), "AIPathFinder");
  list.AddSystem(std::make_unique<Quor::AIBTreeSystem>(list.world, ClockOf(engine)), "AIBTreeSystem");
  list.AddSystem(std::make_unique<Quor::ParticleSystem>(list.world, ClockOf(engine)), "ParticleSystem");
}

namespace {

// What the camera, light and render systems read of the engine: its world, "Renderer.ini", the
// live editor-shown flag and the play state.
Quor::RenderSystemsLink RenderLink(Zolt::SystemList& list, QuorEngine& engine) {
  Quor::RenderSystemsLink link;
  link.world = list.world;
  link.renderSettings = &engine.renderSettings;
  link.editorShown = [&engine] { return engine.config.Editor; };
  link.scenePlaying = [&engine] { return engine.sceneManager.playing; };
  return link;
}

// What the scripting systems and the C# API read of the engine.
Quor::ScriptingLink ScriptingLinkOf(Zolt::SystemList& list, QuorEngine& engine) {
  Quor::ScriptingLink link;
  link.world = list.world;
  link.editorShown = [&engine] { return engine.config.Editor; };
  link.sceneManager = &engine.sceneManager;
  link.input = [&engine] { return engine.GetInput(); };
  link.deltaTime = &engine.deltaTime;
  link.fixedDeltaTime = &engine.fixedDeltaTime;
  link.timeScale = &engine.timeScale;
  link.layerNames = &engine.generalSettings.Layers;
  link.layerIndices = &engine.generalSettings.layerIndices;
  link.showCursor = [&engine](bool show) {
    if (engine.window != nullptr) engine.window->ShowCursor(show);
  };
  link.setFullscreen = [&engine](bool on) {
    if (engine.window != nullptr) engine.window->SetFullscreen(on);
  };
  link.fullscreen = [&engine] { return engine.window != nullptr && engine.window->IsFullscreen(); };
  link.audioSettings = &engine.audioSettings;
  return link;
}

// What the audio system reads of the engine: its world, "Audio.ini" and the scene manager's state.
Quor::AudioSystemLink AudioLink(Zolt::SystemList& list, QuorEngine& engine) {
  Quor::AudioSystemLink link;
  link.world = list.world;
  link.audioSettings = &engine.audioSettings;
  link.simulationPaused = [&engine] { return engine.sceneManager.paused && !engine.sceneManager.stepping; };
  link.currentScene = [&engine] { return engine.sceneManager.currentScene; };
  return link;
}

// What the UI system reads of the engine: its world, the window's input and the play state.
Quor::UISystemLink UILinkOf(Zolt::SystemList& list, QuorEngine& engine) {
  Quor::UISystemLink link;
  link.world = list.world;
  link.input = [&engine]() -> IInput* {
    std::unique_ptr<IInput>* input = engine.window != nullptr ? engine.window->GetInput() : nullptr;
    return input != nullptr ? input->get() : nullptr;
  };
  link.simulationRuns = [&engine] { return !engine.sceneManager.paused || engine.sceneManager.stepping; };
  return link;
}

}  // namespace

void AddFrameSystems(Zolt::SystemList& list, QuorEngine& engine) {
  const Quor::RenderSystemsLink link = RenderLink(list, engine);
  list.AddSystem(std::make_unique<Quor::ParentingSystem>(list.world), "Parenting System");
  list.AddSystem(std::make_unique<Quor::ScriptingSystem>(ScriptingLinkOf(list, engine)), "ScriptingSystem");
  list.AddSystem(std::make_unique<Quor::AudioSystem>(AudioLink(list, engine)), "AudioSystem");
  list.AddSystem(std::make_unique<Quor::CameraSystem>(link), "CameraSystem");
  list.AddSystem(std::make_unique<Quor::AnimationSystem>(list.world, ClockOf(engine)), "AnimationSystem");
  list.AddSystem(std::make_unique<Quor::LightSystem>(link), "LightSystem");
  list.AddSystem(std::make_unique<Quor::DebugDrawSystem>(link, Quor::EngineDebugDrawHooks()), "DebugDrawSystem");
  list.AddSystem(std::make_unique<Quor::UISystem>(UILinkOf(list, engine)), "UISystem");
  list.AddSystem(std::make_unique<Quor::MathCurve>(list.world), "MathCurve");
  list.AddSystem(std::make_unique<Quor::RenderSystem>(link), "RenderSystem");
}

void AddEditorSystems(Zolt::SystemList& list, QuorEngine& engine) {
  std::unique_ptr<Zolt::System> editor = g_EditorSystemFactory != nullptr ? g_EditorSystemFactory(engine) : nullptr;
  if (editor == nullptr) {
    Core::Log::Core()->warn("No editor is registered; the editor group is empty");
    return;
  }
  list.AddSystem(std::move(editor), "EditorSystem");
}

void AddLateSystems(Zolt::SystemList& list, QuorEngine& engine) {
  SDL_Window** handle = engine.window != nullptr ? engine.window->GetNativeHandle() : nullptr;
  list.AddSystem(std::make_unique<Quor::DebugBVUpdater>(list.world, &engine.spatialTree), "BV Updater");
  list.AddSystem(std::make_unique<Quor::LateUpdate>(list.world), "Late Update System");
  list.AddSystem(std::make_unique<Quor::BufferSwapSystem>(handle), "Buffer Swap System");
}
