// The light system: records of new lights, the per-frame copy (position, direction by kind,
// shadow flag, the fields), hiding and showing by the three hiding tags, the light optimizer's
// switch-offs undone by the next update, removal, and the Euler rotation of directions.
#include "graphics/LightSystem.h"

#include <string>

#include <gtest/gtest.h>

#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Transform.h"
#include "support/RenderWorld.h"

namespace {

using Core::Math::Vec3;
using Quor::Light;
using Quor::LightSystem;
using Quor::Transform;
using Vantor::LightType;

// The engine's own sine and cosine are series, exact to about 1e-6 at a quarter turn (and
// about 7e-3 off at half a turn).
constexpr f32 kSeriesEps = 2e-3f;

void ExpectNear(const Vec3& actual, const Vec3& expected, f32 eps = kSeriesEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

TEST(RotateByEuler, TurnsZThenYThenXAppliedLast) {
  struct Case {
    Vec3 angles;
    Vec3 v;
    Vec3 expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}},   {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 0}, {0, -1, 0}, {0, -1, 0}}, {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 90, 90}, {0, 1, 0}, {-1, 0, 0}}, {{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angles.x << ", " << c.angles.y << ", " << c.angles.z);
    ExpectNear(Vantor::RotateByEuler(c.angles, c.v), c.expected, 5e-3f);
  }
}

class LightSystemTest : public ::testing::Test {
protected:
  void SetUp() override { system.Init(); }
  void TearDown() override { system.Shutdown(); }

  u64 LightEntity() { return scene.Create<Transform, Light>(); }
  Light& LightOf(u64 id) { return *scene.Get<Light>(id); }
  Transform& TransformOf(u64 id) { return *scene.Get<Transform>(id); }
  Vantor::RenderLight& RecordOf(u64 id) { return *Vantor::GetLight(id); }

  VantorTest::RenderWorld scene;
  LightSystem system{scene.link};
};

TEST_F(LightSystemTest, ANewLightGetsAnEnabledPointRecordAtTheOrigin) {
  const u64 id = scene.CreateBare();
  ASSERT_TRUE(scene.Add<Transform>(id));
  TransformOf(id).SetPosition({5, 0, 0});
  ASSERT_TRUE(scene.Add<Light>(id));

  ASSERT_NE(Vantor::GetLight(id), nullptr);
  EXPECT_EQ(RecordOf(id).type, LightType::POINT);
  EXPECT_EQ(RecordOf(id).enabled, 1);
  EXPECT_EQ(RecordOf(id).position, Vec3(0, 0, 0));
  EXPECT_TRUE(LightOf(id).dirty);
  // Placed through the transform's setter: local and world agree, so light and gizmo coincide.
  EXPECT_EQ(TransformOf(id).Position, Vec3(0, 0, 0));
  EXPECT_EQ(TransformOf(id).LocalPosition, Vec3(0, 0, 0));

  const u64 inactive = scene.CreateBare();
  ASSERT_TRUE(scene.Add<Light>(inactive));
  EXPECT_EQ(RecordOf(inactive).enabled, 1) << "made from a default (active) component";
}

TEST_F(LightSystemTest, EveryFrameCopiesTheComponentAndTheTransform) {
  const u64 id = LightEntity();
  Light& l = LightOf(id);
  l.SetColor({1, 0.5f, 0, 1});
  l.SetIntensity(3.0f);
  l.SetRadius(25.0f);
  l.SetCutOff(20.0f);
  l.SetOuterCutOff(30.0f);
  l.SetCreateShadow(true);
  TransformOf(id).SetPosition({1, 2, 3});
  system.Update();

  const Vantor::RenderLight& r = RecordOf(id);
  EXPECT_EQ(r.position, Vec3(1, 2, 3));
  EXPECT_EQ(r.color, Color4(1, 0.5f, 0, 1));
  EXPECT_FLOAT_EQ(r.intensity, 3.0f);
  EXPECT_FLOAT_EQ(r.radius, 25.0f);
  EXPECT_FLOAT_EQ(r.cutOff, 20.0f);
  EXPECT_FLOAT_EQ(r.outerCutOff, 30.0f);
  EXPECT_EQ(r.createShadow, 1);
  EXPECT_EQ(r.direction, Vec3(-1, -1, -1)) << "a point light keeps its direction";
  EXPECT_EQ(LightOf(id).Direction, Vec3(-1, -1, -1));
  EXPECT_FALSE(LightOf(id).dirty);

  // The copy happens whether dirty or not.
  LightOf(id).Intensity = 9.0f;
  system.Update();
  EXPECT_FLOAT_EQ(RecordOf(id).intensity, 9.0f);
}

TEST_F(LightSystemTest, DirectionalLightsFollowTheRotationUnlessLocked) {
  const u64 id = LightEntity();
  LightOf(id).SetType(LightType::DIRECTIONAL);
  TransformOf(id).SetEulerAngles({0, 90, 0});
  system.Update();
  EXPECT_EQ(RecordOf(id).type, LightType::DIRECTIONAL);
  EXPECT_EQ(RecordOf(id).direction, Vec3(-1, -1, -1)) << "the kind acts on the direction a frame later";
  system.Update();
  ExpectNear(RecordOf(id).direction, {1, 0, 0});
  ExpectNear(LightOf(id).Direction, {1, 0, 0});

  LightOf(id).SetLockDirectionToCurrent(true);
  LightOf(id).SetLockedDirection({0, -1, 0});
  system.Update();
  ExpectNear(RecordOf(id).direction, {1, 0, 0});  // the lock is copied this frame
  system.Update();
  EXPECT_EQ(RecordOf(id).direction, Vec3(0, -1, 0));
  TransformOf(id).SetEulerAngles({45, 10, 0});
  system.Update();
  EXPECT_EQ(RecordOf(id).direction, Vec3(0, -1, 0)) << "whatever the rotation";
}

TEST_F(LightSystemTest, SpotLightsPointDownTheirRotatedAxis) {
  const u64 id = LightEntity();
  LightOf(id).SetType(LightType::SPOT);
  system.Update();
  system.Update();
  ExpectNear(RecordOf(id).direction, {0, -1, 0});
  TransformOf(id).SetEulerAngles({0, 0, 90});
  system.Update();
  ExpectNear(RecordOf(id).direction, {1, 0, 0});

  // Back to AMBIENT: the direction stays as the spot left it and no shadow flag is copied.
  LightOf(id).SetCreateShadow(true);
  LightOf(id).SetType(LightType::AMBIENT);
  system.Update();
  const Vec3 left = RecordOf(id).direction;
  EXPECT_EQ(RecordOf(id).createShadow, 1) << "copied while the record was still a spot";
  LightOf(id).SetCreateShadow(false);
  TransformOf(id).SetEulerAngles({0, 0, 0});
  system.Update();
  EXPECT_EQ(RecordOf(id).direction, left);
  EXPECT_EQ(RecordOf(id).createShadow, 1);
}

TEST_F(LightSystemTest, HidingTagsSwitchTheLightOffAndOnlyTheLastOneSwitchesItOn) {
  const u64 id = LightEntity();
  scene.Add<Zolt::Disabled>(id);
  EXPECT_EQ(RecordOf(id).enabled, 0);
  system.Update();
  EXPECT_EQ(RecordOf(id).enabled, 0) << "outside the query";
  scene.Remove<Zolt::Disabled>(id);
  EXPECT_EQ(RecordOf(id).enabled, 1);

  scene.Add<Zolt::MasterPrefab>(id);
  scene.Add<Zolt::Disabled>(id);
  scene.Remove<Zolt::Disabled>(id);
  EXPECT_EQ(RecordOf(id).enabled, 0) << "a prefab master never lights the scene";
  scene.Remove<Zolt::MasterPrefab>(id);
  EXPECT_EQ(RecordOf(id).enabled, 1);

  LightOf(id).SetIsActive(false);
  scene.Add<Zolt::MasterPrefabChild>(id);
  scene.Remove<Zolt::MasterPrefabChild>(id);
  EXPECT_EQ(RecordOf(id).enabled, 0) << "shown as IsActive says";
}

TEST_F(LightSystemTest, ALightMadeInAHiddenEntityStartsOff) {
  const u64 master = scene.Create<Transform, Light, Zolt::MasterPrefab>();
  EXPECT_EQ(RecordOf(master).enabled, 0);
  const u64 child = scene.Create<Transform, Light, Zolt::MasterPrefabChild>();
  EXPECT_EQ(RecordOf(child).enabled, 0);
  system.Update();
  EXPECT_EQ(RecordOf(master).enabled, 0);
}

// The light optimizer (in the light passes) switches lights off; it never switches one on. The
// next update switches every active light on again before the passes thin them out anew.
TEST_F(LightSystemTest, ALightTheOptimizerSwitchedOffIsOnAgainAfterTheNextUpdate) {
  const u64 active = LightEntity();
  const u64 inactive = LightEntity();
  LightOf(inactive).SetIsActive(false);
  system.Update();
  ASSERT_EQ(RecordOf(active).enabled, 1);
  ASSERT_EQ(RecordOf(inactive).enabled, 0);

  RecordOf(active).enabled = 0;  // as the optimizer leaves a light outside the radius
  system.Update();
  EXPECT_EQ(RecordOf(active).enabled, 1);
  EXPECT_EQ(RecordOf(inactive).enabled, 0);
}

// A light stored in a sub-scene comes back through its entity record: the origin the system
// places a new light at is overwritten by the stored transform read after it.
TEST_F(LightSystemTest, ALightReadFromARecordShinesFromItsStoredPlace) {
  const u64 id = LightEntity();
  LightOf(id).SetType(LightType::SPOT);
  LightOf(id).SetIntensity(2.0f);
  LightOf(id).SetColor({1, 0, 0, 1});
  LightOf(id).SetCreateShadow(true);
  TransformOf(id).SetLocalPosition({5, 0, 0});
  const std::string text = scene.WriteRecord(id);
  scene.world->entityManager.DestroyEntityNow(id);
  ASSERT_EQ(Vantor::GetLight(id), nullptr);

  ASSERT_EQ(scene.ReadRecord(text), id);
  EXPECT_EQ(LightOf(id).Type, LightType::SPOT);
  EXPECT_EQ(TransformOf(id).Position, Vec3(5, 0, 0));
  system.Update();
  system.Update();
  const Vantor::RenderLight& r = RecordOf(id);
  EXPECT_EQ(r.position, Vec3(5, 0, 0));
  EXPECT_EQ(r.type, LightType::SPOT);
  EXPECT_FLOAT_EQ(r.intensity, 2.0f);
  EXPECT_EQ(r.color, Color4(1, 0, 0, 1));
  EXPECT_EQ(r.createShadow, 1);
  ExpectNear(r.direction, {0, -1, 0});
}

TEST_F(LightSystemTest, RecordsGoWithTheComponentOrTheEntity) {
  const u64 a = LightEntity();
  const u64 b = LightEntity();
  scene.Remove<Light>(a);
  EXPECT_EQ(Vantor::GetLight(a), nullptr);
  scene.world->entityManager.DestroyEntityNow(b);
  EXPECT_EQ(Vantor::GetLight(b), nullptr);
  EXPECT_TRUE(Vantor::lights.empty());

  system.Shutdown();
  LightEntity();
  EXPECT_TRUE(Vantor::lights.empty()) << "unsubscribed";
}

}  // namespace
