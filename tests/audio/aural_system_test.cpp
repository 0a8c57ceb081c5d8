// The sound layer heard through its loopback output: length and level by format, pitch and
// gains; mute, pause and stop down the group tree; looping; stealing the 33rd channel; 3D
// panning; fades on the mix clock; and the real-time silent output that stands in for a device.
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "tests/audio/support/AuralFixture.h"

namespace {

using namespace Aural;
using TestSupport::LoopbackSystem;
using TestSupport::Mix;
using TestSupport::SoundFolder;
using TestSupport::ToneSpec;

constexpr float kAmplitude = 0.4f;
// The RMS of a sine is its peak over the square root of two: 0.4 gives about 0.283.
const double kToneRms = kAmplitude / std::sqrt(2.0);

// One playback setup. Where fileRate and outRate differ, the tone has to be resampled without
// changing its length or frequency.
struct MixCase {
  const char* name;
  int channels;
  int fileRate;
  int outRate;
  float pitch;
  float channelVolume;
  float groupVolume;
};

TEST(AuralMix, LengthLevelAndPitchFollowTheFileTheChannelAndItsGroup) {
  const MixCase cases[] = {
      {"mono 44.1 kHz", 1, 44100, 48000, 1.0f, 1.0f, 1.0f},
      {"stereo 44.1 kHz", 2, 44100, 48000, 1.0f, 1.0f, 1.0f},
      {"mono 48 kHz", 1, 48000, 44100, 1.0f, 1.0f, 1.0f},
      {"stereo 48 kHz", 2, 48000, 48000, 1.0f, 1.0f, 1.0f},
      {"pitch 2 halves the length", 1, 48000, 48000, 2.0f, 1.0f, 1.0f},
      {"pitch 0.5 doubles it", 2, 44100, 48000, 0.5f, 1.0f, 1.0f},
      {"group and channel gains multiply", 2, 48000, 48000, 1.0f, 0.5f, 0.5f},
      {"a gain above 1 amplifies", 1, 44100, 48000, 1.0f, 1.5f, 1.0f},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(c.name);
    SoundFolder folder;
    LoopbackSystem audio(c.outRate);
    const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{c.channels, c.fileRate, 0.5, 440.0, kAmplitude}));
    ASSERT_TRUE(sound);

    const Channel plain = audio.Play(sound);
    // The tone is played plainly first, and its level is the reference for the second run.
    // Rendering 0.7 s lets the 0.5 s tone end, so it cannot mix into that run; the window leaves
    // out both edges.
    const double referenceRms = audio.Render(0.7).Rms(0, 0.05, 0.45);
    EXPECT_FALSE(LoopbackSystem::Playing(plain));
    // Only stereo files are held to the file's own level; a mono file is judged against its own
    // reference alone.
    if (c.channels == 2) {
      EXPECT_NEAR(referenceRms, kToneRms, 0.03 * kToneRms);
    }

    const ChannelGroup group = audio.Group();
    ASSERT_EQ(group.setVolume(c.groupVolume), Result::OK);
    const Channel channel = audio.Play(sound, group);
    // Loopback time moves only while rendering, so volume and pitch set after the start still
    // apply from the first sample.
    ASSERT_EQ(channel.setVolume(c.channelVolume), Result::OK);
    ASSERT_EQ(channel.setPitch(c.pitch), Result::OK);
    EXPECT_TRUE(LoopbackSystem::Playing(channel));
    // Pitch is playback speed: 2 makes the 0.5 s tone last 0.25 s, and 0.5 makes it last 1 s.
    const double length = 0.5 / c.pitch;
    const Mix mix = audio.Render(length + 0.3);

    EXPECT_NEAR(mix.AudibleUntil(), length, 0.012);
    // Gains multiply down the tree: with 0.5 on the channel and 0.5 on its group, a quarter of the
    // reference is left.
    const double expected = referenceRms * c.channelVolume * c.groupVolume;
    EXPECT_NEAR(mix.Rms(0, 0.05, length - 0.05), expected, 0.04 * expected);
    EXPECT_NEAR(mix.Rms(1, 0.05, length - 0.05), mix.Rms(0, 0.05, length - 0.05), 0.01 * expected);
    // Pitch moves the frequency by the same factor, so at pitch 2 the 440 Hz tone is expected at
    // 880 Hz, within 3 %.
    EXPECT_NEAR(mix.Frequency(0.05, length - 0.05), 440.0 * c.pitch, 0.03 * 440.0 * c.pitch);
    EXPECT_FALSE(LoopbackSystem::Playing(channel));
  }
}

TEST(AuralMix, MuteSilencesWhileTimeRunsOn) {
  SoundFolder folder;
  LoopbackSystem audio;
  const Channel channel = audio.Play(audio.Load(folder.Tone("tone.ogg")));
  EXPECT_GT(audio.Render(0.1).Rms(0), 0.1);
  ASSERT_EQ(channel.setMute(true), Result::OK);
  EXPECT_TRUE(audio.Render(0.2).Silent(0.025));  // after OpenAL's own short gain ramp
  EXPECT_TRUE(LoopbackSystem::Playing(channel));
  ASSERT_EQ(channel.setMute(false), Result::OK);
  // 0.3 s of the 0.5 s tone went by, muted or not.
  EXPECT_NEAR(audio.Render(0.4).AudibleUntil(), 0.2, 0.012);
}

TEST(AuralMix, PauseAnywhereAboveFreezesTheChannelWhereItIs) {
  SoundFolder folder;
  LoopbackSystem audio;
  const ChannelGroup top = audio.Group();
  const ChannelGroup middle = audio.Group(top);
  // Two levels below the group that gets paused, so the pause has to pass through `middle`.
  const Channel channel = audio.Play(audio.Load(folder.Tone("tone.ogg")), middle);
  audio.Render(0.1);

  ASSERT_EQ(top.setPaused(true), Result::OK);
  // Checked from the first sample: a pause stops the channel at once, without the ramp a gain
  // change has.
  EXPECT_TRUE(audio.Render(0.3).Silent());
  bool paused = true;
  EXPECT_EQ(channel.getPaused(&paused), Result::OK);
  EXPECT_FALSE(paused);  // its own flag; the group above holds it
  EXPECT_TRUE(LoopbackSystem::Playing(channel));

  ASSERT_EQ(top.setPaused(false), Result::OK);
  // 0.1 s was played before the pause, so 0.4 s of the 0.5 s tone is left. The 0.3 s spent paused
  // used up none of it, unlike time spent muted.
  EXPECT_NEAR(audio.Render(0.6).AudibleUntil(), 0.4, 0.012);
}

TEST(AuralMix, StoppingAGroupStopsEverythingBelowItAndNothingBeside) {
  SoundFolder folder;
  LoopbackSystem audio;
  const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{2, 48000, 1.0}));
  const ChannelGroup top = audio.Group();
  const ChannelGroup middle = audio.Group(top);
  const ChannelGroup beside = audio.Group();
  const Channel deep = audio.Play(sound, middle);
  const Channel near = audio.Play(sound, top);
  const Channel other = audio.Play(sound, beside);

  bool playing = false;
  EXPECT_EQ(top.isPlaying(&playing), Result::OK);
  EXPECT_TRUE(playing);
  ASSERT_EQ(top.stop(), Result::OK);
  // Nothing is rendered after the stop: the handles must report it at once.
  EXPECT_FALSE(LoopbackSystem::Playing(deep));
  EXPECT_FALSE(LoopbackSystem::Playing(near));
  EXPECT_FALSE(LoopbackSystem::Playing(top));
  EXPECT_TRUE(LoopbackSystem::Playing(other));
  // All three channels started at the same mix time, so a survivor would be in phase with `other`
  // and double the level.
  EXPECT_NEAR(audio.Render(0.3).Rms(0, 0.05), kToneRms, 0.03 * kToneRms);  // one tone left
}

TEST(AuralMix, LoopModeAndCountAreReadAtEachStart) {
  struct Case {
    const char* name;
    Mode mode;
    int loopCount;
    double audibleUntil;  // of a 0.2 s tone over 1 s; 1 when still playing at the end
  };
  // The count is of repeats after the first pass, so 2 gives 3 x 0.2 s = 0.6 s; -1 repeats without
  // end. With LOOP_OFF the count has no effect.
  const Case cases[] = {
      {"loop off plays once", LOOP_OFF, -1, 0.2},
      {"loop -1 keeps going", LOOP_NORMAL, -1, 1.0},
      {"loop count 2 plays three times", LOOP_NORMAL, 2, 0.6},
      {"loop count 0 plays once", LOOP_NORMAL, 0, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundFolder folder;
    LoopbackSystem audio;
    const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{1, 48000, 0.2}));
    ASSERT_EQ(sound.setMode(c.mode), Result::OK);
    // Mode and count are set before the start, because a channel takes them from its sound at that
    // moment.
    ASSERT_EQ(sound.setLoopCount(c.loopCount), Result::OK);
    const Channel channel = audio.Play(sound);
    const Mix mix = audio.Render(1.0);
    EXPECT_NEAR(mix.AudibleUntil(), c.audibleUntil, 0.012);
    EXPECT_EQ(LoopbackSystem::Playing(channel), c.audibleUntil == 1.0);
    EXPECT_FALSE(mix.Silent(0.0, c.audibleUntil - 0.05));
  }

  // A channel keeps the mode it started with.
  SoundFolder folder;
  LoopbackSystem audio;
  const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{1, 48000, 0.2}));
  const Channel once = audio.Play(sound);
  // Changed while `once` is playing: it affects channels started from now on, not that one.
  ASSERT_EQ(sound.setMode(LOOP_NORMAL), Result::OK);
  const Channel looping = audio.Play(sound);
  Mode mode = 0;
  EXPECT_EQ(once.getMode(&mode), Result::OK);
  EXPECT_EQ(mode & (LOOP_OFF | LOOP_NORMAL), LOOP_OFF);
  // Long enough for the 0.2 s tone to end once and for the looping channel to be in its third
  // pass.
  audio.Render(0.5);
  EXPECT_FALSE(LoopbackSystem::Playing(once));
  EXPECT_TRUE(LoopbackSystem::Playing(looping));
}

TEST(AuralChannels, ThirtyThirdChannelTakesTheLeastImportant) {
  SoundFolder folder;
  LoopbackSystem audio;
  // Nothing is rendered in this test, so no tone can end by itself and a channel stops only when
  // it is taken.
  const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{1, 48000, 2.0}));
  std::vector<Channel> channels;
  for (int i = 0; i < 32; ++i) channels.push_back(audio.Play(sound));
  for (const Channel& c : channels) ASSERT_TRUE(LoopbackSystem::Playing(c));
  // Channel 9 gets its priority before channel 5, yet 5 is taken first: age counts from the start
  // of the channel, not from the priority change.
  ASSERT_EQ(channels[9].setPriority(200), Result::OK);
  ASSERT_EQ(channels[5].setPriority(200), Result::OK);

  // The highest number goes first, the older of two equals first, then the oldest of the rest.
  std::vector<Channel> started;
  started.push_back(audio.Play(sound));
  EXPECT_FALSE(LoopbackSystem::Playing(channels[5]));
  EXPECT_TRUE(LoopbackSystem::Playing(channels[9]));
  started.push_back(audio.Play(sound));
  EXPECT_FALSE(LoopbackSystem::Playing(channels[9]));
  // No channel has priority 200 any more, so this start takes the oldest at the default priority,
  // channel 0, and not one of the two just started.
  started.push_back(audio.Play(sound));
  EXPECT_FALSE(LoopbackSystem::Playing(channels[0]));
  EXPECT_TRUE(LoopbackSystem::Playing(channels[1]));
  for (const Channel& c : started) EXPECT_TRUE(LoopbackSystem::Playing(c));

  // A channel more important than a new one is never taken.
  channels.insert(channels.end(), started.begin(), started.end());
  // The list now has 35 handles, three of them stale, and on those the call does nothing. The 32
  // live channels end up at 10, where a lower number is more important.
  for (const Channel& c : channels) c.setPriority(10);
  Channel refused;
  // A new channel starts at the default priority, which ranks below 10, so it finds nothing it may
  // take.
  EXPECT_EQ(audio.system->playSound(sound, ChannelGroup(), false, &refused), Result::ERR_CHANNEL_ALLOC);
  EXPECT_FALSE(refused);
  int live = 0;
  ASSERT_EQ(audio.system->getChannelsPlaying(&live), Result::OK);
  // The refused start must not have cost a playing channel.
  EXPECT_EQ(live, 32);
}

// A source placed around a listener at the origin. `update` says whether the system's update runs
// before the mix is heard.
struct PanCase {
  const char* name;
  Mode mode;
  Vector position;
  Vector forward;
  bool update;
  int louder;  // -1 left only, 0 equal, 1 right only
};

// With up at +Y, forward +Z gives (0,0,1) x (0,1,0) = (-1,0,0), so the right ear points to -X and
// a source at +X is heard on the left. Forward -Z gives (1,0,0) and swaps the sides.
TEST(AuralSpace, ListenerRightIsForwardCrossUp) {
  const PanCase cases[] = {
      {"facing +Z, +X is heard on the left only", MODE_3D, {5, 0, 0}, {0, 0, 1}, true, -1},
      {"facing +Z, -X is heard on the right only", MODE_3D, {-5, 0, 0}, {0, 0, 1}, true, 1},
      {"facing -Z, +X is heard on the right only", MODE_3D, {5, 0, 0}, {0, 0, -1}, true, 1},
      {"straight ahead is equal", MODE_3D, {0, 0, 5}, {0, 0, 1}, true, 0},
      {"2D ignores position", MODE_2D, {5, 0, 0}, {0, 0, 1}, true, 0},
      {"3D waits for update", MODE_3D, {5, 0, 0}, {0, 0, 1}, false, 0},
  };
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.name);
    SoundFolder folder;
    LoopbackSystem audio;
    const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{1, 48000, 0.5}), c.mode);
    const Vector origin, up{0, 1, 0};
    ASSERT_EQ(audio.system->set3DListenerAttributes(0, &origin, nullptr, &c.forward, &up), Result::OK);
    const Channel channel = audio.Play(sound);
    // A 2D channel takes a position as well and returns OK; the position just has no effect on its
    // mix.
    ASSERT_EQ(channel.set3DAttributes(&c.position, nullptr), Result::OK);
    // Without this call, neither the listener nor the position has reached the mix, and the tone
    // is heard in the centre.
    if (c.update) {
      ASSERT_EQ(audio.system->update(), Result::OK);
    }
    const Mix mix = audio.Render(0.4);
    const double left = mix.Rms(0, 0.05, 0.35), right = mix.Rms(1, 0.05, 0.35);
    // Two silent sides would pass the equality check below, so one of them has to be audible.
    EXPECT_GT(std::max(left, right), 0.1);
    if (c.louder < 0) {
      EXPECT_LT(right, 0.01 * left);
    }
    if (c.louder > 0) {
      EXPECT_LT(left, 0.01 * right);
    }
    if (c.louder == 0) {
      EXPECT_NEAR(left, right, 0.01 * left);
    }
  }
}

TEST(AuralFades, FadeFollowsTheMixClockAndHoldsItsLastLevel) {
  struct Case {
    const char* name;
    bool onGroup;
  };
  for (const Case& c : {Case{"on the channel", false}, Case{"on its group", true}}) {
    SCOPED_TRACE(c.name);
    SoundFolder folder;
    LoopbackSystem audio;
    const ChannelGroup group = audio.Group();
    const Channel channel = audio.Play(audio.Load(folder.Tone("tone.ogg", ToneSpec{2, 48000, 1.0})), group);
    // Binds to the base class without a copy. One branch needs the cast because Channel and
    // ChannelGroup have no common type for the conditional by themselves.
    const ChannelControl& target = c.onGroup ? static_cast<const ChannelControl&>(group) : channel;
    u64 own = 0, now = 0;
    // Fade points are given in the second clock returned here, so `now` comes from that one and
    // not from the target's own clock.
    ASSERT_EQ(target.getDSPClock(&own, &now), Result::OK);
    // Gives the ramp its starting point: level 1 at the current sample.
    ASSERT_EQ(target.addFadePoint(now, 1.0f), Result::OK);
    ASSERT_EQ(target.addFadePoint(now + 48000 / 4, 0.0f), Result::OK);  // to silence in 0.25 s
    const Mix mix = audio.Render(0.7);
    EXPECT_NEAR(mix.Rms(0, 0.0, 0.02), kToneRms, 0.1 * kToneRms);
    // Levels between two points are linear: the window is centred on 0.125 s, half of the 0.25 s
    // fade, so half the level is expected.
    EXPECT_NEAR(mix.Rms(0, 0.115, 0.135), kToneRms / 2, 0.05 * kToneRms);
    // The tone itself lasts 1 s, so this silence is the last fade level being held, not the end of
    // the sound.
    EXPECT_TRUE(mix.Silent(0.26));
    EXPECT_TRUE(LoopbackSystem::Playing(channel));  // a fade to 0 goes on playing, silently
  }
}

TEST(AuralFades, MixClockCountsRenderedSamplesAtTheSoftwareRate) {
  for (int rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    LoopbackSystem audio(rate);
    int reported = 0;
    ASSERT_EQ(audio.system->getSoftwareFormat(&reported, nullptr, nullptr), Result::OK);
    EXPECT_EQ(reported, rate);
    ChannelGroup master;
    ASSERT_EQ(audio.system->getMasterChannelGroup(&master), Result::OK);
    u64 before = 0, after = 0;
    // Either output may be null when only the other clock is wanted.
    master.getDSPClock(nullptr, &before);
    audio.Render(1.5);
    master.getDSPClock(nullptr, &after);
    // Compared exactly, since both products are whole: 66150 samples at 44100 Hz and 72000 at
    // 48000 Hz.
    EXPECT_EQ(after - before, static_cast<u64>(rate * 1.5));
  }
}

TEST(AuralOutput, SilentOutputPlaysAndEndsSoundsInRealTimeWithoutUpdate) {
  SoundFolder folder;
  const std::string path = folder.Tone("tone.ogg", ToneSpec{1, 48000, 0.3});
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), Result::OK);
  ASSERT_EQ(system->setOutput(Output::NoSound), Result::OK);
  ASSERT_EQ(system->init(32, 0, nullptr), Result::OK);
  Sound sound;
  ASSERT_EQ(system->createSound(path.c_str(), CREATESTREAM, nullptr, &sound), Result::OK);
  Channel channel;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(system->playSound(sound, ChannelGroup(), false, &channel), Result::OK);
  // Nobody calls update, so the output has to end the sound on its own. After 5 s the loop gives
  // up, and a channel that never ends fails the upper bound below instead of hanging the test.
  while (LoopbackSystem::Playing(channel) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Slightly under the 0.3 s of the tone to allow for coarse steps of the output; the upper bound
  // is wide so that a busy machine still passes.
  EXPECT_GE(elapsed, 0.28);
  EXPECT_LT(elapsed, 2.0);
  // A null buffer is a bad argument on this output too; valid arguments get ERR_UNSUPPORTED,
  // because only the loopback output can be rendered by hand.
  EXPECT_EQ(system->renderLoopback(nullptr, 0), Result::ERR_INVALID_PARAM);
  float sample[2];
  EXPECT_EQ(system->renderLoopback(sample, 1), Result::ERR_UNSUPPORTED);
  system->release();
}

}  // namespace
