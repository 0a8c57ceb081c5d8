// The SceneManager and Settings calls from C#: the last scene asked for in a frame is the one
// switched to, sub-scenes added (made active when none is) and removed, unset scenes refused
// with their warnings, full screen through the link, and the volumes and mutes stored in the
// audio settings and set on the audio system's groups.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../audio/support/AudioScene.h"
#include "../core/support/LogCapture.h"
#include "audio/Audio.h"
#include "audio/AudioSystem.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scripting/ScriptingLink.h"
#include "support/SceneCalls.h"
#include "scripting/api/InternalCalls.h"
#include "support/ScriptRuntime.h"

namespace {

// The methods registered for C# class `klass`, in registration order.
std::vector<std::string> RegisteredMethods(const std::string& klass) {
  TestSupport::SharedRuntime();
  std::vector<std::string> out;
  const std::string prefix = "Quor." + klass + "::";
  for (const Quor::RegisteredCall& call : Quor::RegisteredInternalCalls()) {
    if (call.name.rfind(prefix, 0) == 0) out.push_back(call.name.substr(prefix.size()));
  }
  return out;
}

using TestSupport::Unbox;

// Calls QuorTest.Game.<method> with `args`.
MonoObject* CallGame(const char* method, std::vector<void*> args = {}) {
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Game");
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << method;
  return Quor::MonoWrapper::Invoke(m, nullptr, args.empty() ? nullptr : args.data());
}

std::vector<f32> FloatsOf(MonoObject* array) { return TestSupport::Floats(array); }
std::vector<bool> BoolsOf(MonoObject* array) {
  std::vector<bool> out;
  MonoArray* a = reinterpret_cast<MonoArray*>(array);
  for (uintptr_t i = 0; a != nullptr && i < mono_array_length(a); ++i) out.push_back(mono_array_get(a, bool, i));
  return out;
}

// The audio tests' scene (registry, world, audio system and its groups) with the fixture scripts
// loaded in its project folder, a scene manager on its registry and the scripting link on both.
class SceneSettingsCallsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both helpers make the folder named after the test: the scripts are loaded from it first,
    // then the audio scene makes it anew (the loaded assembly stays loaded).
    project = std::make_unique<TestSupport::ScriptProject>();
    std::filesystem::current_path(project->previous);
    audio = std::make_unique<TestSupport::AudioScene>();
    SceneContext context;
    context.world = audio->world;
    context.resources = audio->resources.get();
    scenes = std::make_unique<SceneManager>(context);
    Quor::ScriptingLink link;
    link.world = audio->world;
    link.sceneManager = scenes.get();
    link.audioSettings = &audio->settings;
    link.setFullscreen = [this](bool on) { fullscreen = on; };
    link.fullscreen = [this] { return fullscreen; };
    Quor::SetScriptLink(link);
  }
  void TearDown() override {
    Quor::SetScriptLink({});
    scenes.reset();
    audio.reset();
    project.reset();
  }

  // A registered scene file with no sub-scenes, marked loaded.
  u64 SceneFile(const std::string& name) {
    const std::string path = "Assets/Scenes/" + name + ".scene";
    audio->folder->Write(path, R"({"Subscenes": [], "ActiveSubscene": 0})");
    const u64 guid = audio->resources->CreateResource(path);
    EXPECT_NE(guid, 0u);
    if (guid != 0) audio->resources->FindResource(guid)->loaded = true;
    return guid;
  }
  void Call(const char* method, u64 id) { CallGame(method, {&id}); }

  std::unique_ptr<TestSupport::AudioScene> audio;
  std::unique_ptr<TestSupport::ScriptProject> project;
  std::unique_ptr<SceneManager> scenes;
  bool fullscreen = false;
};

TEST(SceneSettingsCalls, TheCallsAreRegisteredInTheirOrder) {
  EXPECT_EQ(RegisteredMethods("SceneManager"), (std::vector<std::string>{"LoadScene", "AddSubScene", "RemoveSubScene"}));
  EXPECT_EQ(RegisteredMethods("Settings"),
            (std::vector<std::string>{"SetFullscreen", "GetFullscreen", "SetMasterVolume", "GetMasterVolume", "SetBGMVolume",
                                      "GetBGMVolume", "GetSFXVolume", "SetSFXVolume", "SetMasterMute", "GetMasterMute",
                                      "SetBGMMute", "GetBGMMute", "SetSFXMute", "GetSFXMute"}));
}

TEST_F(SceneSettingsCallsTest, TheLastSceneAskedForInAFrameIsPendingAndUnsetScenesAreRefused) {
  Call("LoadScene", 1001);
  Call("LoadScene", 1002);
  EXPECT_EQ(scenes->pendingScene, 1002u) << "one switch, to the later scene, at the end of the frame";

  Support::LogCapture log("%l %n: %v");
  Call("LoadScene", 0);
  CallGame("LoadNullScene");
  Call("AddSubScene", 0);
  Call("RemoveSubScene", 0);
  EXPECT_EQ(scenes->pendingScene, 1002u);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning APP: LoadScene referenced scene is Null",
                                                   "warning APP: LoadScene referenced scene is Null",
                                                   "warning APP: AddSubScene referenced scene is Null",
                                                   "warning APP: RemoveSubScene referenced scene is Null"}));
}

TEST_F(SceneSettingsCallsTest, SubScenesJoinAndLeaveTheCurrentScene) {
  Call("AddSubScene", 55);  // no current scene: nothing
  scenes->currentScene = SceneFile("Level");
  const std::shared_ptr<Scene> scene = scenes->GetCurrentScene();
  ASSERT_NE(scene, nullptr);
  Call("AddSubScene", 55);
  EXPECT_EQ(scene->subscenes, (std::unordered_set<u64>{55}));
  EXPECT_EQ(scene->activeSubscene, 55u) << "the first one becomes active";
  Call("AddSubScene", 66);
  EXPECT_EQ(scene->subscenes, (std::unordered_set<u64>{55, 66}));
  EXPECT_EQ(scene->activeSubscene, 55u) << "with an active one it is only added";
  Call("RemoveSubScene", 55);
  EXPECT_EQ(scene->subscenes, (std::unordered_set<u64>{66}));
  EXPECT_EQ(scene->activeSubscene, 66u);
  Call("RemoveSubScene", 66);
  EXPECT_EQ(scene->activeSubscene, 0u);
}

TEST_F(SceneSettingsCallsTest, VolumesAndMutesAreStoredAndSetOnTheirGroups) {
  f32 master = 0.8f, bgm = 0.6f, sfx = 0.3f;
  CallGame("SetVolumes", {&master, &bgm, &sfx});
  EXPECT_EQ(FloatsOf(CallGame("Volumes")), (std::vector<f32>{0.8f, 0.6f, 0.3f}));
  EXPECT_EQ(audio->settings.SFXVolume, 0.3f);
  EXPECT_EQ(audio->settings.BGMVolume, 0.6f);
  EXPECT_EQ(audio->settings.MasterVolume, 0.8f);
  f32 volume = 0.0f;
  Quor::SFXChannelGroup.getVolume(&volume);
  EXPECT_EQ(volume, 0.3f);
  Quor::BGMChannelGroup.getVolume(&volume);
  EXPECT_EQ(volume, 0.6f);
  Quor::MasterChannelGroup.getVolume(&volume);
  EXPECT_EQ(volume, 0.8f);

  bool on = true, off = false;
  CallGame("SetMutes", {&on, &off, &off});
  EXPECT_EQ(BoolsOf(CallGame("Mutes")), (std::vector<bool>{true, false, false})) << "BGM keeps its own stored mute";
  bool muted = false;
  Quor::MasterChannelGroup.getMute(&muted);
  EXPECT_TRUE(muted);
  Quor::BGMChannelGroup.getMute(&muted);
  EXPECT_FALSE(muted);
  EXPECT_TRUE(audio->settings.MasterMute);

  // A sound effect under the muted master is not heard.
  const std::string path = audio->Tone("beep.ogg", TestSupport::ToneSpec{1, 48000, 1.0});
  audio->LoadBank();
  audio->Listener({0, 0, 0});
  const u64 source = audio->Source({0, 0, 0}, {{path, true, false}});
  Quor::AudioBase& slot = audio->Slot(source);
  Quor::PlaySoundByName(slot.clipName, slot, audio->Get<Quor::AudioSource>(source)->GroupFor(slot));
  EXPECT_TRUE(audio->Render(0.05).Silent());

  f32 negative = -2.0f;
  CallGame("SetVolumes", {&negative, &bgm, &sfx});
  EXPECT_EQ(audio->settings.MasterVolume, -2.0f) << "stored as given";
}

TEST_F(SceneSettingsCallsTest, FullScreenGoesThroughTheEnginesWindow) {
  EXPECT_FALSE(Unbox<bool>(CallGame("GetFullscreen")));
  bool on = true;
  CallGame("SetFullscreen", {&on});
  EXPECT_TRUE(fullscreen);
  EXPECT_TRUE(Unbox<bool>(CallGame("GetFullscreen")));

  Quor::ScriptingLink bare;
  Quor::SetScriptLink(bare);
  CallGame("SetFullscreen", {&on});  // no window: nothing
  EXPECT_FALSE(Unbox<bool>(CallGame("GetFullscreen")));
}

}  // namespace
