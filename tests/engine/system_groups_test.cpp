// The system groups as the engine's start-up builds them: the 21 systems in order with their
// classes, display names and timing names, the fixed range [0, 7), two separate parenting
// systems, how often each system runs in frames of 0 and 2 fixed steps, and what the systems
// are given (the world, the window, the links: the scripts' reach the scene manager, the audio
// settings and the window's full screen).
#include "engine/SystemGroups.h"

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "ai/AIBTreeSystem.h"
#include "ai/nav/AIPathFinder.h"
#include "animation/AnimationSystem.h"
#include "animation/FixedTimeAnimationSystem.h"
#include "audio/AudioSystem.h"
#include "editor/EditorSystem.h"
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
#include "scripting/FixedDTScriptingSystem.h"
#include "scripting/ScriptingLink.h"
#include "scripting/ScriptingSystem.h"
#include "tests/engine/support/FakeWindow.h"
#include "ui/UISystem.h"

namespace {

struct Row {
  std::type_index type;
  const char* name;
};

const std::vector<Row> kRunOrder = {
    {typeid(Quor::PhysicsSystem), "PhysicsSystem"},
    {typeid(Quor::ParentingSystem), "Parenting System"},
    {typeid(Quor::FixedDTScriptingSystem), "FixedDTScriptingSystem"},
    {typeid(Quor::FixedTimeAnimationSystem), "FixedTimeAnimationSystem"},
    {typeid(Quor::AIPathFinder), "AIPathFinder"},
    {typeid(Quor::AIBTreeSystem), "AIBTreeSystem"},
    {typeid(Quor::ParticleSystem), "ParticleSystem"},
    {typeid(Quor::ParentingSystem), "Parenting System"},
    {typeid(Quor::ScriptingSystem), "ScriptingSystem"},
    {typeid(Quor::AudioSystem), "AudioSystem"},
    {typeid(Quor::CameraSystem), "CameraSystem"},
    {typeid(Quor::AnimationSystem), "AnimationSystem"},
    {typeid(Quor::LightSystem), "LightSystem"},
    {typeid(Quor::DebugDrawSystem), "DebugDrawSystem"},
    {typeid(Quor::UISystem), "UISystem"},
    {typeid(Quor::MathCurve), "MathCurve"},
    {typeid(Quor::RenderSystem), "RenderSystem"},
    {typeid(Quor::EditorSystem), "EditorSystem"},
    {typeid(Quor::DebugBVUpdater), "BV Updater"},
    {typeid(Quor::LateUpdate), "Late Update System"},
    {typeid(Quor::BufferSwapSystem), "Buffer Swap System"},
};

class SystemGroupsTest : public ::testing::Test {
protected:
  void SetUp() override {
    project.Write("Assets/Config/Config.ini", R"({"Console": false, "Editor": false})");
    Quor::RegisterEditor();  // as the program does
    Start();
  }
  void TearDown() override {
    engine->Shutdown();
    Quor::RegisterEditor();
  }
  void Start() {
    if (engine != nullptr) engine->Shutdown();
    engine = std::make_unique<QuorEngine>(scheduler, platform.Make());
    ASSERT_TRUE(engine->Init());
    list = &engine->World()->systemList;
  }

  TestSupport::ProjectFolder project;
  TestSupport::Timeline timeline;
  TestSupport::TimelineLog log{timeline};
  TestSupport::RecordedPlatform platform{&timeline};
  Core::Scheduler scheduler{1};
  std::unique_ptr<QuorEngine> engine;
  Zolt::SystemList* list = nullptr;
};

TEST_F(SystemGroupsTest, TwentyOneSystemsInRunOrderWithTheirDisplayAndTimingNames) {
  ASSERT_EQ(list->systems.size(), kRunOrder.size());
  ASSERT_EQ(list->names.size(), kRunOrder.size());
  ASSERT_EQ(list->timings.size(), kRunOrder.size());
  for (std::size_t i = 0; i < kRunOrder.size(); ++i) {
    SCOPED_TRACE("index " + std::to_string(i));
    const Zolt::System& system = *list->systems[i];
    EXPECT_EQ(std::type_index(typeid(system)), kRunOrder[i].type);
    EXPECT_EQ(list->names[i], kRunOrder[i].name);
    EXPECT_EQ(list->timings[i].name, kRunOrder[i].name);
  }
  EXPECT_EQ(list->fixedBegin, 0u);
  EXPECT_EQ(list->fixedEnd, 7u);
}

TEST_F(SystemGroupsTest, WithoutARegisteredEditorTheEditorGroupIsEmptyAndSaysSo) {
  SetEditorSystemFactory(nullptr);
  timeline.Clear();
  Start();
  ASSERT_EQ(list->systems.size(), kRunOrder.size() - 1);
  EXPECT_EQ(std::type_index(typeid(*list->systems[17])), std::type_index(typeid(Quor::DebugBVUpdater)));
  EXPECT_EQ(timeline.With("log CORE: No editor"),
            std::vector<std::string>{"log CORE: No editor is registered; the editor group is empty"});
}

TEST_F(SystemGroupsTest, TheTwoParentingSystemsAreSeparateObjectsWithTheirOwnTimings) {
  EXPECT_NE(list->systems[1].get(), list->systems[7].get());
  EXPECT_NE(&list->timings[1], &list->timings[7]);
}

TEST_F(SystemGroupsTest, TheFixedRangeRunsOncePerFixedStepAndTheOthersOncePerFrame) {
  // A clock that advances one second per read: each run adds 1 to its system's timing.
  f32 now = 0.0f;
  list->SetClock([&now] { return now += 1.0f; });
  for (const u32 steps : {0u, 2u}) {
    SCOPED_TRACE(std::to_string(steps) + " fixed steps");
    list->Run(steps);
    for (std::size_t i = 0; i < list->timings.size(); ++i) {
      EXPECT_FLOAT_EQ(list->timings[i].time, i < 7 ? static_cast<f32>(steps) : 1.0f) << list->timings[i].name;
    }
  }
}

TEST_F(SystemGroupsTest, TheSystemsAreGivenTheWindowAndStartWithTheirFlags) {
  auto* swap = dynamic_cast<Quor::BufferSwapSystem*>(list->systems[20].get());
  ASSERT_NE(swap, nullptr);
  EXPECT_EQ(swap->Window(), *engine->window->GetNativeHandle());  // Init took the (absent) native window

  // The editor system closes the window on a close request, with the editor hidden as well.
  Core::Event::Publish(WindowCloseEvent{});
  EXPECT_FALSE(engine->window->IsOpen());

  auto* debugDraw = dynamic_cast<Quor::DebugDrawSystem*>(list->systems[13].get());
  ASSERT_NE(debugDraw, nullptr);
  const std::vector<bool> flags = {debugDraw->drawDebug,     debugDraw->drawGrid,  debugDraw->drawSelectedOnly,
                                   debugDraw->drawBV,        debugDraw->drawColliders, debugDraw->drawGizmo,
                                   debugDraw->drawBroadPhase};
  // The editor's debug options (the Controller tool bar) publish their start values at Init.
  EXPECT_EQ(flags, (std::vector<bool>{true, true, true, false, true, true, false}));
}

// The behaviour-tree system reads the world, the pause and the plain fixed step: the steps already
// follow the scaled clock, so the time scale does not reach the step a second time.
TEST_F(SystemGroupsTest, TheTreeSystemReadsTheWorldThePauseAndThePlainFixedStep) {
  auto* trees = dynamic_cast<Quor::AIBTreeSystem*>(list->systems[5].get());
  ASSERT_NE(trees, nullptr);
  EXPECT_EQ(trees->World(), engine->World());
  engine->fixedDeltaTime = 0.02f;
  engine->timeScale = 0.5f;
  EXPECT_FLOAT_EQ(trees->Clock().FixedStep(), 0.02f);
  engine->sceneManager.paused = true;
  engine->sceneManager.stepping = false;
  EXPECT_FALSE(trees->Clock().SimulationRuns());
  engine->sceneManager.stepping = true;
  EXPECT_TRUE(trees->Clock().SimulationRuns());
  engine->sceneManager.paused = false;
  engine->sceneManager.stepping = false;
  EXPECT_TRUE(trees->Clock().SimulationRuns());
}

// The C# SceneManager and Settings calls act on the engine's own scene manager, audio settings
// (which shutdown writes to "Audio.ini") and window.
TEST_F(SystemGroupsTest, TheScriptsReachTheEnginesSceneManagerAudioSettingsAndFullScreen) {
  const Quor::ScriptingLink& link = Quor::ScriptLink();
  EXPECT_EQ(link.sceneManager, &engine->sceneManager);
  EXPECT_EQ(link.audioSettings, &engine->audioSettings);
  ASSERT_TRUE(link.setFullscreen && link.fullscreen);
  EXPECT_FALSE(link.fullscreen());
  link.setFullscreen(true);
  EXPECT_TRUE(engine->window->IsFullscreen());
  EXPECT_TRUE(link.fullscreen());
}

}  // namespace
