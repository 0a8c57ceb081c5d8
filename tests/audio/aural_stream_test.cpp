// Sound files through the layer: bad and truncated files give no sound and a warning naming
// them; a decode error ends only its own channel; files of many channels are mixed to stereo;
// every channel decodes on its own, so one sound plays on two channels at once.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "tests/audio/support/AuralFixture.h"
#include "tests/resources/support/LogCapture.h"

namespace {

using namespace Aural;
using TestSupport::LoopbackSystem;
using TestSupport::SoundFolder;
using TestSupport::ToneSpec;

TEST(AuralSounds, BadAndTruncatedFilesGiveNoSoundAndAWarningNamingThem) {
  SoundFolder folder;
  const std::string good = TestSupport::ReadBytes(folder.Tone("good.ogg", ToneSpec{2, 44100, 3.0}));
  ASSERT_GT(good.size(), 4000u);
  const size_t lastPage = good.rfind("OggS");
  struct Case {
    const char* name;
    std::string bytes;  // empty name of bytes: no file at all
    bool missing;
    Result result;
  };
  const Case cases[] = {
      {"missing", "", true, Result::ERR_FILE_NOTFOUND},
      {"empty", "", false, Result::ERR_FILE_BAD},
      {"text", "this is not a sound", false, Result::ERR_FILE_BAD},
      {"cut in its headers", good.substr(0, 100), false, Result::ERR_FILE_BAD},
      {"cut in half", good.substr(0, good.size() / 2), false, Result::ERR_FILE_BAD},
      {"cut inside its last page", good.substr(0, good.size() - 10), false, Result::ERR_FILE_BAD},
      {"cut before its last page", good.substr(0, lastPage), false, Result::ERR_FILE_BAD},
  };
  LoopbackSystem audio;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path(std::string(c.name) + ".ogg");
    if (!c.missing) TestSupport::WriteBytes(path, c.bytes);
    TestSupport::LogCapture log(Core::Log::App());
    Sound sound;
    EXPECT_EQ(audio.system->createSound(path.c_str(), CREATESTREAM, nullptr, &sound), c.result);
    EXPECT_FALSE(sound);
    EXPECT_TRUE(log.Has(spdlog::level::warn, "\"" + path + "\"")) << path;
  }
  // Not a regular file: refused at once, never waited on.
  const std::string fifo = folder.Path("pipe.ogg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Sound none;
  EXPECT_EQ(audio.system->createSound(fifo.c_str(), CREATESTREAM, nullptr, &none), Result::ERR_FILE_BAD);
  EXPECT_EQ(audio.system->createSound(folder.root.string().c_str(), CREATESTREAM, nullptr, &none), Result::ERR_FILE_BAD);
  EXPECT_FALSE(none);
  Sound sound;
  EXPECT_EQ(audio.system->createSound(folder.Path("good.ogg").c_str(), CREATESTREAM, nullptr, &sound), Result::OK);
}

TEST(AuralSounds, DecodeErrorEndsOnlyThatChannel) {
  SoundFolder folder;
  std::string bytes = TestSupport::ReadBytes(folder.Tone("damaged.ogg", ToneSpec{2, 44100, 5.0}));
  // Scramble part of an audio page in the middle; the start and the end stay whole.
  for (size_t i = bytes.size() * 6 / 10; i < bytes.size() * 6 / 10 + 300; ++i) bytes[i] = static_cast<char>(i * 7);
  TestSupport::WriteBytes(folder.Path("damaged.ogg"), bytes);

  LoopbackSystem audio;
  const Sound damaged = audio.Load(folder.Path("damaged.ogg"));
  const Sound sound = audio.Load(folder.Tone("good.ogg", ToneSpec{1, 48000, 5.0}));
  ASSERT_TRUE(damaged);
  TestSupport::LogCapture log(Core::Log::App());
  const Channel broken = audio.Play(damaged);
  const Channel fine = audio.Play(sound);
  audio.Render(4.0);
  EXPECT_FALSE(LoopbackSystem::Playing(broken));
  EXPECT_TRUE(LoopbackSystem::Playing(fine));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "\"" + folder.Path("damaged.ogg") + "\""));
  EXPECT_NEAR(audio.Render(1.2).AudibleUntil(), 1.0, 0.012);
}

TEST(AuralSounds, ManyChannelFilesAreMixedDownToStereo) {
  SoundFolder folder;
  LoopbackSystem audio;
  for (int channels : {3, 6, 8}) {
    SCOPED_TRACE(channels);
    const Sound sound = audio.Load(folder.Tone(std::to_string(channels) + ".ogg", ToneSpec{channels, 48000, 0.3}));
    ASSERT_TRUE(sound);
    int reported = 0;
    sound.getChannels(&reported);
    EXPECT_EQ(reported, channels);
    audio.Play(sound);
    const TestSupport::Mix mix = audio.Render(0.5);
    // The same tone on every channel comes out as that tone, on both sides.
    EXPECT_NEAR(mix.Rms(0, 0.05, 0.25), 0.4 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(mix.Rms(1, 0.05, 0.25), mix.Rms(0, 0.05, 0.25), 0.01);
    EXPECT_NEAR(mix.AudibleUntil(), 0.3, 0.012);
  }
}

TEST(AuralSounds, OneSoundPlaysOnTwoChannelsAtOnce) {
  SoundFolder folder;
  LoopbackSystem audio;
  const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{2, 44100, 0.5}));
  u64 frames = 0;
  int rate = 0;
  ASSERT_EQ(sound.getLength(&frames, &rate), Result::OK);
  EXPECT_EQ(frames, 22050u);
  EXPECT_EQ(rate, 44100);

  const Channel first = audio.Play(sound);
  const double one = audio.Render(0.2).Rms(0, 0.05);
  const Channel second = audio.Play(sound);
  ASSERT_EQ(first.setPaused(true), Result::OK);
  audio.Render(0.2);  // the second catches up with the first
  ASSERT_EQ(first.setPaused(false), Result::OK);
  const TestSupport::Mix both = audio.Render(0.5);
  EXPECT_NEAR(both.Rms(0, 0.02, 0.25), 2.0 * one, 0.05 * one);  // in phase: twice the level
  EXPECT_NEAR(both.AudibleUntil(), 0.3, 0.012);
  EXPECT_FALSE(LoopbackSystem::Playing(second));
}

}  // namespace
