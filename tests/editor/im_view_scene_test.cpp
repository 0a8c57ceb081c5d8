// The "Viewport" window in headless editor frames on a scene project with an editor camera on
// framebuffer 1: the 16:9 crop; the camera's wheel, pan, orbit, distance, focus and fly (never a
// NaN, shortcuts off while flying); picks mapped from the click to the camera's pixels and none
// while the gizmo is grabbed; gizmo drags of a group, a rotation, snapping, scale and bounds, each
// one GizmoMove that undoes; the top-most pruning; Delete and Ctrl+D; prefab drops.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/Event.h"
#include "core/MathFunctions.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "editor/CommandHistory.h"
#include "editor/EditorImGui.h"
#include "editor/EntityCommands.h"
#include "editor/Gizmo.h"
#include "editor/GizmoOptions.h"
#include "editor/ImController.h"
#include "editor/ImViewScene.h"
#include "graphics/LightsCameras.h"
#include "platform/KeyCodes.h"
#include "scene/Hierarchy.h"
#include "scene/Prefab.h"
#include "scene/SelectionEvents.h"
#include "tests/editor/support/ViewProject.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;
using Core::Math::Vec3;
using EditorTest::Key;
using EditorTest::MouseButton;
using EditorTest::MouseTo;

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

ImVec2 Whole(ImVec2 p) { return ImVec2(std::round(p.x), std::round(p.y)); }

class ViewportTest : public EditorTest::ViewProject {
protected:
  void SetUp() override {
    ViewProject::SetUp();
    Core::Event::Subscribe<ScenePicking>(&RecordPick, this);
  }
  void TearDown() override {
    Core::Event::Unsubscribe<ScenePicking>(&RecordPick, this);
    ViewProject::TearDown();
  }
  static bool RecordPick(void* self, ScenePicking pick) {
    static_cast<ViewportTest*>(self)->picks.push_back(pick);
    return false;
  }
  void Tool(i32 option) {
    Core::Event::Publish(ChangeGizmoOptionEvent{option});
    Frame();
  }
  // The picture's point at fractions (fx, fy) of its size.
  ImVec2 InPicture(float fx, float fy) {
    const ImViewScene& v = Viewport();
    return ImVec2(v.imagePosition.x + v.imageSize.x * fx, v.imagePosition.y + v.imageSize.y * fy);
  }
  ImVec2 Centre() {
    ImVec2 min;
    ImVec2 max;
    const ImGuiWindow* w = ImGui::FindWindowByName("Viewport");
    min = w->InnerRect.Min;
    max = w->InnerRect.Max;
    return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
  }
  // Drags the handle `part` by the screen image of the world step `by` at `pivot`.
  void DragHandle(Gizmo::Part part, const Vec3& pivot, const Vec3& by) {
    ImVec2 from;
    ASSERT_TRUE(Gizmo::HandlePoint(part, &from)) << "handle drawn";
    from = Whole(from);
    const ImVec2 a = OnScreen(pivot);
    const ImVec2 b = OnScreen(pivot + by);
    Drag(from, Whole(ImVec2(from.x + b.x - a.x, from.y + b.y - a.y)));
  }
  u32 Undos() const { return editor->History().UndoCount(); }
  // The command recorded last.
  const ICommand* LastCommand() const {
    const CommandHistory& h = editor->History();
    return h.Slot(h.Current() + CommandHistory::kSlots - 1).get();
  }

  std::vector<ScenePicking> picks;
};

TEST_F(ViewportTest, ThePictureKeepsSixteenByNineCoversTheRegionAndIsCentred) {
  struct Case {
    ImVec2 region, size, offset;
  };
  const Case cases[] = {
      {{1600, 600}, {1600, 900}, {0, -150}},
      {{800, 900}, {1600, 900}, {-400, 0}},
      {{1600, 900}, {1600, 900}, {0, 0}},
      {{0, 0}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    ImVec2 offset;
    const ImVec2 size = ImViewScene::FitImage(c.region, &offset);
    EXPECT_FLOAT_EQ(size.x, c.size.x);
    EXPECT_FLOAT_EQ(size.y, c.size.y);
    EXPECT_FLOAT_EQ(offset.x, c.offset.x);
    EXPECT_FLOAT_EQ(offset.y, c.offset.y);
  }
}

TEST_F(ViewportTest, WheelPanOrbitAndDistanceMoveTheCameraAndNeverMakeANaN) {
  Vantor::RenderCamera& cam = Camera();
  MouseTo(Centre());
  Frame();

  // Three notches forward: 1.5 along the view, the distance kept.
  const Vec3 eye = cam.eye;
  const Vec3 target = cam.target;
  Frame([] { ImGui::GetIO().MouseWheel = 3.0f; });
  ExpectNear(cam.eye, eye + Vec3(0.0f, 0.0f, -1.5f), 1e-5f, "eye");
  ExpectNear(cam.target, target + Vec3(0.0f, 0.0f, -1.5f), 1e-5f, "target");

  // Middle drag of 70 pixels right: one unit to the left along the camera's right.
  const Vec3 before = cam.eye;
  const ImVec2 c = Centre();
  Drag(c, ImVec2(c.x + 70.0f, c.y), 1, 2);
  ExpectNear(cam.eye, before + Vec3(-1.0f, 0.0f, 0.0f), 1e-4f, "pan");

  // Alt + right far to the right: the distance stops short of the target.
  Key(Platform::Key::Alt, true);
  Drag(c, ImVec2(c.x + 600.0f, c.y), 3, 1);
  EXPECT_GE(cam.orbitRadius, ImViewScene::kMinOrbitDistance);
  EXPECT_GT(Core::Math::Length(cam.eye - cam.target), 0.05f);
  // Alt + left: an orbit, and the click picks nothing.
  picks.clear();
  Drag(c, ImVec2(c.x + 150.0f, c.y - 400.0f), 4, 0);
  Key(Platform::Key::Alt, false);
  EXPECT_TRUE(picks.empty()) << "an orbit's click picks nothing";
  EXPECT_TRUE(Finite(cam.eye) && Finite(cam.target) && Finite(cam.forward) && Finite(cam.right) && Finite(cam.up));
  EXPECT_LT(std::fabs(cam.pitch), Core::Math::kHalfPi);
  // The wheel on a camera whose eye sits on its target moves along its forward vector.
  cam.eye = cam.target;
  Frame([] { ImGui::GetIO().MouseWheel = -2.0f; });
  EXPECT_TRUE(Finite(cam.eye) && Finite(cam.target));
}

TEST_F(ViewportTest, FocusKeepsTheViewDirectionAndFlyingMovesTheEyeWhileNoShortcutFires) {
  Vantor::RenderCamera& cam = Camera();
  const u64 a = Create("A");
  TransformOf(a)->SetPosition(Vec3(1.0f, 1.0f, 1.0f));
  Select({a});
  cam.eye = Vec3(3.0f, 4.0f, 10.0f);
  cam.target = Vec3(0.0f, 0.0f, 0.0f);
  const Vec3 direction = (cam.eye - cam.target) / Core::Math::Length(cam.eye - cam.target);
  MouseTo(Centre());
  Frame();
  Tap('F');
  ExpectNear(cam.target, Vec3(1.0f, 1.0f, 1.0f), 1e-5f, "target on the selection");
  ExpectNear(cam.eye, Vec3(1.0f, 1.0f, 1.0f) + 5.0f * direction, 1e-4f, "5 units back along the same line");

  // Flying: the right button held over the picture. W moves forward by the fly speed, and
  // neither the gizmo key W, nor Ctrl+D, nor Ctrl+S does anything.
  Click(Centre());  // the viewport gets the keyboard focus
  editor->MarkModified();
  const Vec3 forward = cam.forward;
  const Vec3 eye = cam.eye;
  const u32 undos = Undos();
  MouseButton(1, true);
  Frame();
  ASSERT_TRUE(Viewport().Flying());
  Key('W', true);
  input.pressed = {87};
  Frame();
  Key('W', false);
  ExpectNear(cam.eye, eye + 0.1f * forward, 1e-4f, "one frame of W");
  EXPECT_TRUE(ImViewScene::Gizmo().selectMode) << "W flies; the tool stays";
  EXPECT_TRUE(Controller().tools.test(0));
  Key(Platform::Key::Control, true);
  Key('D', true);
  Frame();
  Key('D', false);
  Key('S', true);
  Frame();
  Key('S', false);
  Key(Platform::Key::Control, false);
  MouseButton(1, false);
  Frame();
  EXPECT_FALSE(Viewport().Flying());
  EXPECT_EQ(Undos(), undos) << "no Ctrl+D while flying";
  EXPECT_TRUE(editor->modified) << "no Ctrl+S while flying";
  // Not flying, W is the gizmo key.
  input.pressed = {87};
  Frame();
  EXPECT_FALSE(ImViewScene::Gizmo().selectMode);
  EXPECT_EQ(ImViewScene::Gizmo().operation, 0);
  EXPECT_TRUE(Controller().tools.test(1)) << "the tool bar follows the key";
}

TEST_F(ViewportTest, AClickPublishesTheRayThroughItsCameraPixelAndNoneWhileTheGizmoIsGrabbed) {
  Vantor::RenderCamera& cam = Camera();
  MouseTo(Centre());
  Frame();
  struct Case {
    float fx, fy;  // where in the picture
  };
  for (const Case c : {Case{0.5f, 0.5f}, Case{0.5f, 0.02f}, Case{0.5f, 0.98f}, Case{0.3f, 0.7f}}) {
    picks.clear();
    const ImVec2 at = Whole(InPicture(c.fx, c.fy));
    Click(at);
    ASSERT_EQ(picks.size(), 1u) << c.fx << ", " << c.fy;
    const ImViewScene& v = Viewport();
    const float px = (at.x - v.imagePosition.x) / v.imageSize.x * 1600.0f;
    const float py = (at.y - v.imagePosition.y) / v.imageSize.y * 900.0f;
    const Vec3 q = cam.ScreenToWorldRay(px, py);
    ExpectNear(picks[0].origin, cam.eye, 1e-6f, "from the eye");
    ExpectNear(picks[0].direction, (q - cam.eye) / Core::Math::Length(q - cam.eye), 1e-5f, "through the pixel");
    EXPECT_EQ(picks[0].flag, 0);
  }
  EXPECT_FLOAT_EQ(Viewport().imageSize.x / Viewport().imageSize.y, 16.0f / 9.0f);
  // Ctrl adds.
  picks.clear();
  Key(Platform::Key::Control, true);
  Click(Whole(InPicture(0.4f, 0.4f)));
  Key(Platform::Key::Control, false);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].flag, 1);
  // A click on a gizmo handle grabs it and picks nothing.
  const u64 a = Create("A");
  Select({a});
  Tool(ChangeGizmoOptionEvent::kTranslate);
  ImVec2 handle;
  ASSERT_TRUE(Gizmo::HandlePoint(Gizmo::Part::TranslateX, &handle));
  picks.clear();
  Click(Whole(handle));
  EXPECT_TRUE(picks.empty());
  // A click outside the viewport picks nothing either.
  Click(ImVec2(5.0f, 300.0f));
  EXPECT_TRUE(picks.empty());
}

TEST_F(ViewportTest, DraggingTheGizmoMovesEveryTopMostSelectedEntityOnceInOneUndoStep) {
  const u64 a = Create("A");
  const u64 b = Create("B");
  const u64 c = Create("C");
  TransformOf(b)->SetPosition(Vec3(3.0f, 0.0f, 0.0f));
  TransformOf(c)->SetPosition(Vec3(0.0f, 3.0f, 0.0f));
  Select({a, b, c});
  Tool(ChangeGizmoOptionEvent::kTranslate);
  Tool(ChangeGizmoOptionEvent::kToggleSnap);  // whole units, so the check is exact
  const u32 undos = Undos();
  DragHandle(Gizmo::Part::TranslateX, Vec3(1.0f, 1.0f, 0.0f), Vec3(1.2f, 0.0f, 0.0f));
  ExpectNear(TransformOf(a)->Position, Vec3(1.0f, 0.0f, 0.0f), 1e-5f, "a");
  ExpectNear(TransformOf(b)->Position, Vec3(4.0f, 0.0f, 0.0f), 1e-5f, "b");
  ExpectNear(TransformOf(c)->Position, Vec3(1.0f, 3.0f, 0.0f), 1e-5f, "c");
  ASSERT_EQ(Undos(), undos + 1) << "one GizmoMove";
  EXPECT_NE(dynamic_cast<const GizmoMove*>(LastCommand()), nullptr);
  editor->Undo();
  ExpectNear(TransformOf(a)->Position, Vec3(0.0f, 0.0f, 0.0f), 1e-6f, "a undone");
  ExpectNear(TransformOf(b)->Position, Vec3(3.0f, 0.0f, 0.0f), 1e-6f, "b undone");
  ExpectNear(TransformOf(c)->Position, Vec3(0.0f, 3.0f, 0.0f), 1e-6f, "c undone");

  // A grandparent and its grandchild selected: only the grandparent is in the snapshot, so the
  // grandchild moves once, through its parents.
  const u64 child = Create("Child");
  const u64 grandchild = Create("Grandchild");
  ASSERT_TRUE(Hierarchy::SetParent(*world, a, child));
  ASSERT_TRUE(Hierarchy::SetParent(*world, child, grandchild));
  Zolt::World::RemoveComponent<Tag_Selected>(world, b);
  Zolt::World::RemoveComponent<Tag_Selected>(world, c);
  Select({grandchild});
  Frame();
  ASSERT_EQ(Viewport().selection.size(), 1u);
  EXPECT_EQ(Viewport().selection.count(a), 1u);
  const Vec3 local = TransformOf(grandchild)->LocalPosition;
  DragHandle(Gizmo::Part::TranslateX, Vec3(0.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f));
  ExpectNear(TransformOf(a)->Position, Vec3(1.0f, 0.0f, 0.0f), 1e-5f, "grandparent");
  ExpectNear(TransformOf(grandchild)->LocalPosition, local, 0.0f, "the grandchild is not written");
}

TEST_F(ViewportTest, RotationScaleAndBoundsDragsReachTheEntitiesAndUndo) {
  const u64 left = Create("Left");
  const u64 right = Create("Right");
  TransformOf(left)->SetPosition(Vec3(-1.0f, 0.0f, 0.0f));
  TransformOf(right)->SetPosition(Vec3(1.0f, 0.0f, 0.0f));
  TransformOf(right)->SetScale(Vec3(2.0f, 2.0f, 2.0f));
  Select({left, right});
  Tool(ChangeGizmoOptionEvent::kRotate);
  Tool(ChangeGizmoOptionEvent::kToggleSnap);

  // A quarter turn of the group about z (snapped): positions and rotations turn about the pivot.
  ImVec2 from;
  ASSERT_TRUE(Gizmo::HandlePoint(Gizmo::Part::RotateZ, &from));
  from = Whole(from);
  const ImVec2 centre = OnScreen(Vec3(0.0f, 0.0f, 0.0f));
  const ImVec2 r(from.x - centre.x, from.y - centre.y);
  MouseTo(from);
  Frame();
  MouseButton(0, true);
  Frame();
  for (int i = 1; i <= 5; ++i) {
    const float t = Core::Math::DegreesToRadians(80.0f * static_cast<float>(i) / 5.0f);
    MouseTo(Whole(ImVec2(centre.x + r.x * std::cos(t) + r.y * std::sin(t), centre.y - r.x * std::sin(t) + r.y * std::cos(t))));
    Frame();
  }
  MouseButton(0, false);
  Frame();
  ExpectNear(TransformOf(right)->Position, Vec3(0.0f, 1.0f, 0.0f), 1e-4f, "turned about the pivot");
  ExpectNear(TransformOf(left)->Position, Vec3(0.0f, -1.0f, 0.0f), 1e-4f, "turned about the pivot");
  ExpectNear(TransformOf(right)->Rotation.Rotate(Vec3(1.0f, 0.0f, 0.0f)), Vec3(0.0f, 1.0f, 0.0f), 1e-4f, "its own turn");
  editor->Undo();
  ExpectNear(TransformOf(right)->Position, Vec3(1.0f, 0.0f, 0.0f), 1e-5f, "undone");
  ExpectNear(TransformOf(right)->Rotation.Rotate(Vec3(1.0f, 0.0f, 0.0f)), Vec3(1.0f, 0.0f, 0.0f), 1e-5f, "turn undone");

  // Scale x of the group by 2: each entity's scale gains the same difference (+1 in x).
  Tool(ChangeGizmoOptionEvent::kScale);
  ImVec2 handle;
  ASSERT_TRUE(Gizmo::HandlePoint(Gizmo::Part::ScaleX, &handle));
  const ImVec2 origin = OnScreen(Vec3(0.0f, 0.0f, 0.0f));
  Drag(Whole(handle), Whole(ImVec2(handle.x + (handle.x - origin.x), handle.y)));
  ExpectNear(TransformOf(left)->Scale, Vec3(2.0f, 1.0f, 1.0f), 1e-5f, "left");
  ExpectNear(TransformOf(right)->Scale, Vec3(3.0f, 2.0f, 2.0f), 1e-5f, "right");
  editor->Undo();
  ExpectNear(TransformOf(right)->Scale, Vec3(2.0f, 2.0f, 2.0f), 1e-6f, "scale undone");

  // Bounds on one entity: the opposite corner stays where it was.
  Zolt::World::RemoveComponent<Tag_Selected>(world, left);
  Tool(ChangeGizmoOptionEvent::kBounds);
  Tool(ChangeGizmoOptionEvent::kToggleSnap);
  ASSERT_TRUE(Gizmo::HandlePoint(Gizmo::Part::BoundsCorner7, &handle));
  const Vec3 anchor = Core::Math::TransformPoint(TransformOf(right)->GetWorldMatrix(), Vec3(-0.5f, -0.5f, -0.5f));
  Drag(Whole(handle), Whole(ImVec2(handle.x + 40.0f, handle.y - 25.0f)));
  const Vec3 after = Core::Math::TransformPoint(TransformOf(right)->GetWorldMatrix(), Vec3(-0.5f, -0.5f, -0.5f));
  ExpectNear(after, anchor, 1e-4f, "the opposite corner");
  EXPECT_GT(TransformOf(right)->Scale.x, 2.1f);

  // A drag that never leaves the threshold writes nothing and still records a GizmoMove.
  Tool(ChangeGizmoOptionEvent::kTranslate);
  const Vec3 at = TransformOf(right)->Position;
  const u32 undos = Undos();
  ASSERT_TRUE(Gizmo::HandlePoint(Gizmo::Part::TranslateX, &handle));
  Drag(Whole(handle), Whole(ImVec2(handle.x + 1.0f, handle.y)));
  ExpectNear(TransformOf(right)->Position, at, 0.0f, "unchanged");
  EXPECT_EQ(Undos(), undos + 1);
}

TEST_F(ViewportTest, DeleteAndCtrlDActOnTheTopMostSelectionAndSkipAnEntityWithoutTransform) {
  const u64 a = Create("A");
  const u64 b = Create("B");
  const u64 c = Create("C");
  const u64 child = Create("Child");
  ASSERT_TRUE(Hierarchy::SetParent(*world, a, child));
  const u64 bare = CreateBare("Bare");
  Click(Centre());  // focus the viewport (a pick of nothing)
  Select({a, b, c, child});

  const u32 start = Undos();
  Tap(Platform::Key::Delete);
  EXPECT_EQ(Undos(), start + 3) << "one DeleteEntityCmd for each top-most entity";
  EXPECT_FALSE(world->entityManager.EntityExists(child));
  editor->Undo();
  editor->Undo();
  editor->Undo();
  EXPECT_TRUE(world->entityManager.EntityExists(child)) << "back once, not twice";
  EXPECT_EQ(AllEntities().size(), 5u);

  for (const u64 id : {a, b, c, child}) Zolt::World::RemoveComponent<Tag_Selected>(world, id);
  Select({a, bare});
  const u32 before = Undos();
  Key(Platform::Key::Control, true);
  Tap('D');
  Key(Platform::Key::Control, false);
  EXPECT_EQ(Undos(), before + 1) << "the entity without a Transform is skipped";
}

TEST_F(ViewportTest, ADroppedPrefabIsPlacedFiveUnitsAlongTheRayAndAnUnresolvedOneIsIgnored) {
  const u64 crate = Create("Crate");
  const u64 prefab = CreatePrefab(crate, "Crate", "Assets/Prefab/");
  ASSERT_NE(prefab, 0u);
  Frame();
  Vantor::RenderCamera& cam = Camera();
  const u32 before = Undos();
  EXPECT_FALSE(Viewport().DropPrefab(cam, 987654321u, Centre()));
  EXPECT_EQ(Undos(), before);

  const ImVec2 at = InPicture(0.5f, 0.5f);
  ASSERT_TRUE(Viewport().DropPrefab(cam, prefab, at));
  ASSERT_EQ(Undos(), before + 1);
  const auto* dup = dynamic_cast<const DuplicateEntityCmd*>(LastCommand());
  ASSERT_NE(dup, nullptr);
  const Vec3 p0 = cam.ScreenToWorldRay(800.0f, 450.0f);
  ExpectNear(TransformOf(dup->copy)->Position, p0 + 5.0f * Vec3(0.0f, 0.0f, -1.0f), 1e-4f, "5 units beyond the near plane");
}

}  // namespace
