// The renderer's camera and light records: the record defaults, the projection, UI matrices and
// look-at against hand-computed values, the frustum that bad clipping planes and fields of view
// are drawn with, orbiting, the screen-to-world point, the frustum planes against points and
// boxes inside and outside the view, the instance cull test, and the shadow target lists.
#include "graphics/LightsCameras.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/MathFunctions.h"
#include "graphics/GeometryInstance.h"
#include "graphics/RendererState.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Core::Math::Vec4;
using Vantor::RenderCamera;

// This is an absolute tolerance, suited to values around 10 and below. The plane distances further
// down pass looser ones of their own.
constexpr f32 kEps = 1e-4f;

void ExpectNear(const Vec3& actual, const Vec3& expected, f32 eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// Column-major translation by t.
Mat4x4 Translation(const Vec3& t) {
  Mat4x4 m = Mat4x4::Identity();
  // Element (row, column) is stored at column * 4 + row, so 12 to 14 are the top three entries of
  // the fourth column. Translation({25, 0, 0}) therefore sets m[12] to 25.
  m.m[12] = t.x;
  m.m[13] = t.y;
  m.m[14] = t.z;
  return m;
}

// p through the column-major transform m (w = 1).
Vec3 Apply(const Mat4x4& m, const Vec3& p) {
  // The resulting w is dropped without a division. That is right for views, translations and the
  // orthographic UI projection, but a perspective matrix needs the division, which the bad-frustum
  // test does itself.
  const Vec4 r = Vantor::TransformColumnMajor(m, Vec4(p, 1.0f));
  return {r.x, r.y, r.z};
}

TEST(RenderRecords, DefaultsOfBothRecords) {
  const RenderCamera c;
  EXPECT_EQ(c.width, 1600);
  EXPECT_EQ(c.height, 900);
  EXPECT_FLOAT_EQ(c.nearPlane, 0.1f);
  EXPECT_FLOAT_EQ(c.farPlane, 100.0f);
  EXPECT_FLOAT_EQ(c.fov, 30.0f);
  EXPECT_FLOAT_EQ(c.orbitRadius, 10.0f);
  EXPECT_EQ(c.eye, Vec3(0, 0, 10));
  EXPECT_EQ(c.target, Vec3(0, 0, 0));
  EXPECT_EQ(c.forward, Vec3(0, 0, -1));
  EXPECT_EQ(c.projection, Mat4x4::Identity());
  EXPECT_EQ(c.uiProjection, Mat4x4());
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(c.viewChanged, 1);
  // The flag starts raised so that the first GetProjectionMatrix builds a matrix from the fields
  // instead of handing back the stored identity.
  EXPECT_EQ(c.projectionChanged, 1);

  const Vantor::RenderLight l;
  EXPECT_EQ(l.enabled, 1);
  EXPECT_EQ(l.type, Vantor::LightType::POINT);
  EXPECT_EQ(l.direction, Vec3(-1, -1, -1));
  EXPECT_FLOAT_EQ(l.cutOff, 12.5f);
  EXPECT_FLOAT_EQ(l.outerCutOff, 15.0f);
  EXPECT_FLOAT_EQ(l.linear, 0.09f);
  EXPECT_EQ(l.createShadow, 0);
}

TEST(CameraMatrices, TheDefaultProjectionMatchesTheHandComputedOne) {
  RenderCamera c;
  const Mat4x4& p = c.GetProjectionMatrix();
  // t = 0.1 tan(30 deg) = 0.057735, r = t * 16 / 9 = 0.102640.
  const f32 expected[16] = {0.974279f, 0, 0, 0, 0, 1.732051f, 0, 0, 0, 0, -100.1f / 99.9f, -1, 0, 0, -20.0f / 99.9f, 0};
  // The field of view acts as the angle from the view axis to the top edge, since t is near *
  // tan(fov) with no halving: 30 degrees opens the picture by 60. Elements 0 and 5 are near / r
  // and near / t, 0.1 / 0.102640 and 0.1 / 0.057735. The -1 in element 11 puts the distance in
  // front of the eye into w.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p.m[i], expected[i], kEps) << "element " << i;
  EXPECT_EQ(c.projectionChanged, 1) << "the geometry pass clears the flag";

  // With the flag clear the stored projection is returned whatever the fields say.
  c.projectionChanged = 0;
  c.fov = 60.0f;
  // Element 5 is still 1 / tan(30 deg) although fov is now 60. Code that changes a frustum field
  // must therefore raise projectionChanged, or the old picture stays; after that the element falls
  // to 1 / tan(60 deg), about 0.577.
  EXPECT_NEAR(c.GetProjectionMatrix().m[5], 1.732051f, kEps);
  c.projectionChanged = 1;
  EXPECT_NEAR(c.GetProjectionMatrix().m[5], 1.0f / std::tan(60.0f * Vantor::kDegreesToRadians), kEps);
}

TEST(CameraMatrices, APictureWithoutHeightGivesFiniteMatrices) {
  for (const std::pair<i32, i32>& size : std::initializer_list<std::pair<i32, i32>>{{1600, 0}, {0, 900}, {0, 0}, {-5, 900}}) {
    SCOPED_TRACE(size.first);
    RenderCamera c;
    c.width = size.first;
    c.height = size.second;
    // One size that is zero or negative is enough for the ratio to fall back to 1. Dividing would
    // give infinity or NaN for a zero height and a negative, mirroring ratio for the width of -5.
    EXPECT_FLOAT_EQ(c.AspectRatio(), 1.0f);
    const Mat4x4 p = c.GetProjectionMatrix();
    const Mat4x4 ui = c.GetUIProjectionMatrix();
    const Vec3 point = c.ScreenToWorldRay(10.0f, 20.0f);
    for (int i = 0; i < 16; ++i) {
      EXPECT_TRUE(std::isfinite(p.m[i])) << i;
      EXPECT_TRUE(std::isfinite(ui.m[i])) << i;
    }
    EXPECT_NEAR(p.m[0], p.m[5], kEps) << "drawn square";
    EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z));
    // This applies to the 0 x 0 case. With no picture in either direction, pixel (10, 20) is
    // answered as if it were the centre: 0.1 in front of the eye at z = 10.
    if (size.first <= 0 && size.second <= 0) ExpectNear(point, {0, 0, 9.9f});
  }
}

// Clipping planes and fields of view that make no frustum, and the frustum they are drawn with.
struct BadFrustum {
  const char* name;
  f32 nearPlane, farPlane, fov;              // as a component or a script set them
  f32 drawnNear, drawnFar, drawnFov;         // what the record is drawn with
};

// NaN makes every ordered comparison false, so a clamp built from plain less-than tests can let it
// through. That is why the table has rows for it in each field.
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

// The near plane is settled first and the far plane is judged against the result. A far plane that
// is not beyond it becomes near + 100: 1 and 1 give 101, 50 and 1 give 150, and two zeros give
// kMinNearPlane + 100. NaN turns into the default for near (0.1) and fov (30), but for far it also
// becomes near + 100, hence 100.1 and not the default 100. Infinities stop at the upper limits.
const BadFrustum kBadFrustums[] = {
    {"NearEqualsFar", 1.0f, 1.0f, 30.0f, 1.0f, 101.0f, 30.0f},
    {"FarBeforeNear", 50.0f, 1.0f, 30.0f, 50.0f, 150.0f, 30.0f},
    {"NearZero", 0.0f, 100.0f, 30.0f, Vantor::kMinNearPlane, 100.0f, 30.0f},
    {"NearNegative", -2.0f, 100.0f, 30.0f, Vantor::kMinNearPlane, 100.0f, 30.0f},
    {"BothZero", 0.0f, 0.0f, 30.0f, Vantor::kMinNearPlane, Vantor::kMinNearPlane + 100.0f, 30.0f},
    {"FovZero", 0.1f, 100.0f, 0.0f, 0.1f, 100.0f, Vantor::kMinFieldOfView},
    {"FovNegative", 0.1f, 100.0f, -30.0f, 0.1f, 100.0f, Vantor::kMinFieldOfView},
    {"FovQuarterTurn", 0.1f, 100.0f, 90.0f, 0.1f, 100.0f, Vantor::kMaxFieldOfView},
    {"Fov180", 0.1f, 100.0f, 180.0f, 0.1f, 100.0f, Vantor::kMaxFieldOfView},
    {"NearNaN", kNaN, 100.0f, 30.0f, 0.1f, 100.0f, 30.0f},
    {"FarNaN", 0.1f, kNaN, 30.0f, 0.1f, 100.1f, 30.0f},
    {"FovNaN", 0.1f, 100.0f, kNaN, 0.1f, 100.0f, 30.0f},
    {"FarInfinite", 0.1f, kInf, 30.0f, 0.1f, Vantor::kMaxFarPlane, 30.0f},
    {"AllInfinite", kInf, kInf, kInf, Vantor::kMaxNearPlane, Vantor::kMaxFarPlane, Vantor::kMaxFieldOfView},
    {"AllNaN", kNaN, kNaN, kNaN, 0.1f, 100.1f, 30.0f},
};

class CameraBadFrustumTest : public ::testing::TestWithParam<BadFrustum> {};

TEST_P(CameraBadFrustumTest, IsDrawnWithTheNearestFrustumAndFiniteMatrices) {
  const BadFrustum& b = GetParam();
  RenderCamera c;
  c.nearPlane = b.nearPlane;
  c.farPlane = b.farPlane;
  c.fov = b.fov;
  // A new record has the flag raised, so it is cleared to prove that ClampFrustum raises it. If it
  // stayed clear, GetProjectionMatrix would go on returning the matrix of the old frustum.
  c.projectionChanged = 0;
  EXPECT_TRUE(c.ClampFrustum());
  EXPECT_FLOAT_EQ(c.nearPlane, b.drawnNear);
  EXPECT_FLOAT_EQ(c.farPlane, b.drawnFar);
  EXPECT_FLOAT_EQ(c.fov, b.drawnFov);
  EXPECT_EQ(c.projectionChanged, 1) << "the projection is rebuilt";
  // Clamped values must themselves pass the check. Otherwise each call would raise the flag again
  // and the projection would be rebuilt every time.
  EXPECT_FALSE(c.ClampFrustum()) << "a clamped frustum stays as it is";

  const Mat4x4 p = c.GetProjectionMatrix();
  const Mat4x4 ui = c.GetUIProjectionMatrix();
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(std::isfinite(p.m[i])) << "projection " << i;
    EXPECT_TRUE(std::isfinite(ui.m[i])) << "UI projection " << i;
  }
  // A perspective that keeps what lies in front: depth maps near to -1 and far to +1.
  EXPECT_GT(p.m[0], 0.0f);
  EXPECT_GT(p.m[5], 0.0f);
  // The camera looks along -z, so a point at distance d has z = -d and its clip w is d. For near
  // 50 and far 150, elements 10 and 14 are -2 and -150: the near point gives (100 - 150) / 50 = -1
  // and the far point (300 - 150) / 150 = 1.
  const Vec4 nearPoint = Vantor::TransformColumnMajor(p, Vec4(0.0f, 0.0f, -c.nearPlane, 1.0f));
  const Vec4 farPoint = Vantor::TransformColumnMajor(p, Vec4(0.0f, 0.0f, -c.farPlane, 1.0f));
  // The tolerance is wide because the table goes to the limits of the planes, where far / near is
  // large and single precision loses digits.
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-2f);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-2f);
  // This is the middle of the default 1600 x 900 picture; the bad values were in the planes and
  // the angle, not in the size.
  const Vec3 centre = c.ScreenToWorldRay(800.0f, 450.0f);
  EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z));
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, CameraBadFrustumTest, ::testing::ValuesIn(kBadFrustums),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraMatrices, AValidFrustumIsLeftAsItIs) {
  RenderCamera c;
  c.nearPlane = 0.5f;
  c.farPlane = 5000.0f;
  c.fov = 89.0f;
  // With the flag clear beforehand, the check below shows that a valid camera does not pay for a
  // new projection just because it was clamped.
  c.projectionChanged = 0;
  EXPECT_FALSE(c.ClampFrustum());
  EXPECT_EQ(c.projectionChanged, 0);
  EXPECT_FLOAT_EQ(c.nearPlane, 0.5f);
  EXPECT_FLOAT_EQ(c.farPlane, 5000.0f);
  EXPECT_FLOAT_EQ(c.fov, 89.0f);
}

TEST(CameraMatrices, TheUIProjectionSpansOneUnitPerHundredPixels) {
  RenderCamera c;
  const Mat4x4& ui = c.GetUIProjectionMatrix();
  // 1600 x 900 pixels are 16 x 9 units, and clip space is 2 wide, which gives 2 / 16 and 2 / 9.
  // The range is centred on the origin, so elements 12 and 13 are 0 and the picture's edges lie at
  // 8 and 4.5 units.
  EXPECT_FLOAT_EQ(ui.m[0], 2.0f / 16.0f);
  EXPECT_FLOAT_EQ(ui.m[5], 2.0f / 9.0f);
  EXPECT_FLOAT_EQ(ui.m[10], -2.0f / 99.9f);
  EXPECT_FLOAT_EQ(ui.m[12], 0.0f);
  EXPECT_FLOAT_EQ(ui.m[13], 0.0f);
  EXPECT_FLOAT_EQ(ui.m[14], -100.1f / 99.9f);
  EXPECT_FLOAT_EQ(ui.m[15], 1.0f);
  // Depth at z = 0 is about -1.002, just outside the clip range. UI geometry in that plane becomes
  // visible through the UI view checked below, which moves it 10 back: 20 / 99.9 - 100.1 / 99.9 is
  // about -0.80.
  ExpectNear(Apply(ui, {8.0f, 4.5f, 0.0f}), {1.0f, 1.0f, -100.1f / 99.9f});
  ExpectNear(Apply(ui, {-8.0f, -4.5f, 0.0f}), {-1.0f, -1.0f, -100.1f / 99.9f});
  EXPECT_EQ(c.uiProjection, ui);

  const Mat4x4& view = c.GetUIViewMatrix();
  Mat4x4 expected = Mat4x4::Identity();
  expected.m[14] = -10.0f;
  EXPECT_EQ(view, expected);
}

TEST(CameraMatrices, LookAtBuildsTheViewColumns) {
  // From +z: the identity moved 10 back.
  Mat4x4 expected = Mat4x4::Identity();
  expected.m[14] = -10.0f;
  EXPECT_EQ(Vantor::LookAt({0, 0, 10}, {0, 0, 0}), expected);

  // From +x looking along -x: view x axis is world -z, z axis world +x.
  const Mat4x4 side = Vantor::LookAt({10, 0, 0}, {0, 0, 0});
  // Four values make one column, so the view's axes are read across them: elements 0, 4 and 8 give
  // x = (0, 0, -1), and 2, 6 and 10 give z = (1, 0, 0). Element 14 is the eye's distance of 10,
  // negated.
  const f32 columns[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -10, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(side.m[i], columns[i], kEps) << "element " << i;
  ExpectNear(Apply(side, {0, 0, 0}), {0, 0, -10});
  ExpectNear(Apply(side, {10, 0, 0}), {0, 0, 0});
  ExpectNear(Apply(side, {10, 0, -3}), {3, 0, 0});  // world -z is the view's right

  // Straight down and straight up still give a rotation with the target ahead.
  for (const Vec3 eye : {Vec3(0, 10, 0), Vec3(0, -10, 0)}) {
    // Here the view direction is parallel to the world's y axis. A cross product of the two has
    // length zero, and normalising it would fill the matrix with NaN, so LookAt needs another way
    // to pick the sideways axis. The test leaves open which one it picks and asks for unit length
    // and a right angle.
    const Mat4x4 v = Vantor::LookAt(eye, {0, 0, 0});
    for (f32 e : v.m) EXPECT_TRUE(std::isfinite(e));
    ExpectNear(Apply(v, {0, 0, 0}), {0, 0, -10});
    const Vec3 x(v.m[0], v.m[4], v.m[8]);
    const Vec3 y(v.m[1], v.m[5], v.m[9]);
    EXPECT_NEAR(Core::Math::Length(x), 1.0f, kEps);
    EXPECT_NEAR(Core::Math::Length(y), 1.0f, kEps);
    EXPECT_NEAR(Core::Math::Dot(x, y), 0.0f, kEps);
  }
}

TEST(CameraOrbit, AddedPitchStaysStrictlyInsideAQuarterTurn) {
  struct Case {
    f32 start;
    f32 step;
    bool add;
    f32 expected;
  };
  // An added step that would reach a quarter turn is refused whole, not cut to fit: 1.5 + 0.1 =
  // 1.6 leaves 1.5, while 1.5 + 0.05 = 1.55 is taken. 1.5707964 itself is already too far. Setting
  // has no such limit, so 2.0 and -3.0 are stored as given.
  const Case cases[] = {
      {1.5f, 0.1f, true, 1.5f},     {1.5f, 0.05f, true, 1.55f},  {-1.5f, -0.1f, true, -1.5f},
      {0.0f, 1.5707964f, true, 0.0f}, {1.5f, 2.0f, false, 2.0f}, {0.0f, -3.0f, false, -3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.step << (c.add ? " added" : " set"));
    RenderCamera camera;
    camera.pitch = c.start;
    camera.Orbit(c.step, 0.0f, c.add);
    EXPECT_FLOAT_EQ(camera.pitch, c.expected);
  }
  RenderCamera camera;
  camera.yaw = 1.0f;
  camera.Orbit(0.0f, 0.5f, true);
  EXPECT_FLOAT_EQ(camera.yaw, 1.5f);
}

TEST(CameraOrbit, TheEyeMovesOnTheSphereAndTheBasisFollows) {
  RenderCamera c;
  // Cleared so that the raised flag checked at the end of this step is Orbit's doing.
  c.viewChanged = 0;
  c.target = {1, 2, 3};
  // With add false the angles replace the old ones. Pitch 0 and yaw a quarter turn at radius 10
  // put the eye at target + (10, 0, 0), which is (11, 2, 3), and forward points back at the
  // target.
  c.Orbit(0.0f, Core::Math::kHalfPi, false);
  ExpectNear(c.eye, {11, 2, 3});
  ExpectNear(c.forward, {-1, 0, 0});
  ExpectNear(c.right, {0, 0, -1});
  ExpectNear(c.up, {0, 1, 0});
  EXPECT_EQ(c.viewChanged, 1);

  // A new radius takes effect through the next Orbit, which computes the eye afresh from target,
  // radius and angles. With yaw 0 and pitch 0.5 that is about (1, 2 + 0.959, 3 + 1.755).
  c.orbitRadius = 2.0f;
  c.Orbit(0.5f, 0.0f, false);
  ExpectNear(c.eye, Vec3(1, 2, 3) + 2.0f * Vec3(0, std::sin(0.5f), std::cos(0.5f)));
  EXPECT_NEAR(Core::Math::Dot(c.forward, c.up), 0.0f, kEps);
  EXPECT_NEAR(Core::Math::Dot(c.forward, c.right), 0.0f, kEps);
  EXPECT_NEAR(Core::Math::Length(c.up), 1.0f, kEps);
}

TEST(CameraScreenToWorld, ScreenPointsLieOnTheNearPlane) {
  RenderCamera c;
  // The result is a world position on the near plane, not a direction: the eye is at z = 10 and
  // near is 0.1, which gives 9.9. A caller who wants a ray has to subtract the eye.
  ExpectNear(c.ScreenToWorldRay(800.0f, 450.0f), {0, 0, 9.9f});
  EXPECT_EQ(c.view, Vantor::LookAt(c.eye, c.target)) << "the view is rebuilt and stored";

  // Top-left corner: half extents q * aspect and q at the near plane.
  const f32 q = 0.1f * std::tan(30.0f * Vantor::kDegreesToRadians);
  // Pixel rows grow downwards while the view's y grows upwards, so pixel (0, 0) has negative x and
  // positive y: about (-0.1026, 0.0577).
  ExpectNear(c.ScreenToWorldRay(0.0f, 0.0f), {-q * 16.0f / 9.0f, q, 9.9f});
  ExpectNear(c.ScreenToWorldRay(1600.0f, 900.0f), {q * 16.0f / 9.0f, -q, 9.9f});

  // A turned camera: the centre is near ahead along its view direction.
  c.eye = {10, 0, 0};
  // The eye was written directly, without Orbit. The point still follows it because the call
  // rebuilds the view from eye and target.
  ExpectNear(c.ScreenToWorldRay(800.0f, 450.0f), {9.9f, 0, 0});
}

// The default camera's frustum in world space (model-view = the view).
class FrustumTest : public ::testing::Test {
protected:
  void SetUp() override {
    // This stores the projection in the record, which holds the identity until then.
    // UpdateFrustumPlanes is handed just the view, so the projection has to be in place
    // beforehand.
    camera.GetProjectionMatrix();
    view = Vantor::LookAt(camera.eye, camera.target);
    // The matrix passed in decides the space of the planes: the view alone gives world space, and
    // a model-view gives the model's own space.
    camera.UpdateFrustumPlanes(view);
  }

  RenderCamera camera;
  Mat4x4 view;
};

TEST_F(FrustumTest, PointsInsideAndOutsideTheView) {
  // At the origin (10 in front of the eye) the half width is 10 tan(30 deg) 16/9 = 10.264 and
  // the half height 5.774; the near plane is at z = 9.9, the far plane at z = -90.
  struct Case {
    Vec3 point;
    bool inside;
  };
  // The points come in pairs on either side of a plane, such as 10.2 and 10.4 around 10.264. The
  // view widens with distance: at z = -50, which is 60 from the eye, the half width is about 61.6
  // and the half height 34.6, so x = 50 is inside although x = 25 at z = 0 is not, and y = 40 is
  // outside.
  const Case cases[] = {
      {{0, 0, 0}, true},      {{10.2f, 0, 0}, true},   {{10.4f, 0, 0}, false}, {{-10.4f, 0, 0}, false},
      {{0, 5.7f, 0}, true},   {{0, 5.85f, 0}, false},  {{0, -5.85f, 0}, false}, {{0, 0, -89.0f}, true},
      {{0, 0, -91.0f}, false}, {{0, 0, 9.85f}, true},  {{0, 0, 9.95f}, false}, {{0, 0, 20.0f}, false},
      {{25, 0, 0}, false},    {{0, 0, -50.0f}, true},  {{50, 0, -50.0f}, true}, {{0, 40, -50.0f}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(camera.IsPointInsideFrustum(c.point), c.inside)
        << "(" << c.point.x << ", " << c.point.y << ", " << c.point.z << ")";
  }
}

TEST_F(FrustumTest, PlanesAreUnitPlanesWithInwardNormals) {
  // With a unit normal, n . p + w is the true distance from the plane, positive on the inner side.
  for (const Vec4& plane : camera.frustumPlanes) {
    EXPECT_NEAR(std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z), 1.0f, kEps);
  }
  // The near plane faces the view direction (-z) and lies at z = 9.9: distance of the origin 9.9.
  const Vec4& nearPlane = camera.frustumPlanes[Vantor::kNearPlane];
  EXPECT_NEAR(nearPlane.z, -1.0f, kEps);
  EXPECT_NEAR(nearPlane.w, 9.9f, 1e-3f);
  const Vec4& farPlane = camera.frustumPlanes[Vantor::kFarPlane];
  // The far plane's distance is z + 90: the origin gets 90, and a point at z = -91 gets -1 and is
  // outside.
  EXPECT_NEAR(farPlane.z, 1.0f, kEps);
  EXPECT_NEAR(farPlane.w, 90.0f, 1e-2f);
}

TEST_F(FrustumTest, BoxesOutsideOnlyWhenWhollyBehindOnePlane) {
  EXPECT_FALSE(camera.IsBoxOutsideFrustum({-1, -1, -1}, {1, 1, 1}));
  // The box's farthest face is at z = -1, 11 from the eye, where the half width is about 11.3. It
  // starts at x = 24, so the right plane has the whole box behind it.
  EXPECT_TRUE(camera.IsBoxOutsideFrustum({24, -1, -1}, {26, 1, 1}));
  EXPECT_FALSE(camera.IsBoxOutsideFrustum({5, -1, -1}, {26, 1, 1})) << "reaches into the view";
  EXPECT_TRUE(camera.IsBoxOutsideFrustum({-1, -1, 11}, {1, 1, 30})) << "behind the eye";
  // Each corner of this box is outside the view, yet no single plane has all eight behind it. A
  // test that looked for a visible corner would wrongly drop geometry that encloses the camera.
  EXPECT_FALSE(camera.IsBoxOutsideFrustum({-100, -100, -100}, {100, 100, 100})) << "around the view";
}

// An instance with one packet whose vertices span boxMin .. boxMax, placed by `model`.
std::shared_ptr<Vantor::GeometryInstance> InstanceAt(const Mat4x4& model, const Vec3& boxMin, const Vec3& boxMax) {
  auto packet = std::make_shared<Vantor::GeometryPacket>();
  // Two opposite corners are enough, because the bounds are the smallest and largest value on each
  // axis.
  for (const Vec3& corner : {boxMin, boxMax}) {
    Vantor::Vertex vertex;
    vertex.position[0] = corner.x;
    vertex.position[1] = corner.y;
    vertex.position[2] = corner.z;
    packet->vertices.push_back(vertex);
  }
  // The bounds come from the vertices, so this has to follow the loop that adds them.
  packet->ComputeBounds();
  auto instance = std::make_shared<Vantor::GeometryInstance>();
  instance->packets.push_back(packet);
  instance->instanceData.push_back(Vantor::InstanceData{});
  // The model matrix alone is not enough for the cull test. Each caller also fills in
  // modelViewMatrix, which depends on the view.
  instance->renderInfo.modelMatrix = model;
  return instance;
}

TEST_F(FrustumTest, InstancesAreCulledByTheirBoundsInTheirOwnSpace) {
  auto modelView = [&](const Vantor::GeometryInstance& instance) {
    // Vectors stand on the right of the matrix, so the model transform is applied first and the
    // view second. Swapping the factors would move the instance in the wrong space.
    return Vantor::MultiplyColumnMajor(view, instance.renderInfo.modelMatrix);
  };
  // A large mesh whose origin lies far right of the view but whose body reaches into it.
  auto large = InstanceAt(Translation({25, 0, 0}), {-20, -1, -1}, {1, 1, 1});
  // In world space the body spans x from 5 to 26 and so crosses the right edge near 10.3. Judging
  // by the origin at x = 25 would make the mesh vanish while part of it is on screen.
  large->renderInfo.modelViewMatrix = modelView(*large);
  EXPECT_FALSE(camera.IsInstanceOutsideFrustum(*large));

  // This body spans x from 24.5 to 25.5, wholly right of the view. The same origin as above thus
  // leads to the opposite answer, because of the bounds.
  auto small = InstanceAt(Translation({25, 0, 0}), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  small->renderInfo.modelViewMatrix = modelView(*small);
  EXPECT_TRUE(camera.IsInstanceOutsideFrustum(*small));

  // World z from 14 to 16 is behind the eye at 10, so the near plane rejects it.
  auto behind = InstanceAt(Translation({0, 0, 15}), {-1, -1, -1}, {1, 1, 1});
  behind->renderInfo.modelViewMatrix = modelView(*behind);
  EXPECT_TRUE(camera.IsInstanceOutsideFrustum(*behind));

  auto ahead = InstanceAt(Translation({0, 0, -30}), {-1, -1, -1}, {1, 1, 1});
  ahead->renderInfo.modelViewMatrix = modelView(*ahead);
  EXPECT_FALSE(camera.IsInstanceOutsideFrustum(*ahead));

  // Instances whose drawn extent is not the packet's box are never culled.
  small->instanceData.push_back(Vantor::InstanceData{});
  // This instance was culled just above, so the changed answer is due to the second record. Each
  // condition is undone before the next is tried, so that the reasons are tested one by one.
  EXPECT_FALSE(camera.IsInstanceOutsideFrustum(*small)) << "several records (particles)";
  small->instanceData.resize(1);
  small->renderInfo.skeleton.bones.resize(1);
  EXPECT_FALSE(camera.IsInstanceOutsideFrustum(*small)) << "skinned";
  small->renderInfo.skeleton.bones.clear();
  small->packets.front()->hasBounds = false;
  EXPECT_FALSE(camera.IsInstanceOutsideFrustum(*small)) << "no bounds";
  // The list is now empty, so the cull test must not reach for a first packet before it has
  // checked that there is one.
  small->packets.clear();
  EXPECT_FALSE(camera.IsInstanceOutsideFrustum(*small)) << "no packets";
}

TEST(ShadowTargets, NoLightHasACubeMap) {
  // Asking for a light without a target returns 0, OpenGL's name for no texture, and adds no entry
  // to the list, as the next check shows.
  EXPECT_EQ(Vantor::pointShadowTargets.GetCubeMapTexture(5), 0u);
  EXPECT_TRUE(Vantor::pointShadowTargets.targets.empty());
  EXPECT_TRUE(Vantor::dirShadowTargets.targets.empty());
  // Callers have to expect null here. The failed creation must not leave an empty entry behind
  // either, or a later lookup would find a target without a texture.
  EXPECT_EQ(Vantor::pointShadowTargets.GetOrCreate(5), nullptr) << "no context: no target";
  EXPECT_TRUE(Vantor::pointShadowTargets.targets.empty());
}

}  // namespace
