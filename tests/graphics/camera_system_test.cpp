// The camera system: the editor camera and the light settings at start-up, records and fogs of
// new cameras, the main camera and its switch, orbiting and following cameras, removal, window
// resizes, the light optimizer's centre of attention, and bad clipping planes drawn clamped.
#include "graphics/CameraSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "core/WindowEvents.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Transform.h"
#include "support/TestFiles.h"
#include "support/RenderWorld.h"

namespace {

using Core::Math::Vec3;
using Quor::Camera;
using Quor::CameraSystem;
using Quor::Transform;

// Wide enough for float error from sines and cosines: a component that should be exactly 0 after a
// 90 degree turn comes out tiny but not zero.
constexpr f32 kEps = 1e-4f;

// Compares component by component with non-fatal checks, so one failure still reports the other
// axes. Values that are stored rather than computed are compared with == instead.
void ExpectNear(const Vec3& actual, const Vec3& expected, f32 eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// Returns a copy, so a caller holds the list as it was at the call.
std::vector<u64> GameViewCameras() { return Vantor::frameBufferCameras[Vantor::kGameViewFrameBuffer]; }

// Init is left to each test because some of them change scene.settings or editorShown first, and
// Init reads those.
class CameraSystemTest : public ::testing::Test {
protected:
  // Also runs after a test that has already shut the system down itself, so Shutdown has to
  // tolerate a second call.
  void TearDown() override { system.Shutdown(); }

  u64 CameraEntity() { return scene.Create<Transform, Camera>(); }
  // Dereferences without a check: the entity must still have its Camera.
  Camera& CameraOf(u64 id) { return *scene.Get<Camera>(id); }
  Transform& TransformOf(u64 id) { return *scene.Get<Transform>(id); }

  // Must stay declared before system, which is built from scene.link and is destroyed first.
  VantorTest::RenderWorld scene;
  CameraSystem system{scene.link};
};

TEST_F(CameraSystemTest, StartUpMakesTheEditorCameraAndCopiesTheLightSettings) {
  scene.editorShown = true;
  scene.settings.UseLightOptimizer = true;
  scene.settings.centerOfAttentionRadius = 12.0f;
  scene.settings.TurnOffAllLights = true;
  scene.settings.ShadowRadius = 30.0f;
  system.Init();
  // An id of 0 means no camera. The editor camera has its own view and does not count as the main
  // camera.
  EXPECT_EQ(system.mainCamera, 0u);
  const u64 editor = Vantor::GetFrameBufferCamera(Vantor::kEditorViewFrameBuffer);
  ASSERT_NE(editor, 0u);
  const Vantor::RenderCamera* record = Vantor::GetCamera(editor);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, 1600);
  EXPECT_EQ(record->height, 900);
  EXPECT_EQ(record->projectionChanged, 1);
  EXPECT_TRUE(GameViewCameras().empty());
  EXPECT_TRUE(Vantor::useLightOptimizer);
  EXPECT_FLOAT_EQ(Vantor::centerOfAttentionRadius, 12.0f);
  EXPECT_TRUE(Vantor::turnOffAllLights);
  EXPECT_FLOAT_EQ(Vantor::shadowRadius, 30.0f);

  // Without the editor there is no editor camera.
  VantorTest::RenderWorld other;
  // The renderer state is global and the fixture's system is still running, so this also shows
  // that its editor camera does not linger in the view once the second world is set up. TearDown
  // covers only the fixture's system, hence the explicit Shutdown below.
  CameraSystem hidden{other.link};
  hidden.Init();
  EXPECT_EQ(Vantor::GetFrameBufferCamera(Vantor::kEditorViewFrameBuffer), 0u);
  hidden.Shutdown();
}

TEST_F(CameraSystemTest, TheFirstCameraBecomesTheMainCameraAndSitsAtTheRecordsEye) {
  system.Init();
  // The components are added one by one so that the transform already has a position when the
  // camera arrives. Adding the camera replaces (5, 0, 0) with (0, 0, 10), which is DistFromTgt
  // along z.
  const u64 id = scene.CreateBare();
  ASSERT_TRUE(scene.Add<Transform>(id));
  TransformOf(id).SetPosition({5, 0, 0});
  ASSERT_TRUE(scene.Add<Camera>(id));

  // No Update has run yet: adding the component is enough to make the record, claim the main role
  // and fill the game view.
  EXPECT_EQ(GameViewCameras(), std::vector<u64>{id});
  EXPECT_EQ(system.mainCamera, id);
  const Camera& c = CameraOf(id);
  EXPECT_TRUE(c.SetThisAsMainCamera);
  EXPECT_EQ(c.MainCameraID, id);
  EXPECT_TRUE(c.dirty);
  EXPECT_EQ(c.Width, 1600u);
  EXPECT_FLOAT_EQ(c.DistFromTgt, 10.0f);
  ASSERT_NE(Vantor::GetCamera(id), nullptr);

  // The transform is placed through its setter, so its local and world parts agree.
  const Transform& t = TransformOf(id);
  EXPECT_EQ(t.Position, Vec3(0, 0, 10));
  EXPECT_EQ(t.LocalPosition, Vec3(0, 0, 10));
  EXPECT_EQ(t.ChangedThisFrame, 1);

  // A second camera is not the main camera.
  const u64 second = CameraEntity();
  EXPECT_EQ(GameViewCameras(), std::vector<u64>{id});
  EXPECT_FALSE(CameraOf(second).SetThisAsMainCamera);
}

TEST_F(CameraSystemTest, EveryCameraGetsAFogOfTheSettingsOfItsMoment) {
  scene.settings.IsFogOn = true;
  scene.settings.FogMaxDist = 50.0f;
  scene.settings.FogMinDist = 5.0f;
  scene.settings.FogColor = {0.1f, 0.2f, 0.3f, 1.0f};
  system.Init();
  const u64 first = CameraEntity();
  // Changed between the two cameras: the first fog must keep 50 while the second gets 80, so a fog
  // is a snapshot and not a live view of the settings.
  scene.settings.FogMaxDist = 80.0f;
  const u64 second = CameraEntity();

  ASSERT_EQ(Vantor::cameraFogs.count(first), 1u);
  ASSERT_EQ(Vantor::cameraFogs.count(second), 1u);
  const Vantor::FogSettings& a = Vantor::fogs[static_cast<u32>(Vantor::cameraFogs[first])];
  const Vantor::FogSettings& b = Vantor::fogs[static_cast<u32>(Vantor::cameraFogs[second])];
  EXPECT_EQ(a.on, 1);
  EXPECT_FLOAT_EQ(a.maxDistance, 50.0f);
  EXPECT_FLOAT_EQ(a.minDistance, 5.0f);
  EXPECT_EQ(a.color, Color4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_FLOAT_EQ(b.maxDistance, 80.0f);
  EXPECT_NE(Vantor::cameraFogs[first], Vantor::cameraFogs[second]);

  // A camera's fog goes with it.
  const i32 fog = Vantor::cameraFogs[first];
  scene.Remove<Camera>(first);
  EXPECT_EQ(Vantor::cameraFogs.count(first), 0u);
  EXPECT_EQ(Vantor::fogs.count(static_cast<u32>(fog)), 0u);
}

// A camera stored in a sub-scene comes back through its entity record: the defaults the
// system writes when the component is added are overwritten by the stored values read after.
TEST_F(CameraSystemTest, ACameraReadFromARecordKeepsItsStoredSettings) {
  system.Init();
  const u64 id = CameraEntity();
  Camera& c = CameraOf(id);
  c.SetFOV(45.0f);
  c.SetWidth(800);
  c.SetHeight(600);
  c.SetNearPlane(0.5f);
  c.SetDistFromTgt(4.0f);
  TransformOf(id).SetLocalPosition({0, 5, 20});
  // The entity is destroyed after writing so that its id is free again. The record carries the id,
  // and reading it must bring back the same one.
  const std::string text = scene.WriteRecord(id);
  scene.world->entityManager.DestroyEntityNow(id);
  ASSERT_EQ(Vantor::GetCamera(id), nullptr);

  ASSERT_EQ(scene.ReadRecord(text), id);
  const Camera& back = CameraOf(id);
  EXPECT_FLOAT_EQ(back.FOV, 45.0f);
  EXPECT_EQ(back.Width, 800u);
  EXPECT_FLOAT_EQ(back.DistFromTgt, 4.0f);
  EXPECT_TRUE(back.SetThisAsMainCamera);
  EXPECT_EQ(TransformOf(id).Position, Vec3(0, 5, 20)) << "the stored transform wins over the eye";
  EXPECT_EQ(GameViewCameras(), std::vector<u64>{id});

  // The renderer's record takes the component's values during Update, so it is compared only after
  // this pass.
  system.Update();
  const Vantor::RenderCamera& r = *Vantor::GetCamera(id);
  EXPECT_FLOAT_EQ(r.fov, 45.0f);
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, 600);
  EXPECT_FLOAT_EQ(r.nearPlane, 0.5f);
  ExpectNear(r.eye, {0, 5, 20});
}

TEST_F(CameraSystemTest, ASecondCameraClaimingTheMainRoleTakesTheGameView) {
  system.Init();
  const u64 first = CameraEntity();
  const u64 second = CameraEntity();
  // Lets the first camera's own claim, made when it was added, settle before the second one
  // claims.
  system.Update();
  EXPECT_EQ(GameViewCameras(), std::vector<u64>{first});
  EXPECT_EQ(CameraOf(second).MainCameraID, first);

  CameraOf(second).SetSetThisAsMainCamera(true);
  system.Update();
  EXPECT_EQ(GameViewCameras(), std::vector<u64>{second});
  EXPECT_EQ(system.mainCamera, second);
  EXPECT_EQ(CameraOf(second).MainCameraID, second);
  EXPECT_TRUE(CameraOf(second).SetThisAsMainCamera);

  // The switch comes after the pass over the cameras, so the old main camera drops its flag and
  // learns the new id only in the following pass.
  system.Update();
  EXPECT_FALSE(CameraOf(first).SetThisAsMainCamera) << "only the main camera keeps the flag";
  EXPECT_EQ(CameraOf(first).MainCameraID, second);
  EXPECT_TRUE(CameraOf(second).SetThisAsMainCamera);
  EXPECT_FALSE(CameraOf(second).dirty);
}

// Two claims in one frame, from cameras in different archetypes (so from different jobs): the
// switch happens after the pass, one claimant wins, and the game view holds one first camera.
TEST_F(CameraSystemTest, SimultaneousClaimsEndWithOneMainCamera) {
  system.Init();
  const u64 first = CameraEntity();
  const u64 a = scene.Create<Transform, Camera>();
  // The extra Static component puts this camera in another archetype than a.
  const u64 b = scene.Create<Transform, Camera, Zolt::Static>();
  system.Update();  // the first camera's own claim (it was made the main camera) is done
  ASSERT_EQ(system.mainCamera, first);
  CameraOf(a).SetSetThisAsMainCamera(true);
  CameraOf(b).SetSetThisAsMainCamera(true);
  system.Update();
  // The higher id wins, whichever job finishes first, so the outcome does not depend on
  // scheduling.
  const u64 winner = std::max(a, b);
  const u64 loser = std::min(a, b);
  EXPECT_EQ(GameViewCameras(), std::vector<u64>{winner});
  EXPECT_EQ(system.mainCamera, winner);
  system.Update();
  EXPECT_FALSE(CameraOf(loser).SetThisAsMainCamera);
  EXPECT_EQ(CameraOf(loser).MainCameraID, winner);
  EXPECT_EQ(CameraOf(first).MainCameraID, winner);
  EXPECT_TRUE(CameraOf(winner).SetThisAsMainCamera);
}

// With the target at the origin, distance 10, pitch 0 and yaw 90, the eye is (10 sin 90, 0, 10 cos
// 90) = (10, 0, 0). Forward points back to the origin, and right is forward cross up = (0, 0, -1).
TEST_F(CameraSystemTest, AnOrbitingCameraSitsOnItsSphereFacingTheTarget) {
  system.Init();
  const u64 id = CameraEntity();
  Camera& c = CameraOf(id);
  c.SetUseTarget(true);
  c.OrbitPitch = 0.0f;
  c.OrbitYaw = 90.0f;
  system.Update();
  const Vantor::RenderCamera& r = *Vantor::GetCamera(id);
  ExpectNear(r.eye, {10, 0, 0});
  ExpectNear(r.forward, {-1, 0, 0});
  ExpectNear(r.right, {0, 0, -1});
  ExpectNear(r.up, {0, 1, 0});
  const Transform& t = TransformOf(id);
  ExpectNear(t.Position, {10, 0, 0});
  ExpectNear(t.LocalPosition, {10, 0, 0});
  ExpectNear(t.EulerAngles, {0, 90, 0});

  system.Update();
  ExpectNear(CameraOf(id).ForwardVec, {-1, 0, 0});  // the basis is written back

  // A pitch of 30 degrees lifts the eye below the target's horizon (the pitch is negated).
  CameraOf(id).OrbitPitch = 30.0f;
  CameraOf(id).OrbitYaw = 0.0f;
  system.Update();
  // 0.5235988 is 30 degrees in radians: y is -10 sin 30 = -5 and z is 10 cos 30, about 8.66.
  ExpectNear(Vantor::GetCamera(id)->eye, {0, -5.0f, 10.0f * std::cos(0.5235988f)});
}

TEST_F(CameraSystemTest, ANewOrbitDistanceTakesEffectOneFrameLater) {
  system.Init();
  const u64 id = CameraEntity();
  CameraOf(id).SetUseTarget(true);
  system.Update();
  ExpectNear(Vantor::GetCamera(id)->eye, {0, 0, 10});
  CameraOf(id).SetDistFromTgt(20.0f);
  // This pass still places the eye with the old distance of 10, and only the next one uses 20.
  // Orbit angles, by contrast, act in the same pass.
  system.Update();
  ExpectNear(Vantor::GetCamera(id)->eye, {0, 0, 10});
  system.Update();
  ExpectNear(Vantor::GetCamera(id)->eye, {0, 0, 20});
  ExpectNear(TransformOf(id).Position, {0, 0, 20});
}

TEST_F(CameraSystemTest, AFollowingCameraLooksAlongItsTransform) {
  system.Init();
  const u64 id = CameraEntity();
  TransformOf(id).SetPosition({1, 2, 3});
  system.Update();
  const Vantor::RenderCamera& r = *Vantor::GetCamera(id);
  ExpectNear(r.eye, {1, 2, 3});
  // The target lies DistFromTgt ahead of the eye: (1, 2, 3) + 10 * (0, 0, -1) = (1, 2, -7).
  ExpectNear(r.target, {1, 2, -7});
  ExpectNear(r.forward, {0, 0, -1});

  // Turned by 90 degrees about y, the camera looks along -x after one settling frame.
  TransformOf(id).SetEulerAngles({0, 90, 0});
  system.Update();
  system.Update();
  ExpectNear(Vantor::GetCamera(id)->eye, {1, 2, 3}, 1e-3f);
  ExpectNear(Vantor::GetCamera(id)->forward, {-1, 0, 0}, 1e-3f);
}

TEST_F(CameraSystemTest, ACameraWithoutHeightKeepsFiniteMatrices) {
  system.Init();
  const u64 id = CameraEntity();
  // A zero height would make the width to height ratio a division by zero. The record keeps the 0,
  // and the projection matrix has to cope with it.
  CameraOf(id).SetHeight(0);
  system.Update();
  Vantor::RenderCamera& r = *Vantor::GetCamera(id);
  EXPECT_EQ(r.height, 0);
  for (f32 e : r.GetProjectionMatrix().m) EXPECT_TRUE(std::isfinite(e));
}

TEST_F(CameraSystemTest, ABadFrustumIsDrawnClampedWithOneWarningPerCamera) {
  system.Init();
  const u64 bad = CameraEntity();
  const u64 other = CameraEntity();
  VantorTest::AppLogCapture log;
  CameraOf(bad).SetNearPlane(0.0f);
  CameraOf(bad).SetFOV(180.0f);
  // Far equal to near leaves the frustum no depth, a different fault from the near plane of 0 and
  // the flat 180 degree angle of the other camera.
  CameraOf(other).SetFarPlane(CameraOf(other).NearPlane);
  for (int frame = 0; frame < 3; ++frame) {
    // A camera that is not dirty is not copied, so without this the single warning would prove
    // nothing about repeated copies.
    CameraOf(bad).dirty = true;  // copied again every frame
    CameraOf(other).dirty = true;
    system.Update();
  }
  const Vantor::RenderCamera& r = *Vantor::GetCamera(bad);
  EXPECT_FLOAT_EQ(r.nearPlane, Vantor::kMinNearPlane);
  EXPECT_FLOAT_EQ(r.fov, Vantor::kMaxFieldOfView);
  EXPECT_FLOAT_EQ(CameraOf(bad).NearPlane, 0.0f) << "the component keeps what its file says";
  EXPECT_FLOAT_EQ(CameraOf(bad).FOV, 180.0f);
  EXPECT_GT(Vantor::GetCamera(other)->farPlane, Vantor::GetCamera(other)->nearPlane);

  const std::string text = log.Text();
  // Counts the occurrences of a text by searching on from one character past the last hit.
  auto count = [&text](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Camera " + std::to_string(bad) + ": NearPlane 0, FarPlane 100 and FOV 180 make no view"), 1u)
      << text;
  // The colon after the id keeps a camera with id 1 from matching the message of a camera with id
  // 12.
  EXPECT_EQ(count("Camera " + std::to_string(other) + ": "), 1u) << text;
}

TEST_F(CameraSystemTest, RemovingTheMainCameraEmptiesTheGameView) {
  system.Init();
  const u64 first = CameraEntity();
  const u64 second = CameraEntity();
  // The remaining camera is not promoted: the main role stays empty until some camera claims it.
  scene.Remove<Camera>(first);
  EXPECT_EQ(system.mainCamera, 0u);
  EXPECT_TRUE(GameViewCameras().empty());
  EXPECT_EQ(Vantor::GetCamera(first), nullptr);
  EXPECT_NE(Vantor::GetCamera(second), nullptr);

  // Destroying the whole entity must clean up the record just as removing the component does.
  scene.world->entityManager.DestroyEntityNow(second);
  EXPECT_EQ(Vantor::GetCamera(second), nullptr);
  EXPECT_TRUE(Vantor::cameras.empty());
}

TEST_F(CameraSystemTest, AWindowResizeReachesTheRenderer) {
  system.Init();
  Core::Event::Publish(WindowResizeEvent{1024, 600});
  // Checked without an Update in between: the resize is handled while the event is being
  // published.
  EXPECT_EQ(Vantor::windowSize, (Vantor::PixelSize{1024, 600}));
  system.Shutdown();
  Core::Event::Publish(WindowResizeEvent{800, 500});
  EXPECT_EQ(Vantor::windowSize, (Vantor::PixelSize{1024, 600})) << "unsubscribed";
}

TEST_F(CameraSystemTest, TheCentreOfAttentionIsTheEditorEyeOrTheMainCamera) {
  scene.editorShown = true;
  system.Init();
  Vantor::RenderCamera& editor = *Vantor::GetCamera(Vantor::GetFrameBufferCamera(Vantor::kEditorViewFrameBuffer));
  // Written directly into the renderer's record, and the Update below must leave it as it is.
  editor.eye = {7, 8, 9};
  const u64 id = CameraEntity();
  system.Update();
  EXPECT_EQ(Vantor::centerOfAttention, Vec3(7, 8, 9)) << "not playing: the editor camera";

  scene.playing = true;
  TransformOf(id).SetPosition({-3, 1, 4});
  system.Update();
  EXPECT_EQ(Vantor::centerOfAttention, Vec3(-3, 1, 4)) << "playing: the main camera's entity";

  // Removes only the camera. The entity and its transform remain, but without a main camera the
  // centre is no longer updated.
  scene.Remove<Camera>(id);
  system.Update();
  EXPECT_EQ(Vantor::centerOfAttention, Vec3(-3, 1, 4)) << "no main camera: kept";
}

}  // namespace
