// The audio system heard on its loopback output with real entities: PlayOnAwake at play start
// and the BGM/SFX split, the play-control and focus events, the distance attenuation and the
// listener pass, disabling and enabling entities, and the settings applied at start-up.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "audio/AudioListener.h"
#include "audio/AudioSystem.h"
#include "core/Event.h"
#include "core/WindowEvents.h"
#include "ecs/Tags.h"
#include "scene/PlayEvents.h"
#include "tests/audio/support/AudioScene.h"

namespace {

using Core::Math::Vec3;
using Quor::AudioBase;
using TestSupport::AudioScene;
using TestSupport::LoopbackSystem;
using TestSupport::Mix;
using TestSupport::SlotSpec;
using TestSupport::ToneSpec;

// Returns -1 if the channel is dead and getVolume writes nothing, a value that no expected volume
// here can match.
float VolumeOf(const Aural::Channel& channel) {
  float volume = -1.0f;
  channel.getVolume(&volume);
  return volume;
}

// Goes two steps up: from the channel to its source's own group, then to that group's parent, BGM
// or SFX. It fits only channels held by a source's group; one played straight into SFXChannelGroup
// would give MasterChannelGroup.
Aural::ChannelGroup ParentOf(const Aural::Channel& channel) {
  Aural::ChannelGroup group, parent;
  channel.getChannelGroup(&group);
  group.getParentGroup(&parent);
  return parent;
}

TEST(AudioSystemPlay, PlayOnAwakeStartsOnlyTheActiveSlotsAndBGMVolumeSilencesOnlyTheLoop) {
  AudioScene scene;
  const std::string music = scene.Tone("music.ogg", ToneSpec{1, 48000, 0.5, 440.0});
  const std::string effect = scene.Tone("effect.ogg", ToneSpec{1, 48000, 2.0, 880.0});
  scene.LoadBank();
  // The first two slots meet both conditions for PlayInit, and the last two each miss one, so each
  // condition is checked by itself.
  const u64 id = scene.Source({0, 0, 0}, {SlotSpec{music, true, true, true},
                                          SlotSpec{effect, true, true, false},
                                          SlotSpec{effect, false, true, false},
                                          SlotSpec{effect, true, false, false}});
  Core::Event::Publish(PlayInit{});
  EXPECT_TRUE(scene.Slot(id, 0).channel);
  EXPECT_TRUE(scene.Slot(id, 1).channel);
  EXPECT_FALSE(scene.Slot(id, 2).channel);  // not active
  EXPECT_FALSE(scene.Slot(id, 3).channel);  // not PlayOnAwake
  EXPECT_EQ(ParentOf(scene.Slot(id, 0).channel), Quor::BGMChannelGroup);
  EXPECT_EQ(ParentOf(scene.Slot(id, 1).channel), Quor::SFXChannelGroup);

  scene.Update();
  const Mix both = scene.Render(0.6);
  EXPECT_TRUE(LoopbackSystem::Playing(scene.Slot(id, 0).channel));  // the loop goes past its 0.5 s
  Quor::SetBGMVolume(0.0f);
  const Mix effectOnly = scene.Render(0.3);
  EXPECT_NEAR(effectOnly.Frequency(0.05, 0.3), 880.0, 20.0);
  // Two tones of equal level but different frequency add by power, so one alone has about 1/√2 =
  // 0.71 of the RMS of both. The limit of 0.8 lies between that and no change.
  EXPECT_LT(effectOnly.Rms(0, 0.05), 0.8 * both.Rms(0, 0.05));
  Quor::SetSFXVolume(0.0f);
  // Only 1.1 s of the 2 s effect has been rendered at the end, so the silence comes from the
  // volume and not from the tone running out.
  EXPECT_TRUE(scene.Render(0.2).Silent(0.03));
}

// Two flags are needed because silence has two causes: a paused channel is unheard but alive,
// while a stopped one is gone.
struct ControlCase {
  const char* name;
  std::function<void()> publish;
  bool gameHeard;     // the game's channel after the events
  bool gamePlaying;   // it still lives (paused counts)
};

TEST(AudioSystemControl, PauseFocusAndStopActOnGameAudioOnly) {
  const ControlCase cases[] = {
      {"PauseScene freezes the game", [] { Core::Event::Publish(PauseScene{true}); }, false, true},
      {"PauseScene false resumes it",
       [] {
         Core::Event::Publish(PauseScene{true});
         Core::Event::Publish(PauseScene{false});
       },
       true, true},
      {"focus loss pauses", [] { Core::Event::Publish(WindowInactiveEvent{}); }, false, true},
      {"focus gain resumes, even while paused",
       [] {
         Core::Event::Publish(PauseScene{true});
         Core::Event::Publish(WindowInactiveEvent{});
         Core::Event::Publish(WindowActiveEvent{});
       },
       true, true},
      {"StopInit stops the game's channels", [] { Core::Event::Publish(StopInit{}); }, false, false},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    AudioScene scene;
    const std::string game = scene.Tone("game.ogg", ToneSpec{2, 48000, 2.0, 440.0});
    const std::string preview = scene.Tone("preview.ogg", ToneSpec{2, 48000, 2.0, 440.0});
    scene.LoadBank();
    // The editor's preview plays on the system's own master group, outside MasterChannelGroup.
    Aural::ChannelGroup systemMaster;
    ASSERT_EQ(Quor::FmodSystem->getMasterChannelGroup(&systemMaster), Aural::Result::OK);
    AudioBase previewSlot;
    Quor::PlaySoundByName("preview.ogg", previewSlot, systemMaster);
    ASSERT_TRUE(previewSlot.channel);
    const double previewOnly = scene.Render(0.1).Rms(0, 0.02);

    const u64 id = scene.Source({0, 0, 0}, {SlotSpec{game}});
    Core::Event::Publish(PlayInit{});
    scene.Update();
    const double both = scene.Render(0.1).Rms(0, 0.02);
    // The preview has run 0.1 s, 44 whole periods of 440 Hz, when the game's tone starts, so the
    // two waves line up and their levels add to twice the preview's.
    EXPECT_NEAR(both, 2.0 * previewOnly, 0.1 * previewOnly);  // the same tone, in phase or not: louder

    c.publish();
    scene.Update();
    const double after = scene.Render(0.2).Rms(0, 0.05);
    EXPECT_EQ(LoopbackSystem::Playing(scene.Slot(id).channel), c.gamePlaying);
    EXPECT_TRUE(LoopbackSystem::Playing(previewSlot.channel));
    if (c.gameHeard) {
      EXPECT_GT(after, 1.2 * previewOnly);
    } else {
      EXPECT_NEAR(after, previewOnly, 0.05 * previewOnly);
    }
  }
}

TEST(AudioSystemControl, PausedSceneFreezesTheFrameAndTheLayerIsNotUpdated) {
  AudioScene scene;
  const std::string tone = scene.Tone("tone.ogg", ToneSpec{1, 48000, 2.0});
  scene.LoadBank();
  scene.Listener({0, 0, 0});
  const u64 id = scene.Source({5, 0, 0}, {SlotSpec{tone, true, true, false, true, 1.0f, 10.0f}});
  Core::Event::Publish(PlayInit{});
  scene.paused = true;
  scene.Update();  // returns at once: no position, no attenuation
  // 0 is the volume a 3D slot starts with. An update that had run would have set 1 - 5/10 = 0.5,
  // the value expected once the pause is lifted.
  EXPECT_EQ(VolumeOf(scene.Slot(id).channel), 0.0f);
  scene.paused = false;
  scene.Update();
  EXPECT_NEAR(VolumeOf(scene.Slot(id).channel), 0.5f, 1e-5f);
}

struct DistanceCase {
  const char* name;
  float distance;
  float volume;  // of Volume 0.8 with MaxDistance 10
};

TEST(AudioSystemDistance, VolumeFallsLinearlyToZeroAtMaxDistance) {
  const DistanceCase cases[] = {
      {"at the listener: full", 0.0f, 0.8f},
      {"half way: half", 5.0f, 0.4f},
      {"at MaxDistance: none", 10.0f, 0.0f},
      {"beyond: none", 25.0f, 0.0f},
  };
  AudioScene scene;
  const std::string tone = scene.Tone("tone.ogg", ToneSpec{1, 48000, 2.0});
  scene.LoadBank();
  scene.Listener({1, 2, 3});
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The source is placed relative to a listener away from the origin, so measuring from the
    // origin would show. For distance 5 it would be about 8.3 away and get 0.14 instead of 0.4.
    const u64 id = scene.Source({1, 2, 3 + c.distance}, {SlotSpec{tone, true, false, false, true, 0.8f, 10.0f}});
    Quor::AudioSource& source = *scene.Get<Quor::AudioSource>(id);
    Quor::PlaySoundByName(source.sounds[0].clipName, source.sounds[0], source.GroupFor(source.sounds[0]));
    // Its first frame is silent: a 3D slot starts at 0 and gets its volume from the next update.
    EXPECT_EQ(VolumeOf(source.sounds[0].channel), 0.0f);
    EXPECT_TRUE(scene.Render(0.05).Silent());
    scene.Update();
    EXPECT_NEAR(VolumeOf(scene.Slot(id).channel), c.volume, 1e-5f);
    // Otherwise an audible case would still sound in the next one and break its check for silence.
    scene.Slot(id).channel.stop();
  }
  // A 2D slot keeps the volume it started with.
  const u64 flat = scene.Source({100, 0, 0}, {SlotSpec{tone, true, false, false, false, 0.7f, 10.0f}});
  Quor::AudioBase& slot = scene.Slot(flat);
  Quor::PlaySoundByName(slot.clipName, slot, Quor::SFXChannelGroup);
  scene.Update();
  // At 100 with MaxDistance 10 a 3D slot would be at 0, so 0.7 shows that the pass leaves this 2D
  // slot alone.
  EXPECT_NEAR(VolumeOf(slot.channel), 0.7f, 1e-6f);
}

TEST(AudioSystemDistance, LastActiveListenerWinsAndWithoutOneTheOriginCounts) {
  struct Case {
    const char* name;
    std::function<void(AudioScene&)> listeners;
    float volume;  // of a slot at (5, 0, 0) with Volume 1 and MaxDistance 10
    bool panned;   // placed by the layer (heard on one side)
  };
  // In both listener cases the one that counts is at x = 7, 2 away from the slot, giving 1 - 2/10
  // = 0.8; the one at 100 would give 0. With the origin as the reference the distance is 5 and the
  // volume 0.5.
  const Case cases[] = {
      {"two listeners: the last one visited", [](AudioScene& s) {
         s.Listener({100, 0, 0});
         s.Listener({7, 0, 0});
       }, 0.8f, true},
      {"an inactive listener is passed over", [](AudioScene& s) {
         s.Listener({7, 0, 0});
         s.Listener({100, 0, 0}, {}, false);
       }, 0.8f, true},
      {"no listener: from the origin, never placed", [](AudioScene&) {}, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioScene scene;
    const std::string tone = scene.Tone("tone.ogg", ToneSpec{1, 48000, 2.0});
    scene.LoadBank();
    c.listeners(scene);
    Quor::SetListenerMute(false);  // the inactive listener's mute is another test's matter
    const u64 id = scene.Source({5, 0, 0}, {SlotSpec{tone, true, true, false, true, 1.0f, 10.0f}});
    Core::Event::Publish(PlayInit{});
    scene.Update();
    EXPECT_NEAR(VolumeOf(scene.Slot(id).channel), c.volume, 1e-5f);
    const Mix mix = scene.Render(0.2);
    const double left = mix.Rms(0, 0.05), right = mix.Rms(1, 0.05);
    // Guards the balance checks: two silent sides would also count as equal.
    EXPECT_GT(left + right, 0.05);
    if (c.panned) {
      EXPECT_GT(std::fabs(left - right), 0.5 * std::max(left, right));
    } else {
      EXPECT_NEAR(left, right, 0.01 * left);  // update() was never called: the layer kept it centred
    }
  }
}

// Right is forward x up. Unturned that is +Z x +Y = -X, so a source at +X is heard on the left.
TEST(AudioSystemDistance, ListenerFacesItsEntitysPlusZAndHearsItsPlusXOnTheLeft) {
  // cos 45° = sin 45° = √0.5, and a quaternion holds half the turning angle, so (half, 0, half, 0)
  // with w first is a turn of 90 degrees about Y.
  const float half = std::sqrt(0.5f);
  struct Case {
    const char* name;
    Core::Math::Quaternion rotation;
    Vec3 source;
    int side;  // -1 left only, 0 equal, 1 right only
  };
  const Case cases[] = {
      {"unturned: +X on the left", {}, {5, 0, 0}, -1},
      {"unturned: ahead is equal", {}, {0, 0, 5}, 0},
      // A quarter turn about +Y makes it face +X; right is then forward x up = +Z.
      {"turned to face +X: +Z on the right", Core::Math::Quaternion(half, 0.0f, half, 0.0f), {0, 0, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioScene scene;
    const std::string tone = scene.Tone("tone.ogg", ToneSpec{1, 48000, 2.0});
    scene.LoadBank();
    scene.Listener({0, 0, 0}, c.rotation);
    // MaxDistance 100 keeps the volume at 0.95 for a source 5 away, so the checks turn on the side
    // alone.
    scene.Source(c.source, {SlotSpec{tone, true, true, false, true, 1.0f, 100.0f}});
    Core::Event::Publish(PlayInit{});
    scene.Update();
    const Mix mix = scene.Render(0.2);
    const double left = mix.Rms(0, 0.05), right = mix.Rms(1, 0.05);
    EXPECT_GT(left + right, 0.1);
    if (c.side < 0) {
      EXPECT_LT(right, 0.01 * left);
    }
    if (c.side > 0) {
      EXPECT_LT(left, 0.01 * right);
    }
    if (c.side == 0) {
      EXPECT_NEAR(left, right, 0.01 * left);
    }
  }
}

TEST(AudioSystemEnable, DisablingStopsAndEnablingRestartsOnlyWhileTheGameRuns) {
  struct Case {
    const char* name;
    bool paused;
  };
  for (const Case& c : {Case{"in play", false}, Case{"while paused", true}}) {
    SCOPED_TRACE(c.name);
    AudioScene scene;
    const std::string tone = scene.Tone("tone.ogg", ToneSpec{1, 48000, 2.0});
    scene.LoadBank();
    // Enabling restarts a source only when a current scene is loaded, so this call is needed here;
    // the last part of the test goes without it.
    scene.LoadCurrentScene();
    // One slot that PlayInit starts, one that only a script starts and one that is not active. In
    // play, disabling must stop the first two, and enabling may bring back only the first.
    const u64 id = scene.Source({0, 0, 0}, {SlotSpec{tone, true, true, true}, SlotSpec{tone, true, false, false},
                                            SlotSpec{tone, false, true, false}});
    Core::Event::Publish(PlayInit{});
    Quor::PlaySoundByName("tone", scene.Slot(id, 1), Quor::SFXChannelGroup);  // started by a script
    const Aural::Channel first = scene.Slot(id, 0).channel;
    const Aural::Channel scripted = scene.Slot(id, 1).channel;
    if (c.paused) {
      // Both are set, since flag and event do different work: the event pauses the channels, and
      // the flag is what makes the system's update return early.
      scene.paused = true;
      Core::Event::Publish(PauseScene{true});
    }

    ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Disabled>(scene.world, id));
    // In play the channels are stopped; while paused they stay alive, as Playing counts a paused
    // channel.
    EXPECT_EQ(LoopbackSystem::Playing(first), c.paused);
    EXPECT_EQ(LoopbackSystem::Playing(scripted), c.paused);
    ASSERT_TRUE(Zolt::World::RemoveComponent<Zolt::Disabled>(scene.world, id));
    if (c.paused) {
      EXPECT_EQ(scene.Slot(id, 0).channel, first);  // left as it was, to go on when play resumes
      scene.paused = false;
      Core::Event::Publish(PauseScene{false});
      EXPECT_GT(scene.Render(0.1).Rms(0, 0.03), 0.1);
    } else {
      EXPECT_NE(scene.Slot(id, 0).channel, first);  // from the beginning, in a new channel
      EXPECT_TRUE(LoopbackSystem::Playing(scene.Slot(id, 0).channel));
      EXPECT_FALSE(LoopbackSystem::Playing(scene.Slot(id, 1).channel));  // not PlayOnAwake
      EXPECT_FALSE(scene.Slot(id, 2).channel);                             // not active
    }
  }
  // Without a loaded current scene nothing is restarted.
  AudioScene scene;
  const std::string tone = scene.Tone("tone.ogg", ToneSpec{1, 48000, 2.0});
  scene.LoadBank();
  const u64 id = scene.Source({0, 0, 0}, {SlotSpec{tone}});
  Core::Event::Publish(PlayInit{});
  Zolt::World::AddComponent<Zolt::Disabled>(scene.world, id);
  // Read after the entity was disabled: the slot keeps the handle of its stopped channel, and an
  // unchanged handle after enabling proves that nothing was started.
  const Aural::Channel stopped = scene.Slot(id).channel;
  Zolt::World::RemoveComponent<Zolt::Disabled>(scene.world, id);
  EXPECT_EQ(scene.Slot(id).channel, stopped);
  EXPECT_FALSE(LoopbackSystem::Playing(stopped));
}

TEST(AudioSystemSettings, InitAppliesTheSettingsAndTheListenerCannotLiftMasterMute) {
  // The system is held back until the settings are filled in, because Init is what applies them.
  // The three volumes differ, so a value sent to the wrong group would show.
  AudioScene scene(false);
  scene.settings.MasterVolume = 0.5f;
  scene.settings.MasterMute = true;
  scene.settings.BGMVolume = 0.25f;
  scene.settings.SFXVolume = 0.75f;
  scene.settings.SFXMute = true;
  scene.Init();
  float volume = 0.0f;
  bool mute = false;
  Quor::MasterChannelGroup.getVolume(&volume);
  EXPECT_EQ(volume, 0.5f);
  Quor::BGMChannelGroup.getVolume(&volume);
  EXPECT_EQ(volume, 0.25f);
  Quor::SFXChannelGroup.getVolume(&volume);
  EXPECT_EQ(volume, 0.75f);
  Quor::SFXChannelGroup.getMute(&mute);
  EXPECT_TRUE(mute);
  // getMute reports a group's own flag, so BGM reads unmuted although the master above it is
  // muted.
  Quor::BGMChannelGroup.getMute(&mute);
  EXPECT_FALSE(mute);

  const auto masterMuted = [] {
    bool m = false;
    Quor::MasterChannelGroup.getMute(&m);
    return m;
  };
  EXPECT_TRUE(masterMuted());
  const u64 listener = scene.Listener({0, 0, 0});  // SetActive(true), as a scene read does
  EXPECT_TRUE(masterMuted());
  Quor::SetMasterMute(false);
  EXPECT_FALSE(masterMuted());
  // The master group is muted while either MasterMute or the listener's mute asks for it. With
  // MasterMute now off, the inactive listener is enough.
  scene.Get<Quor::AudioListener>(listener)->SetActive(false);
  EXPECT_TRUE(masterMuted());
  scene.Listener({0, 0, 0}, {}, true);  // another listener switched on lifts the listener's mute
  EXPECT_FALSE(masterMuted());
}

}  // namespace

namespace {

// Counts only the subscriptions of T whose context is this system, so those of other objects do
// not disturb the expected 1 and 0.
template <typename T>
size_t Count(void* system) {
  size_t n = 0;
  for (const auto& s : Core::Event::GetChannel<T>().Subscriptions()) n += s.context == system ? 1 : 0;
  return n;
}

TEST(AudioSystemLifecycle, InitSubscribesTheSevenHandlersAndShutdownEndsThemAndTheSystem) {
  TestSupport::AudioScene scene;
  void* system = scene.system.get();
  EXPECT_EQ(Count<PlayInit>(system), 1u);
  EXPECT_EQ(Count<StopInit>(system), 1u);
  EXPECT_EQ(Count<PauseScene>(system), 1u);
  EXPECT_EQ(Count<WindowActiveEvent>(system), 1u);
  EXPECT_EQ(Count<WindowInactiveEvent>(system), 1u);
  EXPECT_EQ(Count<Zolt::ComponentAdded<Zolt::Disabled>>(system), 1u);
  EXPECT_EQ(Count<Zolt::ComponentRemoved<Zolt::Disabled>>(system), 1u);
  Aural::ChannelGroup parent;
  Quor::BGMChannelGroup.getParentGroup(&parent);
  EXPECT_EQ(parent, Quor::MasterChannelGroup);
  Quor::SFXChannelGroup.getParentGroup(&parent);
  EXPECT_EQ(parent, Quor::MasterChannelGroup);
  // Shutdown sets the global to null, so the pointer is kept to call the system once more
  // afterwards.
  Aural::System* fmod = Quor::FmodSystem;
  scene.system->Shutdown();
  scene.initialised = false;
  EXPECT_EQ(Count<PlayInit>(system), 0u);
  EXPECT_EQ(Count<Zolt::ComponentRemoved<Zolt::Disabled>>(system), 0u);
  EXPECT_EQ(Quor::FmodSystem, nullptr);
  EXPECT_FALSE(Quor::MasterChannelGroup);
  EXPECT_EQ(fmod->update(), Aural::Result::ERR_INVALID_HANDLE);  // released, still safe to call
  Core::Event::Publish(PlayInit{});  // nobody left to answer, nothing breaks
  // With FmodSystem null, a frame's update still has to get through without using it.
  scene.Update();
}

}  // namespace
