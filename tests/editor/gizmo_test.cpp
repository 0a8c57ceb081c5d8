// The transform gizmo driven through ImGui's IO in headless frames, over a 1600 x 900 picture of
// the default camera (eye (0, 0, 10) looking at the origin): translation along axes, planes and
// the screen plane in WORLD and LOCAL, with snapping; a quarter turn of a ring (free and snapped);
// scale by an axis and uniformly; bounds handles that keep the opposite corner or face in place;
// in use from the press frame; Enable(false), a missed frame and the release end a drag.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/MathFunctions.h"
#include "editor/Gizmo.h"
#include "graphics/LightsCameras.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor::Editor;
using Core::Math::Mat4x4;
using Core::Math::Vec3;

// Half a pixel of the picture at the origin's depth, in world units (about 78 pixels a unit).
constexpr float kPixel = 0.007f;

Vec3 Column(const Mat4x4& m, int c) { return {m.m[c], m.m[4 + c], m.m[8 + c]}; }
Vec3 Translation(const Mat4x4& m) { return {m.m[3], m.m[7], m.m[11]}; }

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

Mat4x4 TurnedAboutZ(float degrees) {
  return Core::Math::QuatToMatrix(Core::Math::EulerToQuat(Vec3(0.0f, 0.0f, Core::Math::DegreesToRadians(degrees))));
}

ImVec2 Add(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }
// ImGui keeps the mouse on whole pixels.
ImVec2 Whole(ImVec2 p) { return ImVec2(std::round(p.x), std::round(p.y)); }
ImVec2 Sub(ImVec2 a, ImVec2 b) { return ImVec2(a.x - b.x, a.y - b.y); }

class GizmoTest : public EditorTest::HeadlessImGui {
protected:
  void SetUp() override {
    HeadlessImGui::SetUp();
    Vantor::RenderCamera camera;
    view = Core::Math::Transposed(Vantor::LookAt(camera.eye, camera.target));
    projection = Core::Math::Transposed(camera.GetProjectionMatrix());
    Gizmo::Enable(true);
  }
  void TearDown() override {
    EditorTest::ReleaseAll();
    Gizmo::Enable(false);
    HeadlessImGui::TearDown();
  }

  // One frame with the gizmo over the whole display in a window of its own; the result is kept
  // in `matrix`, as a caller writes it back.
  void Step() {
    Frame([this] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f));
      ImGui::Begin("GizmoHost", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
      if (!skipGizmo) {
        Gizmo::SetDrawlist(ImGui::GetWindowDrawList());
        Gizmo::SetRect(0.0f, 0.0f, 1600.0f, 900.0f);
        Gizmo::Manipulate(view, projection, operation, mode, matrix, nullptr, snap, nullptr, boundsSnap);
      }
      ImGui::End();
    });
  }
  // Where a handle lies (after a frame with the mouse away).
  ImVec2 Handle(Gizmo::Part part) {
    EditorTest::MouseTo(ImVec2(5.0f, 5.0f));
    Step();
    ImVec2 p(-1.0f, -1.0f);
    EXPECT_TRUE(Gizmo::HandlePoint(part, &p)) << "handle " << static_cast<int>(part) << " is drawn";
    return Whole(p);
  }
  ImVec2 Screen(const Vec3& world) {
    ImVec2 p;
    EXPECT_TRUE(Gizmo::ProjectPoint(world, &p));
    return p;
  }
  // Hover, press at `from`, move through `path` (one frame each), release.
  void DragThrough(ImVec2 from, const std::vector<ImVec2>& path) {
    EditorTest::MouseTo(Whole(from));
    Step();
    EditorTest::MouseButton(0, true);
    Step();
    EXPECT_TRUE(Gizmo::IsUsing()) << "in use from the press frame";
    for (const ImVec2 p : path) {
      EditorTest::MouseTo(Whole(p));
      Step();
    }
    EditorTest::MouseButton(0, false);
    Step();
    EXPECT_FALSE(Gizmo::IsUsing()) << "the release ends the drag";
  }
  void DragBy(ImVec2 from, ImVec2 by, int steps = 4) {
    std::vector<ImVec2> path;
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      path.push_back(ImVec2(from.x + by.x * t, from.y + by.y * t));
    }
    DragThrough(from, path);
  }

  Mat4x4 view;
  Mat4x4 projection;
  Mat4x4 matrix = Mat4x4::Identity();
  Gizmo::Operation operation = Gizmo::TRANSLATE;
  Gizmo::Mode mode = Gizmo::WORLD;
  const float* snap = nullptr;
  const float* boundsSnap = nullptr;
  bool skipGizmo = false;
};

TEST_F(GizmoTest, TranslationFollowsTheGrabbedAxisPlaneOrScreenInWorldAndLocalAxesWithSnapping) {
  const float unit[3] = {1.0f, 1.0f, 1.0f};
  struct Case {
    const char* name;
    Gizmo::Mode mode;
    float turnZ;          // the matrix turned about z, degrees
    Gizmo::Part part;
    Vec3 mouse;           // the mouse moves by the screen image of this world step
    Vec3 expected;        // the translation afterwards
    bool snapped;
  };
  const Case cases[] = {
      {"world x", Gizmo::WORLD, 0.0f, Gizmo::Part::TranslateX, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, false},
      {"world x ignores the mouse across it", Gizmo::WORLD, 0.0f, Gizmo::Part::TranslateX, {1.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, false},
      {"world y", Gizmo::WORLD, 0.0f, Gizmo::Part::TranslateY, {0.5f, -1.5f, 0.0f}, {0.0f, -1.5f, 0.0f}, false},
      {"local x of a quarter-turned matrix is world y", Gizmo::LOCAL, 90.0f, Gizmo::Part::TranslateX, {1.0f, 1.5f, 0.0f}, {0.0f, 1.5f, 0.0f}, false},
      {"world x of a quarter-turned matrix stays world x", Gizmo::WORLD, 90.0f, Gizmo::Part::TranslateX, {1.0f, 1.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, false},
      {"snapped down to whole units", Gizmo::WORLD, 0.0f, Gizmo::Part::TranslateX, {1.3f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, true},
      {"snapped up to whole units", Gizmo::WORLD, 0.0f, Gizmo::Part::TranslateX, {1.6f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, true},
      {"snapped in local units", Gizmo::LOCAL, 90.0f, Gizmo::Part::TranslateX, {0.0f, 2.7f, 0.0f}, {0.0f, 3.0f, 0.0f}, true},
      {"the xy plane", Gizmo::WORLD, 0.0f, Gizmo::Part::TranslateXY, {1.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 0.0f}, false},
      {"the screen plane", Gizmo::WORLD, 0.0f, Gizmo::Part::TranslateScreen, {-1.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    matrix = TurnedAboutZ(c.turnZ);
    const Mat4x4 start = matrix;
    mode = c.mode;
    snap = c.snapped ? unit : nullptr;
    const ImVec2 from = Handle(c.part);
    DragBy(from, Sub(Screen(c.mouse), Screen(Vec3(0.0f, 0.0f, 0.0f))));
    ExpectNear(Translation(matrix), c.expected, c.snapped ? 1e-5f : kPixel, "translation");
    for (int i = 0; i < 3; ++i) ExpectNear(Column(matrix, i), Column(start, i), 1e-6f, "axes unchanged");
  }
}

TEST_F(GizmoTest, AQuarterTurnOfTheZRingTurnsTheMatrixAboutZAndSnapsToNinetyDegrees) {
  const float quarter[1] = {90.0f};
  struct Case {
    const char* name;
    float mouseDegrees;  // how far the mouse goes round the centre
    bool snapped;
  };
  for (const Case& c : {Case{"free", 90.0f, false}, Case{"snapped from 70 degrees", 70.0f, true}}) {
    SCOPED_TRACE(c.name);
    matrix = Mat4x4::Identity();
    operation = Gizmo::ROTATE;
    mode = Gizmo::WORLD;
    snap = c.snapped ? quarter : nullptr;
    const ImVec2 from = Handle(Gizmo::Part::RotateZ);
    const ImVec2 centre = Screen(Vec3(0.0f, 0.0f, 0.0f));
    const ImVec2 r = Sub(from, centre);
    std::vector<ImVec2> path;
    for (int i = 1; i <= 6; ++i) {
      // Counter-clockwise on screen (y down) is a positive turn about +z, which faces the camera.
      const float t = Core::Math::DegreesToRadians(c.mouseDegrees * static_cast<float>(i) / 6.0f);
      path.push_back(Add(centre, ImVec2(r.x * std::cos(t) + r.y * std::sin(t), -r.x * std::sin(t) + r.y * std::cos(t))));
    }
    DragThrough(from, path);
    ExpectNear(Column(matrix, 0), Vec3(0.0f, 1.0f, 0.0f), c.snapped ? 1e-5f : 1e-2f, "x turned onto y");
    ExpectNear(Column(matrix, 1), Vec3(-1.0f, 0.0f, 0.0f), c.snapped ? 1e-5f : 1e-2f, "y turned onto -x");
    ExpectNear(Column(matrix, 2), Vec3(0.0f, 0.0f, 1.0f), 1e-5f, "z kept");
    ExpectNear(Translation(matrix), Vec3(0.0f, 0.0f, 0.0f), 1e-6f, "centre kept");
  }
}

TEST_F(GizmoTest, ScalingByAnAxisOrUniformlyMultipliesTheMatrixsOwnAxes) {
  const float whole[1] = {1.0f};
  operation = Gizmo::SCALE;
  struct Case {
    const char* name;
    Gizmo::Part part;
    float stretch;      // the mouse moves this many handle distances further out (axes), or
                        // this many 100-pixel steps to the right (uniform)
    bool snapped;
    Vec3 expected;      // the lengths of the three axes afterwards
  };
  const Case cases[] = {
      {"x doubled", Gizmo::Part::ScaleX, 1.0f, false, {2.0f, 1.0f, 1.0f}},
      {"y halved", Gizmo::Part::ScaleY, -0.5f, false, {1.0f, 0.5f, 1.0f}},
      {"x snapped to 2", Gizmo::Part::ScaleX, 1.4f, true, {2.0f, 1.0f, 1.0f}},
      {"uniform 1.5", Gizmo::Part::ScaleUniform, 0.5f, false, {1.5f, 1.5f, 1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    matrix = TurnedAboutZ(30.0f);  // scale works on the matrix's own axes
    snap = c.snapped ? whole : nullptr;
    const ImVec2 from = Handle(c.part);
    const ImVec2 centre = Screen(Vec3(0.0f, 0.0f, 0.0f));
    const ImVec2 by = c.part == Gizmo::Part::ScaleUniform ? ImVec2(100.0f * c.stretch, 0.0f)
                                                          : ImVec2((from.x - centre.x) * c.stretch, (from.y - centre.y) * c.stretch);
    DragBy(from, by);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Core::Math::Length(Column(matrix, i)), c.expected[i], c.snapped ? 1e-5f : 0.02f) << i;
    const Vec3 x = Column(matrix, 0) / Core::Math::Length(Column(matrix, 0));
    ExpectNear(x, Column(TurnedAboutZ(30.0f), 0), 1e-5f, "direction of x kept");
  }
}

TEST_F(GizmoTest, ABoundsHandleMovesUnderTheMouseWhileTheOppositeCornerOrFaceStays) {
  operation = Gizmo::BOUNDS;
  struct Case {
    const char* name;
    Gizmo::Part part;
    Vec3 handle;    // its place in the box
    Vec3 anchor;    // the opposite corner or face centre
    bool snapped;
  };
  const float tenths[3] = {0.1f, 0.1f, 0.1f};
  const Case cases[] = {
      {"corner 7", Gizmo::Part::BoundsCorner7, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, false},
      {"corner 0", Gizmo::Part::BoundsCorner0, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, false},
      {"face +x", Gizmo::Part::BoundsFace1, {0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}, false},
      {"corner 7 in tenths", Gizmo::Part::BoundsCorner7, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    matrix = Mat4x4::Identity();
    matrix.m[3] = 1.0f;  // off the centre of the view
    boundsSnap = c.snapped ? tenths : nullptr;
    const Vec3 anchorWorld = Core::Math::TransformPoint(matrix, c.anchor);
    const ImVec2 from = Handle(c.part);
    const ImVec2 by(47.0f, -31.0f);
    DragBy(from, by);
    ExpectNear(Core::Math::TransformPoint(matrix, c.anchor), anchorWorld, 1e-4f, "the opposite stays");
    const Vec3 moved = Core::Math::TransformPoint(matrix, c.handle);
    const ImVec2 at = Screen(moved);
    const bool oneAxis = c.part == Gizmo::Part::BoundsFace1;
    if (!c.snapped && !oneAxis) {
      // It moves with the mouse from where it was (the press was on the nearest whole pixel).
      EXPECT_NEAR(at.x, from.x + by.x, 0.6f) << "the corner is under the mouse";
      EXPECT_NEAR(at.y, from.y + by.y, 0.6f);
    } else if (c.snapped) {
      const Vec3 size = moved - anchorWorld;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::remainder(size[i], 0.1f), 0.0f, 1e-4f) << "size " << size[i];
    }
    if (oneAxis) {
      ExpectNear(Column(matrix, 1), Vec3(0.0f, 1.0f, 0.0f), 1e-6f, "y kept");
      ExpectNear(Column(matrix, 2), Vec3(0.0f, 0.0f, 1.0f), 1e-6f, "z kept");
    }
  }
}

TEST_F(GizmoTest, DisablingAMissedFrameOrAPressOffTheHandlesLeaveNoDragRunning) {
  const ImVec2 from = Handle(Gizmo::Part::TranslateX);
  const ImVec2 by = Sub(Screen(Vec3(1.0f, 0.0f, 0.0f)), Screen(Vec3(0.0f, 0.0f, 0.0f)));

  // Disabled mid-drag: the drag ends at once and the held button grabs nothing more.
  EditorTest::MouseTo(from);
  Step();
  EditorTest::MouseButton(0, true);
  Step();
  ASSERT_TRUE(Gizmo::IsUsing());
  EditorTest::MouseTo(Whole(Add(from, ImVec2(by.x * 0.5f, 0.0f))));
  Step();
  const float half = Translation(matrix).x;
  EXPECT_NEAR(half, 0.5f, kPixel);
  Gizmo::Enable(false);
  EXPECT_FALSE(Gizmo::IsUsing());
  Gizmo::Enable(true);
  EditorTest::MouseTo(Whole(Add(from, by)));
  Step();
  EXPECT_FALSE(Gizmo::IsUsing());
  EXPECT_EQ(Translation(matrix).x, half) << "nothing moves after the drag ended";
  EditorTest::MouseButton(0, false);
  Step();

  // A frame without Manipulate ends the drag.
  const ImVec2 again = Handle(Gizmo::Part::TranslateX);
  EditorTest::MouseTo(again);
  Step();
  EditorTest::MouseButton(0, true);
  Step();
  ASSERT_TRUE(Gizmo::IsUsing());
  skipGizmo = true;
  Step();
  skipGizmo = false;
  Step();
  EXPECT_FALSE(Gizmo::IsUsing());
  EditorTest::MouseButton(0, false);
  Step();

  // A press away from every handle grabs nothing.
  EditorTest::MouseTo(ImVec2(100.0f, 100.0f));
  Step();
  EditorTest::MouseButton(0, true);
  Step();
  EXPECT_FALSE(Gizmo::IsUsing());
  EXPECT_EQ(Gizmo::HoveredPart(), Gizmo::Part::None);
}

}  // namespace
