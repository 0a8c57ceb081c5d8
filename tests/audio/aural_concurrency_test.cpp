// The sound layer under several threads: sounds made on many threads at once (as the loads of
// the sound bank do), and volumes and positions set from jobs while the mix and update run.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/audio/support/AuralFixture.h"

namespace {

using namespace Aural;
using TestSupport::LoopbackSystem;
using TestSupport::SoundFolder;
using TestSupport::ToneSpec;

TEST(AuralConcurrency, SoundsAreMadeOnManyThreadsAtOnce) {
  SoundFolder folder;
  std::vector<std::string> paths;
  // Four files serve all 48 creations. Thread t starts at path t % 4, so neighbours open different
  // files while threads 0 and 4 go for the same one.
  for (int i = 0; i < 4; ++i) paths.push_back(folder.Tone("tone" + std::to_string(i) + ".ogg", ToneSpec{1, 48000, 0.2}));
  LoopbackSystem audio;
  constexpr int kThreads = 6, kEach = 8;
  // Sized before the threads start, so the outer vector never moves and each thread appends only
  // to its own list without a lock.
  std::vector<std::vector<Sound>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop goes on changing it; what is captured by reference outlives
    // the join.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Sound sound;
        if (audio.system->createSound(paths[(t + i) % paths.size()].c_str(), CREATESTREAM, nullptr, &sound) == Result::OK) {
          made[t].push_back(sound);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<Sound> all;
  for (const std::vector<Sound>& list : made) {
    // A failed creation only leaves its thread's list short, and that shows here, after the join.
    ASSERT_EQ(list.size(), static_cast<size_t>(kEach));
    all.insert(all.end(), list.begin(), list.end());
  }
  for (size_t i = 0; i < all.size(); ++i) {
    u64 frames = 0;
    EXPECT_EQ(all[i].getLength(&frames, nullptr), Result::OK);
    EXPECT_EQ(frames, 9600u);
    // Handles made from the same path must differ too: every creation gives a sound of its own.
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]);
  }
  // Each one plays.
  const Channel channel = audio.Play(made[3][5]);
  EXPECT_GT(audio.Render(0.1).Rms(0), 0.1);
  EXPECT_TRUE(LoopbackSystem::Playing(channel));
}

TEST(AuralConcurrency, VolumesAndPositionsSetFromOtherThreadsWhileTheMixRuns) {
  SoundFolder folder;
  LoopbackSystem audio;
  // Looping keeps the 0.5 s tone alive through 40 frames of 1/60 s, about 0.67 s. If it ended, the
  // handles would go stale and getVolume below would fail.
  const Sound sound = audio.Load(folder.Tone("tone.ogg", ToneSpec{1, 48000, 0.5}), LOOP_NORMAL | MODE_3D);
  std::vector<Channel> channels;
  for (int i = 0; i < 32; ++i) channels.push_back(audio.Play(sound));
  std::atomic<bool> done{false};
  std::vector<std::thread> jobs;
  for (int t = 0; t < 4; ++t) {
    jobs.emplace_back([&, t] {
      int round = 0;
      while (!done.load()) {
        // Thread t sets channels t, t + 4, t + 8 and so on, so no channel has two writers and its
        // last volume is certain.
        for (int i = t; i < 32; i += 4) {
          const Vector at{static_cast<float>(round % 7), 0.0f, static_cast<float>(i)};
          channels[i].set3DAttributes(&at, nullptr);
          channels[i].setVolume(0.01f * static_cast<float>((round + i) % 5));
        }
        ++round;
      }
      // This write follows the thread's last round, so after the join 0.02 is the only value a
      // channel may hold.
      for (int i = t; i < 32; i += 4) channels[i].setVolume(0.02f);
    });
  }
  for (int frame = 0; frame < 40; ++frame) {
    audio.system->update();
    audio.Render(1.0 / 60.0);
  }
  done = true;
  for (std::thread& j : jobs) j.join();
  for (const Channel& c : channels) {
    float volume = 0.0f;
    ASSERT_EQ(c.getVolume(&volume), Result::OK);
    EXPECT_EQ(volume, 0.02f);
  }
  EXPECT_GT(audio.Render(0.1).Rms(0), 0.01);
}

}  // namespace
