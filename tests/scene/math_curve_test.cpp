// The curve system: a spline follows its children while isUpdate is set, keeps trailing default
// points with fewer than four children, is snapshotted and switched off at play start, and is
// left alone without children.
#include "scene/MathCurve.h"

#include <gtest/gtest.h>

#include "core/Event.h"
#include "ecs/World.h"
#include "scene/Hierarchy.h"
#include "support/SceneWorld.h"

namespace {

using Core::Math::Vec3;
using Quor::CatmullRomSpline3D;

class MathCurveTest : public SceneTest::SceneWorld {
protected:
  void SetUp() override {
    SceneWorld::SetUp();
    curve = std::make_unique<Quor::MathCurve>(world);
    curve->Init();
  }
  void TearDown() override {
    curve->Shutdown();
    curve.reset();
    SceneWorld::TearDown();
  }
  // An entity with a spline and children at `positions`.
  u64 SplineWithChildren(const std::vector<Vec3>& positions) {
    const u64 id = Create("spline");
    EXPECT_TRUE(Zolt::World::AddComponent<CatmullRomSpline3D>(world, id));
    // SetParent puts each new child first: add them last to first to keep their order.
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
      const u64 child = Create("point");
      TransformOf(child)->SetPosition(*p);
      EXPECT_TRUE(Quor::Hierarchy::SetParent(*world, id, child));
    }
    return id;
  }
  CatmullRomSpline3D* SplineOf(u64 id) { return Zolt::World::GetComponent<CatmullRomSpline3D>(world, id); }

  std::unique_ptr<Quor::MathCurve> curve;
};

TEST_F(MathCurveTest, ASplineFollowsItsChildrenWhileIsUpdateIsSet) {
  const u64 id = SplineWithChildren({{0, 0, 0}, {0, 2, 0}, {0, 4, 0}, {0, 6, 0}, {0, 8, 0}});
  curve->Update();
  EXPECT_EQ(SplineOf(id)->points[1], Vec3(5, 0, 0)) << "isUpdate clear: untouched";

  SplineOf(id)->isUpdate = true;
  curve->Update();
  const CatmullRomSpline3D& s = *SplineOf(id);
  ASSERT_EQ(s.points.size(), 5u);
  EXPECT_EQ(s.points[0], Vec3(0, 0, 0));
  EXPECT_EQ(s.points[4], Vec3(0, 8, 0));
  EXPECT_EQ(s.lengths.size(), 5u);
  EXPECT_NEAR(s.totalLength, 4.0f, 1e-3f) << "two segments of 2, measured";
}

TEST_F(MathCurveTest, TwoChildrenKeepTheTrailingDefaultPoints) {
  const u64 id = SplineWithChildren({{1, 1, 1}, {2, 2, 2}});
  SplineOf(id)->isUpdate = true;
  curve->Update();
  const CatmullRomSpline3D& s = *SplineOf(id);
  ASSERT_EQ(s.points.size(), 4u);
  EXPECT_EQ(s.points[0], Vec3(1, 1, 1));
  EXPECT_EQ(s.points[1], Vec3(2, 2, 2));
  EXPECT_EQ(s.points[2], Vec3(10, 0, 0));
  EXPECT_EQ(s.points[3], Vec3(15, 0, 0));
}

TEST_F(MathCurveTest, PlayStartSnapshotsEverySplineAndSwitchesUpdatingOff) {
  const u64 id = SplineWithChildren({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}});
  SplineOf(id)->isUpdate = true;
  Core::Event::Publish(PlayInit{});
  EXPECT_FALSE(SplineOf(id)->isUpdate);
  EXPECT_EQ(SplineOf(id)->points[1], Vec3(3, 0, 0));
  // Moving a child changes nothing from now on.
  const u64 firstChild = ChildrenOf(id).at(1);
  TransformOf(firstChild)->SetPosition({3, 7, 0});
  curve->Update();
  EXPECT_EQ(SplineOf(id)->points[1], Vec3(3, 0, 0));
}

TEST_F(MathCurveTest, ASplineWithoutChildrenIsNeverTouched) {
  const u64 id = Create("lonely");
  ASSERT_TRUE(Zolt::World::AddComponent<CatmullRomSpline3D>(world, id));
  SplineOf(id)->points = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
  SplineOf(id)->isUpdate = true;
  curve->Update();
  Core::Event::Publish(PlayInit{});
  EXPECT_EQ(SplineOf(id)->points.size(), 5u);
  EXPECT_TRUE(SplineOf(id)->isUpdate);
}

}  // namespace
