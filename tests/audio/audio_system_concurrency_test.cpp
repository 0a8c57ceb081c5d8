// The audio system's attenuation pass on the scheduler's workers: one job per archetype, each
// setting the volumes of its rows' channels while the others do the same.
#include <mutex>

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "audio/AudioSystem.h"
#include "core/Event.h"
#include "core/Scheduler.h"
#include "ecs/Tags.h"
#include "scene/PlayEvents.h"
#include "tests/audio/support/AudioScene.h"

namespace {

using TestSupport::AudioScene;
using TestSupport::SlotSpec;
using TestSupport::ToneSpec;

TEST(AudioSystemConcurrency, AttenuationJobsSetEveryChannelOnce) {
  Core::Scheduler& scheduler = Core::Scheduler::GetInstance();
  static std::once_flag once;
  // call_once keeps a repeated run in the same process from starting the workers twice.
  std::call_once(once, [&] {
    for (u32 i = 1; i <= scheduler.WorkerCount(); ++i) scheduler.StartWorker(i);
  });
  AudioScene scene;
  const std::string tone = scene.Tone("tone.ogg", ToneSpec{1, 48000, 1.0});
  scene.LoadBank();
  scene.Listener({0, 0, 0});
  std::vector<u64> ids;
  for (int i = 0; i < 32; ++i) {
    // Distances run from 0 to 7 with MaxDistance 8, so source 13 stands at 5 and must end at 1 -
    // 5/8 = 0.375.
    const u64 id = scene.Source({0, 0, static_cast<float>(i % 8)}, {SlotSpec{tone, true, true, true, true, 1.0f, 8.0f}});
    // The four mixes of Static and Tag_Selected put the sources into four archetypes of eight
    // each, which gives the pass several jobs to run side by side.
    if (i % 4 == 1) Zolt::World::AddComponent<Zolt::Static>(scene.world, id);
    if (i % 4 == 2) Zolt::World::AddComponent<Tag_Selected>(scene.world, id);
    if (i % 4 == 3) {
      Zolt::World::AddComponent<Zolt::Static>(scene.world, id);
      Zolt::World::AddComponent<Tag_Selected>(scene.world, id);
    }
    ids.push_back(id);
  }
  Core::Event::Publish(PlayInit{});
  // Twenty frames repeat the pass, giving the jobs many chances to overlap; the tones loop, so
  // their channels outlive the frames.
  for (int frame = 0; frame < 20; ++frame) {
    scene.Update();
    scene.Render(1.0 / 60.0);
  }
  for (int i = 0; i < 32; ++i) {
    float volume = -1.0f;
    ASSERT_EQ(scene.Slot(ids[i]).channel.getVolume(&volume), Aural::Result::OK);
    EXPECT_NEAR(volume, 1.0f - static_cast<float>(i % 8) / 8.0f, 1e-5f);
  }
}

}  // namespace
