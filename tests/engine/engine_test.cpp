// The engine's lifecycle without a display, through a fake window (scripted clock, open flag,
// injected events) and a recorded platform: the start-up and shutdown order as one timeline of
// log lines, window, input and platform calls and events (as the editor with no "Config.ini",
// and as the game); the fixed-step table; F1 with the editor enabled and disabled; closing
// ending the loop before that frame's systems; the active flag; the "SPS" values that would hang
// the loop; a missing "Assets" folder and a temporary prefab folder that cannot be removed.
#include "engine/Engine.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "core/FileUtils.h"
#include "ecs/Archetype.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "editor/EditorSystem.h"
#include "engine/EngineEvents.h"
#include "physics/Rigidbody.h"
#include "platform/KeyCodes.h"
#include "scene/PlayEvents.h"
#include "scene/Prefab.h"
#include "scene/Transform.h"
#include "tests/engine/support/FakeWindow.h"

namespace fs = std::filesystem;
using TestSupport::FakeWindow;
using TestSupport::Timeline;

namespace {

// Adds the engine's and the scene manager's events to the timeline while it lives.
class EventRecorder {
public:
  explicit EventRecorder(Timeline& timeline) : m_Timeline(timeline) {
    Core::Event::Subscribe<PlayScene>(&OnPlay, this);
    Core::Event::Subscribe<FirstPlay>(&OnFirstPlay, this);
    Core::Event::Subscribe<PlayInit>(&OnPlayInit, this);
    Core::Event::Subscribe<PauseScene>(&OnPause, this);
    Core::Event::Subscribe<WindowResizeEvent>(&OnResize, this);
    Core::Event::Subscribe<ToggleShowEditor>(&OnToggle, this);
  }
  ~EventRecorder() {
    Core::Event::Unsubscribe<PlayScene>(&OnPlay, this);
    Core::Event::Unsubscribe<FirstPlay>(&OnFirstPlay, this);
    Core::Event::Unsubscribe<PlayInit>(&OnPlayInit, this);
    Core::Event::Unsubscribe<PauseScene>(&OnPause, this);
    Core::Event::Unsubscribe<WindowResizeEvent>(&OnResize, this);
    Core::Event::Unsubscribe<ToggleShowEditor>(&OnToggle, this);
  }

private:
  static bool Add(void* self, const std::string& line) {
    static_cast<EventRecorder*>(self)->m_Timeline.Add("event " + line);
    return false;
  }
  static bool OnPlay(void* s, PlayScene) { return Add(s, "PlayScene"); }
  static bool OnFirstPlay(void* s, FirstPlay) { return Add(s, "FirstPlay"); }
  static bool OnPlayInit(void* s, PlayInit) { return Add(s, "PlayInit"); }
  static bool OnPause(void* s, PauseScene e) { return Add(s, std::string("PauseScene ") + (e.paused ? "1" : "0")); }
  static bool OnResize(void* s, WindowResizeEvent e) {
    return Add(s, "WindowResizeEvent " + std::to_string(e.width) + "x" + std::to_string(e.height));
  }
  static bool OnToggle(void* s, ToggleShowEditor e) { return Add(s, std::string("ToggleShowEditor ") + (e.shown ? "1" : "0")); }

  Timeline& m_Timeline;
};

// The settings files the engine writes that exist now, e.g. "files Collision.ini General.ini".
std::string WrittenFiles() {
  std::string line = "files";
  for (const char* name : {"Collision.ini", "General.ini", "Audio.ini"}) {
    if (fs::exists(std::string("Assets/Config/") + name)) line += std::string(" ") + name;
  }
  return line;
}

// The timeline without the lines whose order depends on the worker threads.
std::vector<std::string> Ordered(const Timeline& timeline) {
  std::vector<std::string> out;
  for (const std::string& e : timeline.Entries()) {
    if (e.find("woke up to terminate itself") != std::string::npos) continue;
    out.push_back(e);
  }
  return out;
}

class EngineTest : public ::testing::Test {
protected:
  // Builds the engine on the recorded platform, with the editor plugged in as the program does;
  // the project folder is set up by the test first.
  void Make() {
    Quor::RegisterEditor();
    engine = std::make_unique<QuorEngine>(scheduler, platform.Make());
  }
  // Make, Init (expected to succeed) and a counting clock on the system list.
  void Start() {
    Make();
    ASSERT_TRUE(engine->Init());
    window = platform.window;
    ASSERT_NE(window, nullptr);
    engine->World()->systemList.SetClock([this] { return static_cast<f32>(++clockReads); });
  }
  void TearDown() override {
    if (engine != nullptr && !shutDown) engine->Shutdown();
  }
  void Stop() {
    engine->Shutdown();
    shutDown = true;
  }
  // System updates run since the last call (the list reads its clock twice per update).
  int TakeUpdates() {
    const int updates = (clockReads - readsSeen) / 2;
    readsSeen = clockReads;
    return updates;
  }
  // Runs one frame at window time `time` with `actions` in its message pump.
  bool Frame(f64 time, std::vector<std::function<void(FakeWindow&)>> actions = {}) {
    window->time = time;
    for (auto& a : actions) window->OnNextPoll(std::move(a));
    return engine->RunFrame();
  }

  TestSupport::ProjectFolder project;
  Timeline timeline;
  TestSupport::TimelineLog log{timeline};
  TestSupport::RecordedPlatform platform{&timeline};
  Core::Scheduler scheduler{2};
  std::unique_ptr<QuorEngine> engine;
  FakeWindow* window = nullptr;
  bool shutDown = false;
  int clockReads = 0;
  int readsSeen = 0;
};

// Pump actions.
std::function<void(FakeWindow&)> KeyDown(u32 key) {
  return [key](FakeWindow& w) { w.Recorder().OnKeyDown(key); };
}
std::function<void(FakeWindow&)> KeyUp(u32 key) {
  return [key](FakeWindow& w) { w.Recorder().OnKeyUp(key); };
}
template <typename E>
std::function<void(FakeWindow&)> Publish(E event) {
  return [event](FakeWindow&) { Core::Event::Publish(event); };
}

// --- Start-up and shutdown order ------------------------------------------------------------

struct OrderCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // the project's files
  bool swapIntervalWorks;
  std::vector<std::string> init;      // the timeline of Init
  std::vector<std::string> shutdown;  // the timeline of Shutdown
};

const std::vector<std::string> kCoreStart = {
    "log APP: Logger Initialized!",          "log CORE: Initializing Core...",
    "log CORE: Initializing 2 worker threads!", "log CORE: Initializing worker thread 1...",
    "log CORE: Initializing worker thread 2...", "log CORE: Core Initialized!",
    "log CORE: Initializing Engine...",      "log APP: Window created!",
};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const OrderCase kOrderCases[] = {
    {"EditorWithoutConfigFile",
     {{"Assets/Scenes/Playground.scene", "{}"}, {"Assets/Config/.keep", ""}},
     false,
     Join({{"converter", "console Open"},
           kCoreStart,
           {"window Create Quor 1600x900", "window SetFullscreen 0", "window SetVSync 0",
            "window SetIcon Assets/Textures/Icon/TambleIcon_Orange.ico", "window ShowCursor 1",
            "log APP: Loading resources...", "log APP: Resources loaded.", "input Init",
            "log APP: Input Initialized!", "renderer Init 1600x900 editor 1", "renderer ResizeViewport",
            "swap interval 0", "log CORE: The swap interval 0 could not be set; the driver's own is used",
            // The scripting system's Init builds the scripts while the editor is shown.
            "log APP: Compiling Mono scripts... ", "log APP: Mono script compilation successful!",
            "window SetTitle Quor - Assets/Scenes/Playground.scene", "log CORE: Engine Initialized!",
            "log CORE: Time taken to initialize Engine: 0s\n", "event WindowResizeEvent 1600x900"}}),
     {"files Collision.ini", "renderer Shutdown", "input Shutdown"}},
    {"Game",
     {{"Assets/Config/Config.ini",
       R"({"Editor": false, "Console": false, "VSync": true, "Cursor": "Assets/Icons/arrow.cur",
           "Title": "Game", "Width": 800, "Height": 600, "StartingScene": "Assets/Scenes/Level.scene"})"}},
     true,
     Join({kCoreStart,
           {"window Create Game 800x600", "window SetFullscreen 0", "window SetVSync 1",
            "window SetIcon Assets/Textures/Icon/TambleIcon_Orange.ico", "window ShowCursor 1",
            "window SetCursor Assets/Icons/arrow.cur", "log APP: Loading resources...", "log APP: Resources loaded.",
            "input Init", "log APP: Input Initialized!", "renderer Init 800x600 editor 0", "renderer ResizeViewport",
            "swap interval 1",
            "log CORE: Starting scene \"Assets/Scenes/Level.scene\" is not a registered file; no scene is loaded",
            "log CORE: Engine Initialized!", "log CORE: Time taken to initialize Engine: 0s\n", "event PlayScene",
            "event FirstPlay", "event PlayInit", "event PauseScene 0", "window Maximize",
            "event WindowResizeEvent 800x600"}}),
     {"files Collision.ini", "renderer Shutdown", "input Shutdown"}},
};

class EngineOrderTest : public EngineTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(EngineOrderTest, InitAndShutdownRunTheirStepsInOrder) {
  const OrderCase& c = GetParam();
  for (const auto& [path, text] : c.files) project.Write(path, text);
  platform.swapIntervalWorks = c.swapIntervalWorks;
  platform.beforeRendererShutdown = [this] { timeline.Add(WrittenFiles()); };
  EventRecorder events(timeline);

  Make();
  ASSERT_TRUE(engine->Init());
  EXPECT_EQ(Ordered(timeline), c.init);
  EXPECT_EQ(engine->World()->systemList.systems.size(), 21u);
  EXPECT_EQ(platform.window->editorShown, &engine->config.Editor);
  EXPECT_EQ(engine->editorEnabled, engine->config.Editor);
  // The temporary prefab folder exists exactly while the editor runs.
  EXPECT_EQ(project.Exists("Assets/Prefab/Temp"), engine->config.Editor);

  timeline.Clear();
  Stop();
  EXPECT_EQ(Ordered(timeline), c.shutdown);
  EXPECT_EQ(WrittenFiles(), "files Collision.ini General.ini Audio.ini");
  EXPECT_FALSE(project.Exists("Assets/Prefab/Temp"));
  EXPECT_EQ(scheduler.ThreadCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, StartingSceneIsTheRegisteredSceneAndTheActivationHandlersLiveFromInitToShutdown) {
  project.Write("Assets/Scenes/Playground.scene", "{}");
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  Start();
  EXPECT_NE(engine->sceneManager.currentScene, 0u);
  EXPECT_EQ(engine->sceneManager.currentScene, engine->resourceManager.guidsByPath.at("Assets/Scenes/Playground.scene"));

  Core::Event::Publish(WindowInactiveEvent{});
  EXPECT_FALSE(engine->appActive);
  Core::Event::Publish(WindowActiveEvent{});
  EXPECT_TRUE(engine->appActive);

  Core::Event::Publish(WindowInactiveEvent{});
  Stop();
  Core::Event::Publish(WindowActiveEvent{});
  EXPECT_FALSE(engine->appActive) << "the handler is unsubscribed by Shutdown";
}

TEST_F(EngineTest, TheDemoProjectStartsWithItsSceneFiledInTheWorldAndStopsWithoutChangingIt) {
  fs::copy(QUOR_DEMO_ASSETS, "Assets", fs::copy_options::recursive);
  fs::remove_all("Assets/Prefab/Temp");
  const std::string subscenePath = "Assets/Scenes/Playground.subscene";
  const std::string subsceneText = Core::ReadFileToString(subscenePath).text;
  Start();
  const u64 subscene = engine->resourceManager.guidsByPath.at(subscenePath);
  EXPECT_EQ(engine->sceneManager.currentScene, engine->resourceManager.guidsByPath.at("Assets/Scenes/Playground.scene"));
  EXPECT_TRUE(engine->sceneManager.playing) << "the demo starts as the game";
  // The demo's entities, each filed in the scene's one sub-scene.
  Zolt::EntityManager& entities = engine->World()->entityManager;
  const std::pair<u64, const char*> expected[] = {{7130250000000001001ull, "Main Camera"},
                                                  {7130250000000001002ull, "Directional Light"},
                                                  {7130250000000001004ull, "Ground"},
                                                  {7130250000000001008ull, "Torus"}};
  for (const auto& [id, name] : expected) {
    ASSERT_TRUE(entities.EntityExists(id)) << name;
    EXPECT_EQ(entities.GetComponent<Zolt::Entity>(id)->Name, name);
    EXPECT_EQ(engine->sceneManager.SubsceneOf(id), subscene) << name;
  }
  EXPECT_TRUE(Frame(0.5f));
  Stop();
  EXPECT_EQ(Core::ReadFileToString(subscenePath).text, subsceneText) << "the game saves no scene";
}

class EngineStartFailureTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EngineStartFailureTest, AWindowOrRendererThatCannotStartStopsInitAndShutdownStillSaves) {
  const bool windowOpens = GetParam();
  project.Write("Assets/Config/Config.ini", R"({"Editor": false, "Console": false})");
  platform.windowOpens = windowOpens;
  platform.rendererStarts = false;
  Make();
  EXPECT_FALSE(engine->Init());
  EXPECT_TRUE(engine->World()->systemList.systems.empty());
  EXPECT_EQ(timeline.Has("renderer Init 1600x900 editor 0"), windowOpens);
  Stop();
  EXPECT_EQ(WrittenFiles(), "files Collision.ini General.ini Audio.ini");
  EXPECT_EQ(scheduler.ThreadCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineStartFailureTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Renderer" : "Window"); });

// --- Failures that must not escape ----------------------------------------------------------

TEST_F(EngineTest, AMissingAssetsFolderIsLoggedAndTheEngineStillStartsAndStops) {
  Make();
  ASSERT_TRUE(engine->Init());
  EXPECT_FALSE(timeline.With("log CORE: ").empty());
  EXPECT_FALSE(timeline.With("log CORE: Cannot open folder Assets").empty()) << "the missing folder is reported";
  EXPECT_TRUE(engine->RunFrame());
  Stop();
  EXPECT_EQ(scheduler.ThreadCount(), 0u);
}

// The temporary prefab folder is the engine's: at shutdown it removes the prefabs it made there,
// but a file it did not put there (one a user dropped in, one there before start-up, a folder) is
// kept with the folder under a backup name, each named in a warning; the settings are still saved.
TEST_F(EngineTest, TheTemporaryPrefabFolderLosesOnlyTheEnginesOwnFiles) {
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  project.Write("Assets/Prefab/Temp/Before.prefab", "{}");
  Start();
  Zolt::World* world = engine->World();
  const u64 entity = world->entityManager.GetBaseArchetype()->CreateEntity(0);
  ASSERT_NE(CreatePrefab(entity, "1234", kTempPrefabFolder), 0u);
  ASSERT_TRUE(project.Exists("Assets/Prefab/Temp/1234.prefab"));
  project.Write("Assets/Prefab/Temp/Mine.txt", "the user's");
  fs::create_directories("Assets/Prefab/Temp/Kept");
  Stop();
  EXPECT_FALSE(project.Exists("Assets/Prefab/Temp"));
  EXPECT_FALSE(project.Exists("Assets/Prefab/Temp.bak/1234.prefab"));
  EXPECT_FALSE(project.Exists("Assets/Prefab/Temp.bak/1234.prefab.meta"));
  EXPECT_EQ(Core::ReadFileToString("Assets/Prefab/Temp.bak/Mine.txt").text, "the user's");
  EXPECT_TRUE(project.Exists("Assets/Prefab/Temp.bak/Before.prefab"));
  EXPECT_TRUE(project.Exists("Assets/Prefab/Temp.bak/Kept"));
  for (const char* name : {"Before.prefab", "Mine.txt", "Kept"}) {
    EXPECT_FALSE(timeline.With("log CORE: \"Assets/Prefab/Temp/" + std::string(name) +
                               "\" was not put in the temporary prefab folder by the engine; it is kept in "
                               "\"Assets/Prefab/Temp.bak\"")
                     .empty())
        << name;
  }
  EXPECT_EQ(WrittenFiles(), "files Collision.ini General.ini Audio.ini");
}

TEST_F(EngineTest, TheTemporaryPrefabFolderStaysWhenTheEditorIsHiddenAtShutdown) {
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  Start();
  engine->config.Editor = false;  // hidden with F1
  Stop();
  EXPECT_TRUE(project.Exists("Assets/Prefab/Temp"));
}

// --- The fixed-step rate --------------------------------------------------------------------

struct RateCase {
  const char* name;
  const char* sps;      // the JSON value of "SPS"
  f32 stepsPerSecond;   // the rate taken
  bool warned;          // a warning names the value
};

const RateCase kRateCases[] = {
    {"Thirty", "30", 30.0f, false},     {"Zero", "0", 60.0f, true},
    {"Negative", "-5", 60.0f, true},    {"TooFast", "1e9", 60.0f, true},
    {"Text", "\"fast\"", 60.0f, false},  // the archive skips the wrong kind; the default stays
};

class EngineRateTest : public EngineTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(EngineRateTest, AnUnusableStepRateFallsBackToSixtyAndTheFrameEnds) {
  const RateCase& c = GetParam();
  project.Write("Assets/Config/Config.ini", std::string(R"({"Console": false, "SPS": )") + c.sps + "}");
  Start();
  EXPECT_FLOAT_EQ(engine->stepsPerSecond, c.stepsPerSecond);
  EXPECT_FLOAT_EQ(engine->fixedDeltaTime, 1.0f / c.stepsPerSecond);
  bool warned = false;
  for (const std::string& e : timeline.With("log CORE: Config \"SPS\"")) warned = !e.empty();
  EXPECT_EQ(warned, c.warned);
  EXPECT_TRUE(Frame(2.0));  // starts the clock
  EXPECT_TRUE(Frame(2.2));
  EXPECT_NEAR(engine->fixedSteps, std::lround(0.2f * c.stepsPerSecond), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineRateTest, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The frame clock ------------------------------------------------------------------------

// One frame of a clock case: what happens before it and what it must give.
struct ClockFrame {
  f64 time;                                         // window time of the frame
  std::function<void(QuorEngine&, EngineTest&)> before;  // changes made before the frame
  std::vector<std::function<void(FakeWindow&)>> pump;    // messages of the frame
  i32 steps;                                        // fixed steps counted
  f32 accumulatorPeriods;                           // accumulator after, in fixed periods (< 0: not checked)
  bool systemsRun;                                  // the frame ran its systems
  bool steppingAfter;                               // the stepping flag after the frame
};

struct ClockCase {
  const char* name;
  std::vector<ClockFrame> frames;
};

constexpr f32 kPeriod = 1.0f / 60.0f;

const ClockCase kClockCases[] = {
    // The clock starts with the first frame: a long start-up (3 s) is not caught up.
    {"TheClockStartsWithTheFirstFrame",
     {{3.0, nullptr, {}, 0, 0.0f, true, false}, {3.0 + kPeriod, nullptr, {}, 1, 0.0f, true, false}}},
    {"StepRequestWithTwoAndAHalfPeriodsStored",
     {{0.0f, nullptr, {}, 0, 0.0f, true, false},
      {0.25f * kPeriod,
       [](QuorEngine& e, EngineTest&) {
         e.accumulator = 2.5f * kPeriod;
         e.sceneManager.stepRequest = true;
       },
       {}, 1, 2.75f, true, false},
      {0.25f * kPeriod, nullptr, {}, 2, 0.75f, true, false}}},
    {"TimeScaleZeroStopsTheClockButAStepRequestStillSteps",
     {{1.0f, [](QuorEngine& e, EngineTest&) { e.timeScale = 0.0f; }, {}, 0, 0.0f, true, false},
      {5.0f, nullptr, {}, 0, 0.0f, true, false},
      {6.0f, [](QuorEngine& e, EngineTest&) { e.sceneManager.stepRequest = true; }, {}, 1, 0.0f, true, false}}},
    {"InactiveFramesDropTheirTime",
     {{0.0f, nullptr, {Publish(WindowInactiveEvent{})}, 0, 0.0f, false, false},
      {2.5f * kPeriod, nullptr, {}, 2, 0.5f, false, false},
      // A step request taken while inactive keeps stepping set until the next active frame ends.
      {3.0f * kPeriod, [](QuorEngine& e, EngineTest&) { e.sceneManager.stepRequest = true; }, {}, 1, 1.0f,
       false, true},
      {3.5f * kPeriod, nullptr, {Publish(WindowActiveEvent{})}, 1, 0.5f, true, false}}},
};

class EngineClockTest : public EngineTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(EngineClockTest, FixedStepsFollowTheTable) {
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  Start();
  TakeUpdates();
  const std::vector<ClockFrame>& frames = GetParam().frames;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const ClockFrame& f = frames[i];
    if (f.before) f.before(*engine, *this);
    EXPECT_TRUE(Frame(f.time, f.pump));
    const bool exact = f.accumulatorPeriods >= 0.0f;
    EXPECT_NEAR(engine->fixedSteps, f.steps, exact ? 0 : 1);
    if (exact) {
      EXPECT_NEAR(engine->accumulator / kPeriod, f.accumulatorPeriods, 1e-3f);
    }
    EXPECT_GE(engine->accumulator, 0.0f);
    EXPECT_LT(engine->accumulator, engine->fixedDeltaTime * 3.0f);
    EXPECT_EQ(engine->sceneManager.stepping, f.steppingAfter);
    EXPECT_FALSE(engine->sceneManager.stepRequest);
    // 14 systems once per frame, the 7 of the fixed range once per step.
    EXPECT_EQ(TakeUpdates(), f.systemsRun ? 14 + 7 * engine->fixedSteps : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineClockTest, ::testing::ValuesIn(kClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A hitch (a frame that took `hitch` seconds) at `sps` steps per second: the frame catches up at
// most kMaxFrameSeconds, drops the rest with a debug line, and the frames after it run one step
// each again instead of falling further behind.
struct CatchUpCase {
  const char* name;
  f32 sps;
  f64 hitch;
};

const CatchUpCase kCatchUpCases[] = {
    {"OneSecondAt60", 60.0f, 1.0},
    {"TenSecondsAt60", 60.0f, 10.0},
    {"OneSecondAt10000", 10000.0f, 1.0},
    {"TenSecondsAt10000", 10000.0f, 10.0},
};

class EngineCatchUpTest : public EngineTest, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(EngineCatchUpTest, AHitchCatchesUpAtMostAQuarterSecond) {
  const CatchUpCase& c = GetParam();
  project.Write("Assets/Config/Config.ini", R"({"Console": false, "SPS": )" + std::to_string(c.sps) + "}");
  Start();
  const f64 period = engine->fixedDeltaTime;
  f64 now = 100.0;
  ASSERT_TRUE(Frame(now));  // starts the clock
  TakeUpdates();
  timeline.Clear();

  now += c.hitch;
  ASSERT_TRUE(Frame(now));
  const i32 bound = static_cast<i32>(kMaxFrameSeconds * c.sps);
  EXPECT_LE(engine->fixedSteps, bound);
  EXPECT_GE(engine->fixedSteps, bound - 1);
  EXPECT_FLOAT_EQ(engine->deltaTime, kMaxFrameSeconds);
  EXPECT_GE(engine->accumulator, 0.0f);
  EXPECT_LT(engine->accumulator, engine->fixedDeltaTime * 1.5f);
  EXPECT_EQ(TakeUpdates(), 14 + 7 * engine->fixedSteps);
  EXPECT_EQ(timeline.With("log CORE: Fell behind: ").size(), 1u);

  // The frames after it are ordinary again: one period, one step, nothing dropped.
  for (int frame = 0; frame < 3; ++frame) {
    now += period;
    ASSERT_TRUE(Frame(now));
    EXPECT_NEAR(engine->fixedSteps, 1, 1) << "frame " << frame;
    EXPECT_LE(engine->accumulator, engine->fixedDeltaTime * 2.0f);
  }
  EXPECT_EQ(timeline.With("log CORE: Fell behind: ").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineCatchUpTest, ::testing::ValuesIn(kCatchUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AStepRequestWhileFarBehindStillMakesOneStepAndTheAccumulatorStaysBounded) {
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  Start();
  ASSERT_TRUE(Frame(0.0));
  // Paused stepping keeps the accumulator: ten step requests over ten seconds of frames.
  for (int frame = 1; frame <= 10; ++frame) {
    engine->sceneManager.stepRequest = true;
    ASSERT_TRUE(Frame(frame * 1.0));
    EXPECT_EQ(engine->fixedSteps, 1);
    EXPECT_LE(engine->accumulator, kMaxFrameSeconds);
  }
  ASSERT_TRUE(Frame(10.0));  // no request: the stored quarter second, and no more
  EXPECT_NEAR(engine->fixedSteps, static_cast<i32>(kMaxFrameSeconds * 60.0f), 1);
}

TEST_F(EngineTest, DeltasStayExactAfterTenHoursOfRunning) {
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  Start();
  // At ten hours a float time has steps of about 4 ms; a 240 Hz frame is about 4.2 ms.
  const f64 start = 36000.0;
  const f64 frame = 1.0 / 240.0;
  ASSERT_TRUE(Frame(start));
  i32 steps = 0;
  for (int i = 1; i <= 240; ++i) {
    ASSERT_TRUE(Frame(start + i * frame));
    EXPECT_NEAR(engine->deltaTime, frame, 1e-6) << "frame " << i;
    steps += engine->fixedSteps;
  }
  EXPECT_NEAR(steps, 60, 1) << "one second of frames makes one second of steps";
}

TEST_F(EngineTest, AtHalfTimeScaleABodyFallsForHalfTheTimeOfTheFrames) {
  // The fixed steps follow the scaled clock; each advances physics by the plain fixed step, so a
  // second of frames at time scale 0.5 is half a second of falling (not a quarter).
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  Start();
  Zolt::World* world = engine->World();
  const u64 ball = world->entityManager.GetBaseArchetype()->CreateEntity(0);
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::Transform>(world, ball));
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::Rigidbody>(world, ball));
  Zolt::World::GetComponent<Quor::Transform>(world, ball)->SetPosition({0.0f, 100.0f, 0.0f});
  Zolt::World::GetComponent<Quor::Rigidbody>(world, ball)->ColliderType = Quor::ColliderShape::Sphere;
  ASSERT_TRUE(Frame(0.0));
  Core::Event::Publish(PlayScene{});
  ASSERT_TRUE(engine->sceneManager.playing);
  engine->timeScale = 0.5f;
  i32 steps = 0;
  for (int frame = 1; frame <= 60; ++frame) {
    ASSERT_TRUE(Frame(frame / 60.0));
    steps += engine->fixedSteps;
  }
  EXPECT_NEAR(steps, 30, 1);
  const f32 dt = engine->fixedDeltaTime;
  const f32 fall = 9.81f * dt * dt * static_cast<f32>(steps * (steps + 1)) / 2.0f;  // Bullet's steps
  EXPECT_NEAR(100.0f - Zolt::World::GetComponent<Quor::Transform>(world, ball)->Position.y, fall, 1e-2f);
  Core::Event::Publish(StopScene{});
}

TEST_F(EngineTest, AnInactiveFrameDestroysNothingAndMakesNoSceneChange) {
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  Start();
  Zolt::World* world = engine->World();
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  ASSERT_NE(base, nullptr);
  const u64 id = base->CreateEntity(0);
  ASSERT_NE(id, 0u);
  world->entityManager.DestroyEntity(id);
  engine->sceneManager.pendingScene = 77;
  EXPECT_TRUE(Frame(1.0f, {Publish(WindowInactiveEvent{})}));
  EXPECT_TRUE(world->entityManager.EntityExists(id));
  EXPECT_EQ(engine->sceneManager.pendingScene, 77u);
  EXPECT_TRUE(Frame(1.1f, {Publish(WindowActiveEvent{})}));
  EXPECT_FALSE(world->entityManager.EntityExists(id));
  EXPECT_EQ(engine->sceneManager.pendingScene, 0u);
  EXPECT_EQ(engine->sceneManager.currentScene, 77u);
}

// --- F1 -------------------------------------------------------------------------------------

struct ToggleCase {
  const char* name;
  bool editor;                      // Config "Editor" at start-up
  bool inactive;                    // the presses come while the application is inactive
  std::vector<std::string> events;  // ToggleShowEditor and resize events of four frames
  bool shownAfter;                  // Config "Editor" afterwards
};

const ToggleCase kToggleCases[] = {
    {"EnabledHidesThenShows", true, false,
     {"event ToggleShowEditor 0", "event WindowResizeEvent 640x480", "event ToggleShowEditor 1"}, true},
    {"DisabledDoesNothing", false, false, {}, false},
    {"IgnoredWhileInactive", true, true, {}, true},
};

class EngineToggleTest : public EngineTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(EngineToggleTest, F1FlipsTheLiveEditorFlagOnlyWhileTheEditorIsEnabled) {
  const ToggleCase& c = GetParam();
  project.Write("Assets/Config/Config.ini", std::string(R"({"Console": false, "Width": 640, "Height": 480, "Editor": )") +
                                                (c.editor ? "true" : "false") + "}");
  Start();
  if (c.inactive) Core::Event::Publish(WindowInactiveEvent{});
  EventRecorder events(timeline);
  timeline.Clear();
  const u32 f1 = Platform::Key::F1;
  Frame(1.0f, {KeyDown(f1)});  // pressed: hide
  Frame(1.1f, {});             // held: nothing
  Frame(1.2f, {KeyUp(f1)});    // released
  Frame(1.3f, {KeyDown(f1)});  // pressed again: show
  EXPECT_EQ(timeline.With("event "), c.events);
  EXPECT_EQ(engine->config.Editor, c.shownAfter);
  EXPECT_EQ(engine->editorEnabled, c.editor) << "never changes after start-up";
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineToggleTest, ::testing::ValuesIn(kToggleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Closing --------------------------------------------------------------------------------

TEST_F(EngineTest, ClosingEndsTheLoopBeforeThatFramesSystems) {
  project.Write("Assets/Config/Config.ini", R"({"Console": false})");
  Start();
  TakeUpdates();
  // The editor system's close handler closes the window while the editor is shown.
  ASSERT_TRUE(engine->config.Editor);
  EXPECT_FALSE(Frame(1.0f, {Publish(WindowCloseEvent{})}));
  EXPECT_FALSE(window->IsOpen());
  EXPECT_EQ(TakeUpdates(), 0);
}

TEST_F(EngineTest, RunRepeatsFramesUntilTheWindowCloses) {
  project.Write("Assets/Config/Config.ini", R"({"Console": false, "Editor": false})");
  Start();
  TakeUpdates();
  // Each pump advances the clock by one period; the third one brings the close request.
  std::function<void(FakeWindow&)> tick = [&tick](FakeWindow& w) {
    w.time += kPeriod;
    if (w.polls == 3) {
      w.Close();
      return;
    }
    w.OnNextPoll(tick);
  };
  window->time = 0.0f;
  window->OnNextPoll(tick);
  engine->Run();
  EXPECT_EQ(window->polls, 3);
  // Frame 1 (delta 0, no step) and frame 2 (one period, one step) ran; frame 3 closed.
  EXPECT_EQ(TakeUpdates(), 14 + (14 + 7));
  engine->Run();  // a closed window runs no frame
  EXPECT_EQ(window->polls, 3);
}

}  // namespace
