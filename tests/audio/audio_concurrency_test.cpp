// The sound bank filled by several Audio loads at once on the scheduler's workers, as the
// start-up load pass does: every stem is entered once, whichever walk gets there first.
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "core/Scheduler.h"
#include "tests/audio/support/AudioScene.h"

namespace {

using TestSupport::AudioScene;
using TestSupport::SlotSpec;
using TestSupport::ToneSpec;

void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

TEST(AudioBankConcurrency, LoadsOnWorkersEnterEachStemOnce) {
  StartWorkersOnce();
  AudioScene scene;
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(scene.Tone("set" + std::to_string(i % 3) + "/clip" + std::to_string(i) + ".ogg",
                               ToneSpec{1, 48000, 0.05}));
  }
  scene.Tone("again/clip0.ogg", ToneSpec{1, 48000, 0.1});  // a stem met twice
  scene.resources->ScanAssets();
  // Every file required by a slot, so the load pass loads them all, each walking the folder.
  std::vector<SlotSpec> slots;
  for (const std::string& f : files) slots.push_back(SlotSpec{f});
  scene.Source({0, 0, 0}, slots);
  scene.resources->LoadAllResources(true);
  for (int waited = 0; scene.resources->loadsInFlight.load() > 0 && waited < 10000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the workers finish the loads
  }
  ASSERT_EQ(scene.resources->loadsInFlight.load(), 0);

  std::lock_guard<std::mutex> guard(Quor::SoundTable.mutex);
  EXPECT_EQ(Quor::SoundTable.sounds.size(), files.size());
  for (int i = 0; i < 12; ++i) {
    const auto it = Quor::SoundTable.sounds.find("clip" + std::to_string(i));
    ASSERT_NE(it, Quor::SoundTable.sounds.end());
    u64 frames = 0;
    EXPECT_EQ(it->second.getLength(&frames, nullptr), Aural::Result::OK);
    EXPECT_EQ(frames, i == 0 ? 4800u : 2400u);  // "again/clip0.ogg" sorts first
  }
}

}  // namespace
