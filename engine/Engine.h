// QuorEngine: the spine of the program. The one engine object owns the settings, the window with
// its input, the entity-component context with the four system groups, the resource manager, the
// scene manager, the physics world and the spatial tree. Init starts every subsystem in a fixed
// order, Run is the frame loop with its fixed-step clock, Shutdown stops everything in a fixed
// order; the program (app/) calls the three once each, then resets g_Engine.
//
// Start-up (Init), in this order (Engine.cpp's comments name the step numbers):
//    1 "Config.ini"
//    2 "General.ini"
//    3 "Renderer.ini" (the renderer takes its resolution)
//    4 "Editor.ini"
//    5 editorEnabled := Config "Editor"
//    6 "Audio.ini"
//    7 the converter (editor only)
//    8 the console
//    9 the fixed-step rate (Config "SPS")
//   10 the core: loggers and worker threads
//   11 the loggers' level
//   12 "Initializing Engine..."
//   13 "Window created!"
//   14 the window
//   15 full screen, VSync, icon, cursor (cursor file: editor off)
//   16 the start time
//   17 the resource types (engine/ResourceTypeTable.h)
//   18 the asset walk ("Loading resources...", "Resources loaded.")
//   19 the input
//   20 the renderer with its viewport
//   21 the swap interval
//   22 the physics world's gravity and Clear
//   23 the component types
//   24 the system groups and their Init
//   25 the starting scene
//   26 the window title (editor only)
//   27 the temporary prefab folder (editor only)
//   28 the prefabs
//   29 the loads of every required resource
//   30 "Engine Initialized!" and the time taken
//   31 the game start (editor off: PlayScene, maximised)
//   32 the first resize event
//   33 the activation handlers
//
// The frame (RunFrame): the clock and the fixed steps, the input update, the message pump; when
// the window closed the loop ends there; only while the application is active: the systems, the
// queued destructions, F1 (editor shown or hidden), the scene change, the end of a single step.
//
// The clock starts with the first frame (the time Init took is not caught up). Each frame's
// delta is taken from the window's steady clock in double precision and scaled by timeScale;
// the time block keeps its f32 fields. A frame hands at most kMaxFrameSeconds of scaled time to
// its systems and fixed steps: after a hitch the surplus is dropped (a debug line on "CORE"), so
// one frame runs at most kMaxFrameSeconds x SPS fixed steps and the loop never falls further
// behind. A step request still gives exactly one step; timeScale 0 gives none.
//
// Shutdown, in this order: 1 the activation handlers, 2 the prefabs saved, 3 the temporary
// prefab folder removed (editor shown), 4 the systems' Shutdown, 5 the world emptied,
// 6 "Collision.ini", 7 the scene manager, 8 the renderer, 9 the input, 10 the resource manager,
// 11 "General.ini" and "Audio.ini", 12 the worker threads. The window is hidden when it closes
// and destroyed with the engine, after the renderer has released its context.
//
// Two editor flags: `editorEnabled`, copied from Config "Editor" at start-up, decides whether F1
// works; Config "Editor" itself is the live editor-shown flag that F1 flips and that every run-time
// question "is the editor shown?" reads.
//
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/Event.h"
#include "core/Scheduler.h"
#include "core/Types.h"
#include "core/WindowEvents.h"
#include "ecs/EcsContext.h"
#include "engine/DebugConsole.h"
#include "engine/IWindow.h"
#include "engine/Settings.h"
#include "engine/Window.h"
#include "graphics/Renderer.h"
#include "physics/PhysicsWorld.h"
#include "resources/ResourceManager.h"
#include "scene/DATManager.h"
#include "scene/SceneManager.h"

// The fixed-step rate used when Config "SPS" is not a usable number of steps per second.
inline constexpr f32 kDefaultStepsPerSecond = 60.0f;
// The highest Config "SPS" taken: a faster rate makes steps too short for the loop to count out.
inline constexpr f32 kMaxStepsPerSecond = 10000.0f;
// The most scaled time one frame hands to its systems and fixed steps (deltaTime and the
// accumulator never hold more); the rest of a longer frame is dropped.
inline constexpr f32 kMaxFrameSeconds = 0.25f;

// What the engine reaches outside itself at start-up and shutdown. The program uses Program();
// tests give fakes, so the whole lifecycle runs without a display or a GL driver.
struct EnginePlatform {
  // Creates the window and initialises it with the props (a window that could not be created
  // reports IsOpen false).
  std::function<std::unique_ptr<IWindow>(const WindowProps& props)> createWindow;
  // Starts the renderer on the window; false stops the start-up.
  std::function<bool(IWindow& window, const Vantor::RendererStartup& startup)> rendererInit;
  // Hands the renderer the window's drawable size.
  std::function<bool()> resizeViewport;
  // Sets the swap interval of the window's context; false when the driver refuses.
  std::function<bool(int interval)> setSwapInterval;
  // Stops the renderer (before the window goes).
  std::function<void()> rendererShutdown;
  // Runs the converter beside the program and waits for it.
  std::function<bool()> runConverter;
  // Opens the debug console.
  std::function<void(DebugConsole& console)> openConsole;

  // The program's own: the SDL Window, Vantor's start-up, viewport and shutdown, the platform's
  // swap interval, the converter "Mellifer" beside this program, the process's terminal.
  static EnginePlatform Program();
};

class QuorEngine {
public:
  // The member defaults; creates no window and starts no thread. The workers and the resource
  // manager's jobs use `scheduler`. The scene manager's context points at this engine's world,
  // resource manager, Config "Editor", `editorEnabled` and `timeScale`.
  explicit QuorEngine(Core::Scheduler& scheduler = Core::Scheduler::GetInstance(),
                      EnginePlatform platform = EnginePlatform::Program());
  // Forgets the world in the assets' entity check, then destroys the members in reverse order,
  // the window last.
  virtual ~QuorEngine();
  QuorEngine(const QuorEngine&) = delete;
  QuorEngine& operator=(const QuorEngine&) = delete;

  // Start-up, in the order of the file note. False (logged) when the window or the renderer
  // could not be started: the program then skips Run and still calls Shutdown.
  bool Init();
  // The frame loop: returns at once when the window is not open, else runs frames until it closes.
  void Run();
  // One frame of the loop; false when the window was found closed (the frame's systems did not
  // run then). The first frame starts the clock.
  bool RunFrame();
  // The orderly stop, in the order of the file note; safe after an Init that stopped early.
  void Shutdown();

  // WindowActiveEvent: the application is active again. Returns false.
  static bool OnWindowActive(void* context, WindowActiveEvent event);
  // WindowInactiveEvent: the application is inactive; frames run no system. Returns false.
  static bool OnWindowInactive(void* context, WindowInactiveEvent event);

  // The world the engine runs.
  Zolt::World* World() { return ecs.ActiveWorld(); }
  // The window's input (null without a window).
  IInput* GetInput();

  std::unique_ptr<IWindow> window;    // the program window; null until Init creates it
  DebugConsole console;               // the debug console, title "Quor Console"
  f32 initSeconds = 0.0f;             // seconds Init took from the window's creation to the loads' end
  Config config;                      // "Config.ini"; Config "Editor" is the live editor-shown flag
  GeneralSettings generalSettings;    // "General.ini"
  AudioSettings audioSettings;        // "Audio.ini"
  RenderSettings renderSettings;      // "Renderer.ini"
  EditorSettings editorSettings;      // "Editor.ini"
  Zolt::EcsContext ecs;               // the type registry and the one world with its systems
  ResourceManager resourceManager;    // the asset registry

  // The time block: scripts read deltaTime, fixedDeltaTime x timeScale and timeScale, and set
  // timeScale; the scene manager resets timeScale to 1 when it switches scenes.
  f32 deltaTime = 0.0f;                // scaled seconds of the current frame
  f32 currentTime = 0.0f;              // window time at the start of the current frame
  f32 lastTime = 0.0f;                 // window time at the start of the previous frame
  f32 stepsPerSecond = 60.0f;          // fixed steps per second (Config "SPS")
  f32 fixedDeltaTime = 1.0f / 60.0f;   // seconds of one fixed step
  f32 accumulator = 0.0f;              // scaled seconds not yet consumed by fixed steps
  i32 fixedSteps = 1;                  // fixed steps to run in the current frame
  f32 timeScale = 1.0f;                // scale of the frame time

  SceneManager sceneManager;           // the current scene and the play flags
  PhysicsWorld physicsWorld;           // the rigid-body simulation and "Collision.ini"
  Quor::DATManager spatialTree;        // the bounding-volume tree of entity boxes
  bool editorEnabled = false;          // Config "Editor" at start-up: whether F1 works
  bool appActive = true;               // the application window is active

private:
  // Takes Config "SPS" as the fixed-step rate; false when it is not a finite number above 0 and
  // up to kMaxStepsPerSecond (0 would run no step, a negative or tiny period would never leave
  // the step count): 60 is taken then.
  bool TakeStepsPerSecond();
  // Removes the temporary prefab folder's files that the engine put there (prefabs it registered
  // since start-up, and their ".meta" files), then the folder. Any other file is not the
  // engine's: the folder is then kept under a free backup name ("Assets/Prefab/Temp.bak") with a
  // warning naming each such file. Failures are logged.
  void RemoveTempPrefabFolder();
  // The clock and the fixed steps of one frame: deltaTime, the accumulator and fixedSteps.
  void AdvanceClock();

  Core::Scheduler& m_Scheduler;       // the scheduler whose workers the engine starts and stops
  EnginePlatform m_Platform;          // the window, renderer, converter and console calls
  bool m_CoreStarted = false;         // InitCore ran (Shutdown then stops the workers)
  bool m_RendererStarted = false;     // the renderer started (Shutdown then stops it)
  Core::Event::Subscriptions m_ActivationHandlers;  // the activation handlers, end of Init to Shutdown
  bool m_ClockStarted = false;        // the first frame has read the clock
  f64 m_LastClock = 0.0;              // window time (double precision) at the start of the last frame
  std::set<std::string> m_TempFilesAtStart;  // files in the temporary prefab folder before start-up
};

// The one engine object of the process (a Pelvane, app/); every subsystem reaches the engine
// through it. The program resets it after Shutdown, while the loggers and the event registry
// still exist.
extern std::unique_ptr<QuorEngine> g_Engine;

// Registers every reflected type the engine reads and writes (core, world, resources, scenes,
// render components, behaviour-tree nodes, the other subsystems' resource classes, settings);
// later calls do nothing.
void RegisterEngineReflection();

// Installs the C# calls of the subsystems above scripting with the scripting host
// (Quor::InstallClassRegistration, scripting/api/InternalCalls.h): each such subsystem adds its
// Install<Name>ScriptCalls() here. Runs before the scripting system starts; later calls do the
// same again.
void InstallScriptCalls();
