// Handles of the sound layer: stale and empty handles (ended, stopped, stolen, copied, released,
// of a closed or released system) change nothing and leave outputs untouched; volumes that
// OpenAL would refuse become silence; the group tree's rules; modes and priorities.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "tests/audio/support/AuralFixture.h"

namespace {

using namespace Aural;
using TestSupport::LoopbackSystem;
using TestSupport::SoundFolder;
using TestSupport::ToneSpec;

// Every call on a channel handle, each expected to do nothing; outputs start as sentinels and
// must stay so.
void ExpectChannelCallsDoNothing(const Channel& c) {
  const Result stale = Result::ERR_INVALID_HANDLE;
  float f = 7.0f;
  bool b = true;
  int i = 7;
  Mode m = 77;
  u64 clock = 7, parent = 7;
  // A pointer that is only compared, never followed.
  System* system = reinterpret_cast<System*>(0x7);
  Vector v{7, 7, 7};
  ChannelGroup group;
  Sound sound;
  EXPECT_EQ(c.setVolume(0.5f), stale);
  EXPECT_EQ(c.getVolume(&f), stale);
  EXPECT_EQ(c.setMute(true), stale);
  EXPECT_EQ(c.getMute(&b), stale);
  EXPECT_EQ(c.setPaused(true), stale);
  EXPECT_EQ(c.getPaused(&b), stale);
  EXPECT_EQ(c.setPitch(2.0f), stale);
  EXPECT_EQ(c.getPitch(&f), stale);
  EXPECT_EQ(c.isPlaying(&b), stale);
  EXPECT_EQ(c.getMode(&m), stale);
  EXPECT_EQ(c.setMode(MODE_3D), stale);
  EXPECT_EQ(c.set3DAttributes(&v, nullptr), stale);
  // Both outputs are the same vector, so the one check of v.x below covers position and velocity.
  EXPECT_EQ(c.get3DAttributes(&v, &v), stale);
  EXPECT_EQ(c.getSystemObject(&system), stale);
  EXPECT_EQ(c.getDSPClock(&clock, &parent), stale);
  EXPECT_EQ(c.addFadePoint(0, 0.0f), stale);
  EXPECT_EQ(c.removeFadePoints(), stale);
  EXPECT_EQ(c.setPriority(5), stale);
  EXPECT_EQ(c.getPriority(&i), stale);
  EXPECT_EQ(c.getChannelGroup(&group), stale);
  EXPECT_EQ(c.getCurrentSound(&sound), stale);
  EXPECT_EQ(c.stop(), stale);
  EXPECT_EQ(f, 7.0f);
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(m, 77u);
  EXPECT_EQ(clock, 7u);
  EXPECT_EQ(parent, 7u);
  EXPECT_EQ(system, reinterpret_cast<System*>(0x7));
  EXPECT_EQ(v.x, 7.0f);
  EXPECT_FALSE(group);
  EXPECT_FALSE(sound);
}

// `live` is a working group used to try the stale one in both roles, as the new parent and as the
// new child. Callers pass an empty group when no system is open to supply a live one; the second
// role is then skipped.
void ExpectGroupCallsDoNothing(ChannelGroup g, ChannelGroup live) {
  const Result stale = Result::ERR_INVALID_HANDLE;
  float f = 7.0f;
  bool b = true;
  ChannelGroup parent;
  EXPECT_EQ(g.setVolume(0.0f), stale);
  EXPECT_EQ(g.getVolume(&f), stale);
  EXPECT_EQ(g.setPaused(true), stale);
  EXPECT_EQ(g.isPlaying(&b), stale);
  EXPECT_EQ(g.stop(), stale);
  EXPECT_EQ(g.getParentGroup(&parent), stale);
  EXPECT_EQ(g.addGroup(live), stale);
  EXPECT_EQ(g.release(), stale);
  if (live) {
    EXPECT_EQ(live.addGroup(g), stale);
  }
  EXPECT_EQ(f, 7.0f);
  EXPECT_TRUE(b);
  EXPECT_FALSE(parent);
}

TEST(AuralHandles, EndedStoppedStolenAndCopiedChannelsChangeNothing) {
  SoundFolder folder;
  LoopbackSystem audio(48000, 1);  // one channel, so the next start takes it
  const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{1, 48000, 0.1}));

  const Channel ended = audio.Play(sound);
  // Renders 0.3 s of a 0.1 s tone, so the channel ends by itself and its handle goes stale without
  // a stop.
  audio.Render(0.3);

  const Channel stopped = audio.Play(sound);
  // Copied before the stop: stopping through one handle has to make the other stale as well.
  const Channel copy = stopped;
  ASSERT_EQ(stopped.stop(), Result::OK);

  const Channel stolen = audio.Play(sound);
  // Nothing is rendered since `stolen` started, so it is still playing when this start takes the
  // only channel from it.
  const Channel live = audio.Play(sound);
  // The helper tries to set 0.5 and to pause. A stale handle that reached this channel would
  // therefore change the 0.25 or the pause flag checked at the end.
  ASSERT_EQ(live.setVolume(0.25f), Result::OK);

  for (const Channel* c : {&ended, &stopped, &copy, &stolen}) {
    SCOPED_TRACE(c == &ended ? "ended" : c == &stopped ? "stopped" : c == &copy ? "copy of a stopped one" : "stolen");
    EXPECT_TRUE(static_cast<bool>(*c));  // it still names its slot...
    ExpectChannelCallsDoNothing(*c);     // ...which now holds another channel, or none
  }
  {
    SCOPED_TRACE("empty");
    ExpectChannelCallsDoNothing(Channel());
  }
  // The channel now in the slot kept its own state through all of that.
  float volume = 0.0f;
  // Starts as true, so the false expected below has to be written by getPaused.
  bool paused = true;
  EXPECT_EQ(live.getVolume(&volume), Result::OK);
  EXPECT_EQ(volume, 0.25f);
  EXPECT_EQ(live.getPaused(&paused), Result::OK);
  EXPECT_FALSE(paused);
  EXPECT_TRUE(LoopbackSystem::Playing(live));
}

TEST(AuralHandles, ReleasedGroupsAndSoundsChangeNothing) {
  SoundFolder folder;
  LoopbackSystem audio;
  const Sound sound = audio.Load(folder.Tone("tone.ogg"));
  const ChannelGroup live = audio.Group();
  const ChannelGroup released = audio.Group();
  ASSERT_EQ(released.release(), Result::OK);
  ExpectGroupCallsDoNothing(released, live);
  ExpectGroupCallsDoNothing(ChannelGroup(), live);

  // A new group may reuse the slot; the old handle still does not reach it.
  const ChannelGroup reused = audio.Group();
  // Handles differ even when they name the same slot, so comparing them tells the old group from
  // the new one.
  EXPECT_NE(reused, released);
  // The same calls again, now that a live group may sit in the slot: a handle checked by its slot
  // alone would pass the first round and fail this one.
  ExpectGroupCallsDoNothing(released, live);

  Sound gone = audio.Load(folder.Tone("other.ogg"));
  ASSERT_EQ(gone.release(), Result::OK);
  Channel none;
  EXPECT_EQ(audio.system->playSound(gone, ChannelGroup(), false, &none), Result::ERR_INVALID_HANDLE);
  EXPECT_FALSE(none);
  int count = 9;
  EXPECT_EQ(gone.setLoopCount(3), Result::ERR_INVALID_HANDLE);
  EXPECT_EQ(gone.getLoopCount(&count), Result::ERR_INVALID_HANDLE);
  EXPECT_EQ(count, 9);
  // A released group is an error even with a good sound. It is not treated like an empty group,
  // which playSound accepts.
  EXPECT_EQ(audio.system->playSound(sound, released, false, &none), Result::ERR_INVALID_HANDLE);
  EXPECT_FALSE(none);
}

TEST(AuralHandles, ClosedAndReleasedSystemsIgnoreEveryCall) {
  SoundFolder folder;
  const std::string path = folder.Tone("tone.ogg");
  System* system = nullptr;
  // The system is made by hand here because the test itself takes it through close, a second init
  // and release.
  ASSERT_EQ(System_Create(&system), Result::OK);
  ASSERT_EQ(system->setOutput(Output::Loopback), Result::OK);
  ASSERT_EQ(system->init(32, 0, nullptr), Result::OK);
  Sound sound;
  ASSERT_EQ(system->createSound(path.c_str(), CREATESTREAM, nullptr, &sound), Result::OK);
  ChannelGroup group;
  ASSERT_EQ(system->createChannelGroup(nullptr, &group), Result::OK);
  Channel channel;
  ASSERT_EQ(system->playSound(sound, group, false, &channel), Result::OK);

  // Closed: every handle is stale; init brings a fresh system whose slots old handles miss.
  ASSERT_EQ(system->close(), Result::OK);
  ExpectChannelCallsDoNothing(channel);
  // Closing took every group along, so there is no live one to pass.
  ExpectGroupCallsDoNothing(group, ChannelGroup());
  // A closed system answers ERR_UNINITIALIZED because init can open it again; after release the
  // same call gives ERR_INVALID_HANDLE.
  EXPECT_EQ(system->update(), Result::ERR_UNINITIALIZED);
  ASSERT_EQ(system->init(32, 0, nullptr), Result::OK);
  Sound again;
  ASSERT_EQ(system->createSound(path.c_str(), CREATESTREAM, nullptr, &again), Result::OK);
  ChannelGroup newGroup;
  ASSERT_EQ(system->createChannelGroup(nullptr, &newGroup), Result::OK);
  Channel newChannel;
  ASSERT_EQ(system->playSound(again, newGroup, false, &newChannel), Result::OK);
  // Sound, group and channel were made anew in the same order as before, so the old handles are
  // tried against a system that is in use again, not an empty one.
  ExpectChannelCallsDoNothing(channel);
  ExpectGroupCallsDoNothing(group, newGroup);
  EXPECT_EQ(system->playSound(sound, ChannelGroup(), false, &channel), Result::ERR_INVALID_HANDLE);

  // Released: the object stays callable and does nothing.
  ASSERT_EQ(system->release(), Result::OK);
  ExpectChannelCallsDoNothing(newChannel);
  ExpectGroupCallsDoNothing(newGroup, ChannelGroup());
  const Result gone = Result::ERR_INVALID_HANDLE;
  int rate = 7;
  float samples[2] = {7, 7};
  Sound none;
  // Unlike after close, init cannot bring the system back.
  EXPECT_EQ(system->init(32, 0, nullptr), gone);
  EXPECT_EQ(system->setOutput(Output::Auto), gone);
  EXPECT_EQ(system->getSoftwareFormat(&rate, nullptr, nullptr), gone);
  EXPECT_EQ(system->createSound(path.c_str(), CREATESTREAM, nullptr, &none), gone);
  EXPECT_EQ(system->createChannelGroup(nullptr, &group), gone);
  EXPECT_EQ(system->getMasterChannelGroup(&group), gone);
  EXPECT_EQ(system->playSound(again, ChannelGroup(), false, &channel), gone);
  EXPECT_EQ(system->set3DListenerAttributes(0, nullptr, nullptr, nullptr, nullptr), gone);
  EXPECT_EQ(system->update(), gone);
  EXPECT_EQ(system->renderLoopback(samples, 1), gone);
  EXPECT_EQ(system->close(), gone);
  EXPECT_EQ(system->release(), gone);
  // A sound handle outlives its system and can still be called; it reports the same error as the
  // system does.
  EXPECT_EQ(again.setMode(LOOP_NORMAL), gone);
  EXPECT_EQ(rate, 7);
  EXPECT_EQ(samples[0], 7.0f);
  EXPECT_FALSE(none);
}

TEST(AuralVolume, NegativeOrNonFiniteVolumeIsSilence) {
  const float inf = std::numeric_limits<float>::infinity();
  // Infinity counts as silence too, not as the loudest level. The last entry is a NaN reached by
  // arithmetic.
  for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f / 0.0f * 0.0f}) {
    SCOPED_TRACE(bad);
    SoundFolder folder;
    LoopbackSystem audio;
    const ChannelGroup group = audio.Group();
    const Channel channel = audio.Play(audio.Load(folder.Tone("tone.ogg")), group);
    ASSERT_EQ(channel.setVolume(0.8f), Result::OK);
    // The tone has to be heard first, or the silence below would prove nothing.
    ASSERT_GT(audio.Render(0.05).Rms(0), 0.05);
    EXPECT_EQ(channel.setVolume(bad), Result::OK);
    float volume = 1.0f;
    channel.getVolume(&volume);
    // The bad value is replaced when it is set, so getVolume reports 0 and not what was passed in.
    EXPECT_EQ(volume, 0.0f);
    // The first 0.025 s are left out because OpenAL ramps a gain change instead of jumping.
    EXPECT_TRUE(audio.Render(0.1).Silent(0.025));
    // Through a group and as a fade level too.
    channel.setVolume(1.0f);
    // The channel is back at full volume, so this silence can only come from the group. Just 0.25
    // s of the 0.5 s tone is rendered in all, so the tone has not simply run out.
    EXPECT_EQ(group.setVolume(bad), Result::OK);
    EXPECT_TRUE(audio.Render(0.1).Silent(0.025));
  }
  // A pitch OpenAL would refuse is refused here too, and the old one kept.
  SoundFolder folder;
  LoopbackSystem audio;
  const Channel channel = audio.Play(audio.Load(folder.Tone("tone.ogg")));
  channel.setPitch(1.5f);
  // Pitch has no value that stands for silence, so a bad one is an error and 1.5 stays, whereas a
  // bad volume returns OK and becomes 0.
  EXPECT_EQ(channel.setPitch(-1.0f), Result::ERR_INVALID_PARAM);
  EXPECT_EQ(channel.setPitch(std::numeric_limits<float>::quiet_NaN()), Result::ERR_INVALID_PARAM);
  float pitch = 0.0f;
  channel.getPitch(&pitch);
  EXPECT_EQ(pitch, 1.5f);
}

TEST(AuralGroups, TreeStaysATreeAndReleaseHandsChannelsToTheParent) {
  SoundFolder folder;
  LoopbackSystem audio;
  ChannelGroup master;
  ASSERT_EQ(audio.system->getMasterChannelGroup(&master), Result::OK);
  const ChannelGroup top = audio.Group();
  const ChannelGroup middle = audio.Group(top);
  const ChannelGroup bottom = audio.Group(middle);

  // `bottom` hangs below `top` through `middle`, so a parent link from `top` to `bottom` would
  // close the circle.
  EXPECT_EQ(bottom.addGroup(top), Result::ERR_INVALID_PARAM);  // a loop
  EXPECT_EQ(top.addGroup(top), Result::ERR_INVALID_PARAM);
  // The master is the root: it can be neither put under another group nor released.
  EXPECT_EQ(top.addGroup(master), Result::ERR_INVALID_PARAM);
  EXPECT_EQ(master.release(), Result::ERR_INVALID_PARAM);
  ChannelGroup parent;
  ASSERT_EQ(bottom.getParentGroup(&parent), Result::OK);
  // The refused calls must have left the links as they were.
  EXPECT_EQ(parent, middle);
  ASSERT_EQ(master.getParentGroup(&parent), Result::OK);
  // Having no parent is a valid answer: the call returns OK and overwrites `middle`, left in
  // `parent` by the call before, with an empty handle.
  EXPECT_FALSE(parent);

  const Channel channel = audio.Play(audio.Load(folder.Tone("tone.ogg", ToneSpec{2, 48000, 1.0})), middle);
  ASSERT_EQ(middle.setVolume(0.0f), Result::OK);  // silences it while it is there
  EXPECT_TRUE(audio.Render(0.05).Silent(0.025));
  // The gain of 0 belongs to `middle` and goes with it, so the channel is heard again at the gain
  // of `top`.
  ASSERT_EQ(middle.release(), Result::OK);
  // The channel and the child group now hang from `top`.
  ChannelGroup holder;
  ASSERT_EQ(channel.getChannelGroup(&holder), Result::OK);
  EXPECT_EQ(holder, top);
  ASSERT_EQ(bottom.getParentGroup(&parent), Result::OK);
  EXPECT_EQ(parent, top);
  // Full level is about 0.4 / sqrt(2) = 0.28. The window starts at 0.02 s to leave out the gain
  // ramp.
  EXPECT_GT(audio.Render(0.1).Rms(0, 0.02), 0.2);
  // Shows that the channel is really mixed through `top`, not just reported as belonging to it.
  ASSERT_EQ(top.setVolume(0.0f), Result::OK);
  EXPECT_TRUE(audio.Render(0.1).Silent(0.025));
  ASSERT_EQ(top.stop(), Result::OK);
  EXPECT_FALSE(LoopbackSystem::Playing(channel));
}

TEST(AuralModes, ModeBitsAndPriorityRange) {
  SoundFolder folder;
  LoopbackSystem audio;
  const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{1, 48000, 1.0}), CREATESTREAM);
  Mode mode = 0;
  ASSERT_EQ(sound.getMode(&mode), Result::OK);
  // Bits the caller left out are filled in with the defaults, LOOP_OFF and MODE_2D.
  EXPECT_EQ(mode, LOOP_OFF | MODE_2D | CREATESTREAM);
  ASSERT_EQ(sound.setMode(LOOP_NORMAL), Result::OK);  // loop bits only
  sound.getMode(&mode);
  EXPECT_EQ(mode, LOOP_NORMAL | MODE_2D | CREATESTREAM);

  const Channel channel = audio.Play(sound);
  channel.getMode(&mode);
  // The channel took the loop and 2D bits when it started; CREATESTREAM stays with the sound.
  EXPECT_EQ(mode, LOOP_NORMAL | MODE_2D);
  // 2D to 3D at once: the channel now sits where it was placed (+X, heard left by a +Z listener).
  const Vector origin, forward{0, 0, 1}, up{0, 1, 0}, right{4, 0, 0};
  audio.system->set3DListenerAttributes(0, &origin, nullptr, &forward, &up);
  // Applies the listener while the channel is still 2D. No update follows the mode change below,
  // so the panning heard there comes from setMode alone.
  audio.system->update();
  channel.set3DAttributes(&right, nullptr);
  // Swaps only the 2D and 3D bits and passes the loop bits back unchanged, so the channel goes on
  // looping.
  ASSERT_EQ(channel.setMode((mode & ~(MODE_2D | MODE_3D)) | MODE_3D), Result::OK);
  channel.getMode(&mode);
  EXPECT_EQ(mode, LOOP_NORMAL | MODE_3D);
  TestSupport::Mix mix = audio.Render(0.2);
  EXPECT_LT(mix.Rms(1, 0.05), 0.01 * mix.Rms(0, 0.05));

  int priority = 0;
  ASSERT_EQ(channel.getPriority(&priority), Result::OK);
  EXPECT_EQ(priority, kDefaultPriority);
  // Values outside the range are refused, not clamped; kMaxPriority itself is still allowed.
  EXPECT_EQ(channel.setPriority(kMaxPriority + 1), Result::ERR_INVALID_PARAM);
  EXPECT_EQ(channel.setPriority(-1), Result::ERR_INVALID_PARAM);
  EXPECT_EQ(channel.setPriority(kMaxPriority), Result::OK);
  channel.getPriority(&priority);
  EXPECT_EQ(priority, kMaxPriority);
}

}  // namespace
