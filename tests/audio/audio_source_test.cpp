// The audio components: a new slot's defaults, SetAudio's reset, the setters reaching the live
// channel and the bank, a record round trip through the entity reader, the listener's mute
// against MasterMute, and the groups a source shares with its copies.
#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "audio/AudioSystem.h"
#include "core/JsonArchive.h"
#include "core/Reflection.h"
#include "ecs/EntityManager.h"
#include "tests/audio/support/AudioScene.h"

namespace {

using Quor::AudioBase;
using Quor::AudioSource;
using TestSupport::AudioScene;
using TestSupport::LoopbackSystem;
using TestSupport::SlotSpec;
using TestSupport::ToneSpec;

std::string WriteRecord(Zolt::World* world, u64 id) {
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  EXPECT_TRUE(world->WriteEntity(id, out));
  out.GetWriter().EndObject();
  return out.GetString();
}

// Returns the id of the entity that was read, or 0 when the text does not parse. That case reports
// nothing here, so callers must check for 0 themselves.
u64 ReadRecord(Zolt::World* world, const std::string& text) {
  Core::JsonArchive in;
  if (!in.LoadFromString(text)) return 0;
  u64 id = 0;
  EXPECT_TRUE(world->entityManager.ReadEntity(in.GetDocument(), id)) << text;
  return id;
}

TEST(AudioSlot, DefaultsAndSetAudioResetsSixFields) {
  AudioScene scene;
  const std::string path = scene.Tone("Door Slam.ogg", ToneSpec{1, 48000, 0.2});
  scene.LoadBank();
  AudioBase slot;
  EXPECT_TRUE(slot.Active);
  EXPECT_TRUE(slot.PlayOnAwake);
  EXPECT_FALSE(slot.Loop);
  EXPECT_FALSE(slot.Mute);
  EXPECT_EQ(slot.Priority, 128u);
  EXPECT_EQ(slot.Volume, 1.0f);
  EXPECT_EQ(slot.Pitch, 1.0f);
  EXPECT_FALSE(slot.Is3D);
  EXPECT_EQ(slot.MaxDistance, 500.0f);
  EXPECT_EQ(slot.clip.GetGUID(), 0u);
  EXPECT_EQ(slot.clip.Extension, ".ogg");
  EXPECT_FALSE(slot.channel);

  // Each value differs from its default, so the checks below can tell a reset field from one that
  // was never touched.
  slot.Active = false;
  slot.PlayOnAwake = false;
  slot.MaxDistance = 42.0f;
  slot.Mute = true;
  slot.Loop = true;
  slot.Volume = 0.2f;
  slot.Pitch = 2.0f;
  slot.Priority = 7;
  slot.Is3D = true;
  slot.SetAudio(ResourceHandle(".ogg"));  // no resource: only the handle changes
  EXPECT_TRUE(slot.Mute);
  slot.SetAudio(scene.Clip(path));
  // The name is the file's stem with its space kept, the same key under which the bank holds the
  // sound.
  EXPECT_EQ(slot.clipName, "Door Slam");
  EXPECT_FALSE(slot.Mute);
  EXPECT_FALSE(slot.Loop);
  EXPECT_EQ(slot.Volume, 1.0f);
  EXPECT_EQ(slot.Pitch, 1.0f);
  EXPECT_EQ(slot.Priority, 128u);
  EXPECT_FALSE(slot.Is3D);
  EXPECT_FALSE(slot.Active);
  EXPECT_FALSE(slot.PlayOnAwake);
  EXPECT_EQ(slot.MaxDistance, 42.0f);
}

TEST(AudioSlot, SettersReachTheLiveChannelAndLoopReachesTheBanksSound) {
  AudioScene scene;
  const std::string path = scene.Tone("tone.ogg", ToneSpec{2, 48000, 0.3});
  scene.LoadBank();
  const u64 a = scene.Source({0, 0, 0}, {SlotSpec{path}});
  const u64 b = scene.Source({0, 0, 0}, {SlotSpec{path, true, false}});
  AudioBase& slot = scene.Slot(a);
  Quor::PlaySoundByName(slot.clipName, slot, scene.Get<AudioSource>(a)->GroupFor(slot));
  // Left channel from 0.03 s on, which keeps the start of the block, where a change takes hold,
  // out of the measurement. The same window is used after SetVolume, so the two levels compare
  // directly.
  const double full = scene.Render(0.1).Rms(0, 0.03);
  slot.SetVolume(0.5f);
  EXPECT_NEAR(scene.Render(0.1).Rms(0, 0.03), 0.5 * full, 0.03 * full);
  slot.SetMute(true);
  EXPECT_TRUE(scene.Render(0.05).Silent(0.025));
  slot.SetMute(false);
  // 0.1 + 0.1 + 0.05 = 0.25 s of the 0.3 s tone has been rendered by now, so the channel is still
  // live and the getters below read it rather than an ended one.
  slot.SetPitch(1.5f);
  slot.SetPriority(40);
  slot.Set3D(true);
  float pitch = 0.0f;
  int priority = 0;
  Aural::Mode mode = 0;
  slot.channel.getPitch(&pitch);
  slot.channel.getPriority(&priority);
  slot.channel.getMode(&mode);
  EXPECT_EQ(pitch, 1.5f);
  EXPECT_EQ(priority, 40);
  // The mode can also carry other bits such as the loop mode, so it is masked first. Comparing
  // with MODE_3D then also proves that MODE_2D was cleared.
  EXPECT_EQ(mode & (Aural::MODE_2D | Aural::MODE_3D), Aural::MODE_3D);
  // Longer than what is left of the tone, so the one-shot ends by itself and the setter below
  // meets a dead channel.
  scene.Render(0.5);
  EXPECT_FALSE(LoopbackSystem::Playing(slot.channel));
  slot.SetVolume(0.9f);  // on an ended channel: stored, nothing else
  EXPECT_EQ(slot.Volume, 0.9f);

  // "Loop" lives on the bank's sound: the other source's slot loops at its next start.
  slot.SetLoop(true);
  AudioBase& other = scene.Slot(b);
  EXPECT_FALSE(other.Loop);
  Quor::PlaySoundByName(other.clipName, other, Quor::SFXChannelGroup);
  // 0.8 s is more than twice the 0.3 s tone, so only a looping channel can still be alive.
  scene.Render(0.8);
  EXPECT_TRUE(LoopbackSystem::Playing(other.channel));
  slot.SetLoop(false);  // the playing channel keeps looping; the next start plays once
  EXPECT_TRUE(LoopbackSystem::Playing(other.channel));
  Quor::PlaySoundByName(other.clipName, other, Quor::SFXChannelGroup);
  scene.Render(0.5);
  EXPECT_FALSE(LoopbackSystem::Playing(other.channel));

  // Before the bank holds the sound, the flag is stored and the sound is left as it is.
  AudioBase early;
  early.clipName = "not-yet";
  early.SetLoop(true);
  EXPECT_TRUE(early.Loop);
}

TEST(AudioSlot, RecordRoundTripKeepsEveryStoredValue) {
  AudioScene scene;
  const std::string path = scene.Tone("theme.ogg", ToneSpec{1, 48000, 0.2});
  scene.LoadBank();
  const u64 id = scene.Source({1, 2, 3}, {SlotSpec{path}});
  AudioBase& slot = scene.Slot(id);
  slot.Active = false;
  slot.PlayOnAwake = false;
  slot.SetMute(true);
  slot.SetLoop(true);
  slot.SetPriority(12);
  slot.SetVolume(0.35f);
  slot.SetPitch(0.75f);
  slot.Set3D(true);
  slot.MaxDistance = 33.0f;
  // Reading the record runs the setters in order: "Audio" resets six, the rest restore them.
  scene.LoadBank();
  // push_back may move the slots, so the reference taken above is not used after it and Slot is
  // asked again below. The empty slot checks that one without a clip is written and read as well.
  scene.Get<AudioSource>(id)->sounds.push_back(AudioBase());  // a second, empty slot
  const std::string text = WriteRecord(scene.world, id);
  EXPECT_NE(text.find("\"AudioSource\""), std::string::npos);
  EXPECT_NE(text.find("\"3D\""), std::string::npos);
  // clipName is left out of the record because it can be rebuilt: reading "Audio" sets it again
  // from the clip, as the check for "theme" below shows.
  EXPECT_EQ(text.find("clipName"), std::string::npos);

  const u64 clipGuid = scene.Slot(id).clip.GetGUID();
  scene.world->entityManager.DestroyEntityNow(id);  // the record comes back as a scene load brings it
  // SetLoop(true) above set the bank's sound to loop. Clearing it here means the last check passes
  // only if reading the record set it again.
  Quor::LookupSound("theme").setMode(Aural::LOOP_OFF);
  const u64 copy = ReadRecord(scene.world, text);
  ASSERT_NE(copy, 0u);
  const AudioSource& read = *scene.Get<AudioSource>(copy);
  ASSERT_EQ(read.sounds.size(), 2u);
  const AudioBase& r = read.sounds[0];
  EXPECT_FALSE(r.Active);
  EXPECT_FALSE(r.PlayOnAwake);
  EXPECT_TRUE(r.Mute);
  EXPECT_TRUE(r.Loop);
  EXPECT_EQ(r.Priority, 12u);
  EXPECT_EQ(r.Volume, 0.35f);
  EXPECT_EQ(r.Pitch, 0.75f);
  EXPECT_TRUE(r.Is3D);
  EXPECT_EQ(r.MaxDistance, 33.0f);
  EXPECT_EQ(r.clip.GetGUID(), clipGuid);
  EXPECT_EQ(r.clipName, "theme");
  EXPECT_FALSE(r.channel);
  // The stored "Loop" reached the bank's sound again.
  Aural::Mode mode = 0;
  Quor::LookupSound("theme").getMode(&mode);
  EXPECT_EQ(mode & (Aural::LOOP_OFF | Aural::LOOP_NORMAL), Aural::LOOP_NORMAL);
}

// Two things can silence the master group, an inactive listener and MasterMute, and the test takes
// them in turn. The 2 s tone outlasts the 0.4 s rendered in all, so silence here means a mute and
// not the tone's end.
TEST(AudioListenerMute, InactiveListenerMutesAllAndMasterMuteSurvivesASceneLoad) {
  AudioScene scene;
  const std::string path = scene.Tone("tone.ogg", ToneSpec{2, 48000, 2.0});
  scene.LoadBank();
  const u64 first = scene.Listener({0, 0, 0});
  scene.Listener({0, 0, 0});
  scene.Source({0, 0, 0}, {SlotSpec{path}});
  Core::Event::Publish(PlayInit{});
  EXPECT_GT(scene.Render(0.1).Rms(0, 0.03), 0.1);
  scene.Get<Quor::AudioListener>(first)->SetActive(false);  // another listener is still active
  EXPECT_TRUE(scene.Render(0.1).Silent(0.025));

  // MasterMute set; then a scene is read holding an active listener.
  const std::string record = WriteRecord(scene.world, first);
  // The listener's own mute is lifted before its entity goes, but after the record was written
  // with "Active" false. From here on only MasterMute should keep the output silent.
  scene.Get<Quor::AudioListener>(first)->SetActive(true);
  scene.world->entityManager.DestroyEntityNow(first);
  Quor::SetMasterMute(true);
  ASSERT_NE(record.find("\"Active\": false"), std::string::npos);
  std::string active = record;
  // 15 is the length of the text being replaced, quotes and space included. The assertion before
  // it matters, since replace throws if find returned npos.
  active.replace(active.find("\"Active\": false"), 15, "\"Active\": true");
  ASSERT_NE(ReadRecord(scene.world, active), 0u);
  EXPECT_TRUE(scene.Render(0.1).Silent(0.025));
  Quor::SetMasterMute(false);
  EXPECT_GT(scene.Render(0.1).Rms(0, 0.03), 0.1);
}

TEST(AudioSourceGroups, CopiesShareTheGroupsAndTheLastOneReleasesThem) {
  AudioScene scene;
  const std::string path = scene.Tone("tone.ogg", ToneSpec{1, 48000, 2.0});
  scene.LoadBank();
  const u64 id = scene.Source({0, 0, 0}, {SlotSpec{path, true, true, true}, SlotSpec{path}});
  // This reference is good only until RemoveComponent below; what is needed after that is copied
  // into loop, looping and copy first.
  AudioSource& source = *scene.Get<AudioSource>(id);
  ASSERT_NE(source.groups, nullptr);
  Aural::ChannelGroup parent;
  source.LoopGroup().getParentGroup(&parent);
  EXPECT_EQ(parent, Quor::BGMChannelGroup);
  source.OneShotGroup().getParentGroup(&parent);
  EXPECT_EQ(parent, Quor::SFXChannelGroup);

  const Aural::ChannelGroup loop = source.LoopGroup();
  auto copy = std::make_unique<AudioSource>(source);  // a prefab instance, a duplicate
  EXPECT_EQ(copy->LoopGroup(), loop);
  EXPECT_EQ(copy->OneShotGroup(), source.OneShotGroup());
  *copy = source;
  // Assigning a source that already shares the same groups must leave them alive, not release them
  // on the way.
  EXPECT_EQ(copy->LoopGroup(), loop);

  Core::Event::Publish(PlayInit{});
  const Aural::Channel looping = source.sounds[0].channel;
  Aural::ChannelGroup holder;
  looping.getChannelGroup(&holder);
  EXPECT_EQ(holder, loop);
  Zolt::World::RemoveComponent<AudioSource>(scene.world, id);  // the copy still holds them
  EXPECT_TRUE(LoopbackSystem::Playing(loop));
  copy.reset();  // the last one: released, its channel passes to BGM and plays on
  EXPECT_FALSE(LoopbackSystem::Playing(loop));
  EXPECT_TRUE(LoopbackSystem::Playing(looping));
  looping.getChannelGroup(&holder);
  EXPECT_EQ(holder, Quor::BGMChannelGroup);
  // The channel now sits in BGM, below MasterChannelGroup, so StopInit still reaches it although
  // its source is gone.
  Core::Event::Publish(StopInit{});  // still game audio
  EXPECT_FALSE(LoopbackSystem::Playing(looping));
}

TEST(AudioSourceGroups, SourceMadeBeforeTheSystemRunsPlaysIntoSfx) {
  AudioScene scene(false);
  AudioSource early;
  // With no system running, the source gets no groups of its own. It does not gain them after Init
  // either: GroupFor then gives SFXChannelGroup instead.
  EXPECT_EQ(early.groups, nullptr);
  scene.Init();
  const std::string path = scene.Tone("tone.ogg", ToneSpec{1, 48000, 1.0});
  scene.LoadBank();
  AudioBase slot;
  slot.SetAudio(scene.Clip(path));
  early.sounds.push_back(slot);
  Quor::PlaySoundByName(early.sounds[0].clipName, early.sounds[0], early.GroupFor(early.sounds[0]));
  Aural::ChannelGroup holder;
  early.sounds[0].channel.getChannelGroup(&holder);
  EXPECT_EQ(holder, Quor::SFXChannelGroup);
}

TEST(AudioReflection, NamesPropertiesAndDisplayNames) {
  Quor::RegisterAudioReflection();
  const rttr::type base = rttr::type::get_by_name("AudioBase");
  ASSERT_TRUE(base.is_valid());
  std::vector<std::string> names;
  for (const rttr::property& p : base.get_properties()) names.push_back(p.get_name().to_string());
  // The order matters because a record is read in it. "Audio" resets Mute, Loop, Priority, Volume,
  // Pitch and Is3D, so it has to come before them; placed after, it would wipe the stored values.
  // "Active" may stand before it, since SetAudio does not touch it.
  EXPECT_EQ(names, (std::vector<std::string>{"Active", "Audio", "Mute", "PlayOnAwake", "Loop", "Priority",
                                             "Volume", "Pitch", "3D", "MaxDistance"}));
  const rttr::type source = rttr::type::get_by_name("AudioSource");
  const rttr::type listener = rttr::type::get_by_name("AudioListener");
  EXPECT_EQ(source.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), "\xEF\x80\xA8 Audio Source");
  EXPECT_EQ(listener.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), "\xEF\x80\xA5 Audio Listener");
  EXPECT_TRUE(rttr::type::get_by_name("Audio").create().is_valid());
}

}  // namespace
