// The AudioSource calls from C#, heard on the audio system's loopback mix: a played clip in the
// mix, the first slot of a name taking every call, an inactive slot still playing, the setters
// reaching the slot, fades by the mix clock (and the warning before any play), a channel that
// ended reaching nothing, and the shared timer of the delayed play.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../audio/support/AudioScene.h"
#include "../core/support/LogCapture.h"
#include "audio/AudioSystem.h"
#include "scripting/ScriptingLink.h"
#include "scripting/api/AudioSourceCalls.h"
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

using TestSupport::Floats;
using TestSupport::Str;
using TestSupport::Unbox;

// Calls QuorTest.Sounds.<method> with `args`.
MonoObject* CallSounds(const char* method, std::vector<void*> args) {
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Sounds");
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << method;
  return Quor::MonoWrapper::Invoke(m, nullptr, args.data());
}

// The audio tests' scene (world, bank, system on the loopback mix) with the fixture scripts
// loaded in its project folder, the scripting link on its world.
class AudioSourceCallsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both helpers make the folder named after the test: the scripts are loaded from it first,
    // then the audio scene makes it anew (the loaded assembly stays loaded).
    project = std::make_unique<TestSupport::ScriptProject>();
    std::filesystem::current_path(project->previous);
    audio = std::make_unique<TestSupport::AudioScene>();
    Quor::ScriptingLink link;
    link.world = audio->world;
    link.deltaTime = &delta;
    Quor::SetScriptLink(link);
    Quor::DelayedPlayTimer = 0.0f;
    audio->Listener({0, 0, 0});
  }
  void TearDown() override {
    Quor::SetScriptLink({});
    audio.reset();
    project.reset();
  }

  // A clip "<name>.ogg" of `seconds` in the bank.
  std::string Clip(const std::string& name, double seconds) {
    const std::string path = audio->Tone(name + ".ogg", TestSupport::ToneSpec{2, 48000, seconds});
    audio->LoadBank();
    return path;
  }
  void Call(const char* method, u64 id, const char* clip) { CallSounds(method, {&id, Str(clip)}); }
  void Call(const char* method, u64 id, const char* clip, f32 v) { CallSounds(method, {&id, Str(clip), &v}); }
  bool Playing(u64 id) { return Unbox<bool>(CallSounds("IsPlaying", {&id})); }

  std::unique_ptr<TestSupport::AudioScene> audio;
  std::unique_ptr<TestSupport::ScriptProject> project;
  f32 delta = 1.0f / 60.0f;
};

constexpr double kToneRms = 0.4 / 1.41421356;  // the tone's amplitude 0.4

TEST(AudioSourceCalls, TheCallsAreRegisteredInTheirOrder) {
  EXPECT_EQ(RegisteredMethods("AudioSource"),
            (std::vector<std::string>{"PlayAudio_Internal", "PauseAudio_Internal", "StopAudio_Internal",
                                      "PlayAudioDelayed_Internal", "SetVolume_Internal", "GetVolume_Internal",
                                      "SetPitch_Internal", "GetPitch_Internal", "SetPriority_Internal", "GetPriority_Internal",
                                      "SetMute_Internal", "GetMute_Internal", "SetLoop_Internal", "GetLoop_Internal",
                                      "FadeIn_Internal", "FadeOut_Internal", "GetIsPlaying_Internal"}));
}

TEST_F(AudioSourceCallsTest, APlayedClipIsHeardAndTheFirstSlotOfItsNameTakesEveryCall) {
  const std::string path = Clip("hum", 1.0);
  const u64 id = audio->Source({0, 0, 0}, {{path, false, false}, {path, true, false}});
  EXPECT_FALSE(Playing(id));
  EXPECT_TRUE(audio->Render(0.05).Silent());

  Call("Play", id, "hum");
  EXPECT_TRUE(Playing(id)) << "an inactive slot plays";
  EXPECT_TRUE(audio->Slot(id, 0).channel);
  EXPECT_FALSE(audio->Slot(id, 1).channel) << "the second slot of the name is never reached";
  EXPECT_NEAR(audio->Render(0.1).Rms(0, 0.03), kToneRms, 0.1 * kToneRms);

  u64 handle = id;
  f32 volume = 0.5f, pitch = 1.25f;
  i32 priority = 40;
  bool mute = true, loop = true;
  CallSounds("Write", {&handle, Str("hum"), &volume, &pitch, &priority, &mute, &loop});
  EXPECT_EQ(Floats(CallSounds("Read", {&handle, Str("hum")})), (std::vector<f32>{0.5f, 1.25f, 40, 1, 1}));
  EXPECT_EQ(audio->Slot(id, 0).Volume, 0.5f);
  EXPECT_EQ(audio->Slot(id, 1).Volume, 1.0f);
  EXPECT_TRUE(audio->Render(0.1).Silent(0.05)) << "muted on its live channel";
  EXPECT_EQ(Floats(CallSounds("Read", {&handle, Str("Hum")})), (std::vector<f32>{0, 0, 0, 0, 0})) << "names match exactly";

  bool paused = true;
  CallSounds("Pause", {&handle, Str("hum"), &paused});
  bool channelPaused = false;
  audio->Slot(id, 0).channel.getPaused(&channelPaused);
  EXPECT_TRUE(channelPaused);
  Call("Stop", id, "hum");
  EXPECT_FALSE(Playing(id));
}

TEST_F(AudioSourceCallsTest, FadesFollowTheMixClockAndAFadeBeforePlayOnlyWarns) {
  const std::string path = Clip("pad", 3.0);
  const u64 id = audio->Source({0, 0, 0}, {{path, true, false}});
  Support::LogCapture log("%l %n: %v");
  Call("FadeIn", id, "pad", 1.0f);
  Call("FadeOut", id, "pad", 1.0f);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "warning APP: Audio channel is null, make sure to call Play first before FadeIn",
                             "warning APP: Audio channel is null, make sure to call Play first before FadeOut"}));
  EXPECT_FALSE(audio->Slot(id, 0).channel) << "nothing was started";

  Call("Play", id, "pad");
  Call("FadeOut", id, "pad", 2.0f);  // 96000 samples at 48000 per second
  const TestSupport::Mix mix = audio->Render(2.5);
  EXPECT_NEAR(mix.Rms(0, 0.0, 0.02), kToneRms, 0.1 * kToneRms);
  EXPECT_NEAR(mix.Rms(0, 0.99, 1.01), kToneRms / 2, 0.08 * kToneRms);
  EXPECT_TRUE(mix.Silent(2.01));
  EXPECT_GT(mix.AudibleUntil(), 1.9);
  EXPECT_TRUE(Playing(id)) << "a fade out plays on silently";

  Call("FadeIn", id, "pad", 0.25f);
  const TestSupport::Mix back = audio->Render(0.3);
  EXPECT_LT(back.Rms(0, 0.0, 0.02), 0.2 * kToneRms);
  EXPECT_NEAR(back.Rms(0, 0.26, 0.3), kToneRms, 0.1 * kToneRms);
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(AudioSourceCallsTest, AChannelThatEndedReachesNothingAndIsNotPlaying) {
  const std::string path = Clip("tick", 0.05);
  const u64 id = audio->Source({0, 0, 0}, {{path, true, false}});
  Call("Play", id, "tick");
  audio->Render(0.2);
  Support::LogCapture log("%l %n: %v");
  EXPECT_FALSE(Playing(id));
  bool paused = true;
  u64 handle = id;
  CallSounds("Pause", {&handle, Str("tick"), &paused});
  Call("Stop", id, "tick");
  Call("FadeOut", id, "tick", 1.0f);
  Call("SetVolume", id, "tick", 0.5f);
  EXPECT_EQ(audio->Slot(id, 0).Volume, 0.5f) << "stored; the ended channel is not reached";
  EXPECT_TRUE(log.Lines().empty()) << "a started slot keeps its channel: no warning";
}

TEST_F(AudioSourceCallsTest, DelayedPlayCountsTheSharedTimerByFrameDeltas) {
  const std::string path = Clip("step", 0.5);
  const u64 a = audio->Source({0, 0, 0}, {{path, true, false}});
  const u64 b = audio->Source({0, 0, 0}, {{path, true, false}});
  // Once a frame at 60 frames per second with a delay of 1 s: plays after about 60 calls.
  int calls = 0;
  while (!audio->Slot(a, 0).channel && calls < 100) {
    Call("PlayDelayed", a, "step", 1.0f);
    ++calls;
  }
  EXPECT_GE(calls, 60);
  EXPECT_LE(calls, 61);
  EXPECT_EQ(Quor::DelayedPlayTimer, 0.0f) << "reset by the start";

  // Delay 0: a new start on every call.
  std::vector<Aural::Channel> starts;
  for (int i = 0; i < 3; ++i) {
    Call("PlayDelayed", a, "step", 0.0f);
    starts.push_back(audio->Slot(a, 0).channel);
  }
  EXPECT_NE(starts[0], starts[1]);
  EXPECT_NE(starts[1], starts[2]);

  // One timer for every source: two sources calling each frame reach the delay in half the
  // frames (30 calls of 1/60 s pass 0.49 s), and the one whose call reaches it plays.
  Quor::DelayedPlayTimer = 0.0f;
  for (int frame = 0; frame < 15; ++frame) {
    Call("PlayDelayed", a, "step", 0.49f);
    Call("PlayDelayed", b, "step", 0.49f);
  }
  EXPECT_TRUE(audio->Slot(b, 0).channel);
  EXPECT_EQ(audio->Slot(a, 0).channel, starts[2]) << "a's calls did not reach the delay";
  EXPECT_EQ(Quor::DelayedPlayTimer, 0.0f);
}

}  // namespace
