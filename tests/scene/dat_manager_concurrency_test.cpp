// Read-only ray casts from eight scheduler jobs at once, as the path finder's line-of-sight tests
// make them, on a tree the main thread does not change meanwhile: every job gets the answers a
// single thread gets.
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/Scheduler.h"
#include "scene/DATManager.h"

namespace {

using Core::Math::Vec3;

void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

TEST(DATManagerConcurrency, RayCastsFromEightJobsAgreeWithOneThread) {
  StartWorkersOnce();
  Quor::DATManager tree;
  std::mt19937 rng(99);
  std::uniform_real_distribution<f32> pos(-40.0f, 40.0f);
  std::uniform_real_distribution<f32> size(0.2f, 2.0f);
  for (u32 i = 0; i < 2000; ++i) {
    const u32 id = tree.GUIDToInternal(10000 + i);
    tree.Insert(id, Quor::AABB{{pos(rng), pos(rng), pos(rng)}, {size(rng), size(rng), size(rng)}});
  }
  std::vector<std::pair<Vec3, Vec3>> rays;
  for (int r = 0; r < 400; ++r) rays.push_back({{pos(rng), pos(rng), pos(rng)}, {pos(rng), pos(rng), pos(rng)}});
  std::vector<u64> expected;
  for (const auto& [o, d] : rays) expected.push_back(tree.RayCastWithin(o, d, 30.0f));

  constexpr int kJobs = 8;
  std::vector<std::vector<u64>> got(kJobs);
  Core::Scheduler& scheduler = Core::Scheduler::GetInstance();
  Core::Scheduler::Channel done;
  for (int j = 0; j < kJobs; ++j) {
    done.AddJob(std::make_shared<Core::Scheduler::CallableJob>(Core::Scheduler::JobOptions{1, 2, 2}, [&, j] {
      for (const auto& [o, d] : rays) got[j].push_back(tree.RayCastWithin(o, d, 30.0f));
    }));
  }
  ASSERT_TRUE(scheduler.PushJobs(done));
  scheduler.HelpUntilDone(done);
  for (int j = 0; j < kJobs; ++j) EXPECT_EQ(got[j], expected) << "job " << j;
}

}  // namespace
