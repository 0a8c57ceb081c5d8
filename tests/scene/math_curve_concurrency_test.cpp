// The curve system's passes as scheduler jobs: splines in four archetypes rebuilt by the
// workers and this thread at once, each from its own children.
#include <mutex>

#include <gtest/gtest.h>

#include "core/Scheduler.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "scene/MathCurve.h"
#include "support/SceneWorld.h"

namespace {

using Core::Math::Vec3;

// Every test of the fixture calls this, but the scheduler is one per process, so the once_flag
// keeps a second test from starting the same workers again.
void StartWorkersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::Scheduler& s = Core::Scheduler::GetInstance();
    for (u32 i = 1; i <= s.WorkerCount(); ++i) s.StartWorker(i);
  });
}

class ParallelCurveTest : public SceneTest::SceneWorld {
protected:
  void SetUp() override {
    StartWorkersOnce();
    SceneWorld::SetUp();
  }
};

TEST_F(ParallelCurveTest, EverySplineGetsItsOwnChildrenInAParallelPass) {
  std::vector<u64> splines;
  // The index picks the archetype: i = 0 is plain, 1 selected, 2 static, 3 both, then the pattern
  // repeats.
  for (int i = 0; i < 200; ++i) {
    const u64 id = Create("spline");
    ASSERT_TRUE(Zolt::World::AddComponent<Quor::CatmullRomSpline3D>(world, id));
    if (i % 2 == 1) Zolt::World::AddComponent<Tag_Selected>(world, id);
    if (i % 4 >= 2) Zolt::World::AddComponent<Zolt::Static>(world, id);
    // SetParent puts each new child first, so adding k = 3 down to 0 leaves the list in the order
    // 0, 1, 2, 3.
    for (int k = 4; k-- > 0;) {
      const u64 child = Create("point");
      TransformOf(child)->SetPosition({static_cast<f32>(i), static_cast<f32>(k), 0.0f});
      ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, id, child));
    }
    // Every third spline stays switched off. As 3 and 4 share no factor, each archetype holds both
    // kinds.
    Zolt::World::GetComponent<Quor::CatmullRomSpline3D>(world, id)->isUpdate = i % 3 != 0;
    splines.push_back(id);
  }
  Quor::MathCurve curve(world);
  curve.Update();
  for (std::size_t i = 0; i < splines.size(); ++i) {
    const auto* s = Zolt::World::GetComponent<Quor::CatmullRomSpline3D>(world, splines[i]);
    if (i % 3 == 0) {
      EXPECT_EQ(s->points[1], Vec3(5, 0, 0)) << i;
      continue;
    }
    // x names the owning spline and y the child's place, so a point taken from another spline's
    // children shows up here. Four points give one segment, from y = 1 to y = 2, hence the length
    // 1.
    EXPECT_EQ(s->points[1], Vec3(static_cast<f32>(i), 1.0f, 0.0f)) << i;
    EXPECT_NEAR(s->totalLength, 1.0f, 1e-3f) << i;
  }
  // Play start also takes in the splines whose isUpdate was clear, so no index is skipped below.
  curve.OnPlayInit();
  for (std::size_t i = 0; i < splines.size(); ++i) {
    const auto* s = Zolt::World::GetComponent<Quor::CatmullRomSpline3D>(world, splines[i]);
    EXPECT_FALSE(s->isUpdate) << i;
    EXPECT_EQ(s->points[3], Vec3(static_cast<f32>(i), 3.0f, 0.0f)) << i;
  }
}

}  // namespace
