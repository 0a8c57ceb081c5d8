// The sound bank: the walk of "Assets/Audio/" (sub-folders, exact ".ogg", sorted order for a stem
// met twice, bad files, a missing folder), the naming rule (first-dot cut, multi-dot stems),
// playing by name before and after the bank is filled, and the Audio resource's Load and Unload.
#include <filesystem>

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "audio/AudioSystem.h"
#include "core/Log.h"
#include "tests/audio/support/AudioScene.h"
#include "tests/resources/support/LogCapture.h"

namespace {

using Quor::AudioBase;
using TestSupport::AudioScene;
using TestSupport::LoopbackSystem;
using TestSupport::ToneSpec;

u64 FramesOf(const Aural::Sound& sound) {
  u64 frames = 0;
  sound.getLength(&frames, nullptr);
  return frames;
}

TEST(AudioBank, WalkFindsEveryOggBelowTheFolderByItsStem) {
  AudioScene scene;
  scene.Tone("sub/deeper/walk.ogg", ToneSpec{1, 48000, 0.1});
  scene.Tone("b/hit.ogg", ToneSpec{1, 48000, 0.2});
  scene.Tone("a/hit.ogg", ToneSpec{1, 48000, 0.3});  // sorted first: keeps the name
  scene.Tone("door.open.ogg", ToneSpec{1, 48000, 0.4});
  scene.Tone("LOUD.OGG", ToneSpec{1, 48000, 0.1});     // the extension is compared exactly
  scene.Tone("notes.ogg.txt", ToneSpec{1, 48000, 0.1});
  TestSupport::WriteBytes("Assets/Audio/broken.ogg", "not a sound");
  TestSupport::LogCapture log(Core::Log::App());
  Quor::PreloadAudioClips();

  struct Case {
    const char* name;
    u64 frames;  // 0: not found
  };
  const Case cases[] = {
      {"walk", 4800},      {"walk.ogg", 4800},           {"walk.wav", 4800},
      {"hit", 14400},      {"door.open", 19200},         {"door.open.ogg", 19200},
      {"door", 0},         {"LOUD", 0},                  {"notes", 0},
      {"broken", 0},       {"", 0},                      {"sub", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Aural::Sound sound = Quor::FindSoundByName(c.name);
    EXPECT_EQ(static_cast<bool>(sound), c.frames != 0);
    if (sound) {
      EXPECT_EQ(FramesOf(sound), c.frames);
    }
  }
  EXPECT_TRUE(log.Has(spdlog::level::warn, "\"Assets/Audio/broken.ogg\""));
  {
    std::lock_guard<std::mutex> guard(Quor::SoundTable.mutex);
    EXPECT_EQ(Quor::SoundTable.sounds.size(), 3u);  // walk, hit, door.open
  }
  // Lookups by exact key do not cut anything.
  EXPECT_TRUE(Quor::LookupSound("door.open"));
  EXPECT_FALSE(Quor::LookupSound("walk.ogg"));
  EXPECT_EQ(Quor::StripExtension("walk.ogg.wav"), "walk");
  EXPECT_EQ(Quor::StripExtension("walk"), "walk");

  // Walking again adds only what is new; the table keeps what it holds.
  const Aural::Sound hit = Quor::LookupSound("hit");
  scene.Tone("later.ogg", ToneSpec{1, 48000, 0.1});
  Quor::PreloadAudioClips();
  EXPECT_TRUE(Quor::LookupSound("later"));
  EXPECT_EQ(Quor::LookupSound("hit"), hit);
}

TEST(AudioBank, MissingFolderIsAnInfoLineAndNothingElse) {
  AudioScene scene;
  TestSupport::LogCapture log(Core::Log::App());
  Quor::PreloadAudioClips();
  EXPECT_TRUE(log.Has(spdlog::level::info, "there is no folder \"Assets/Audio/\""));
  std::lock_guard<std::mutex> guard(Quor::SoundTable.mutex);
  EXPECT_TRUE(Quor::SoundTable.sounds.empty());
}

TEST(AudioBank, PlayingByNameWaitsForTheBankAndNeverStopsTheSlotsLastChannel) {
  AudioScene scene;
  scene.Tone("jump.ogg", ToneSpec{1, 48000, 1.0});
  AudioBase slot;
  {
    TestSupport::LogCapture log(Core::Log::App());
    Quor::PlaySoundByName("jump", slot, Quor::SFXChannelGroup);
    EXPECT_TRUE(log.Has(spdlog::level::info, "Sound is not found!"));
    EXPECT_FALSE(slot.channel);
  }
  scene.LoadBank();
  Quor::PlaySoundByName("jump.ogg", slot, Quor::SFXChannelGroup);
  const Aural::Channel first = slot.channel;
  ASSERT_TRUE(first);
  Quor::PlaySoundByName("jump", slot, Quor::SFXChannelGroup);
  EXPECT_NE(slot.channel, first);
  EXPECT_TRUE(LoopbackSystem::Playing(first));  // the engine does not stop the earlier one
  EXPECT_TRUE(LoopbackSystem::Playing(slot.channel));

  // A name the bank lacks keeps the slot's channel.
  const Aural::Channel kept = slot.channel;
  Quor::PlaySoundByName("missing", slot, Quor::SFXChannelGroup);
  EXPECT_EQ(slot.channel, kept);
}

TEST(AudioBank, AudioResourceLoadsTheWholeBankAndUnloadKeepsIt) {
  AudioScene scene;
  const std::string one = scene.Tone("one.ogg", ToneSpec{1, 48000, 0.1});
  scene.Tone("two.ogg", ToneSpec{1, 48000, 0.1});
  scene.resources->ScanAssets();
  const u64 guid = scene.resources->guidsByPath.at(one);
  scene.resources->LoadResource(guid, false);
  EXPECT_TRUE(scene.resources->FindResource(guid)->loaded);
  EXPECT_TRUE(Quor::LookupSound("one"));
  EXPECT_TRUE(Quor::LookupSound("two"));
  const Aural::Sound two = Quor::LookupSound("two");
  scene.resources->UnloadResource(guid, false);
  EXPECT_FALSE(scene.resources->FindResource(guid)->loaded);
  EXPECT_EQ(Quor::LookupSound("two"), two);
  // The system's shutdown takes the bank with it.
  scene.system->Shutdown();
  scene.initialised = false;
  EXPECT_FALSE(Quor::LookupSound("two"));
  EXPECT_EQ(Quor::FmodSystem, nullptr);
}

}  // namespace
