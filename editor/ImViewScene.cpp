// The "Viewport" window: the editor camera's picture, its controls, picking, the gizmo, prefab
// drops and the Delete and Ctrl+D shortcuts.
#include "editor/ImViewScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include <imgui_internal.h>

#include "core/IInput.h"
#include "core/Log.h"
#include "core/MathFunctions.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "editor/EditorImGui.h"
#include "editor/EditorSystem.h"
#include "editor/EntityCommands.h"
#include "editor/Gizmo.h"
#include "editor/GizmoOptions.h"
#include "editor/ICommand.h"
#include "editor/Payloads.h"
#include "editor/Selection.h"
#include "editor/Widgets.h"
#include "engine/Engine.h"
#include "engine/IWindow.h"
#include "graphics/FrameBuffer.h"
#include "graphics/LightsCameras.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "platform/KeyCodes.h"
#include "scene/Children.h"
#include "scene/DATManager.h"
#include "scene/Hierarchy.h"
#include "scene/PlayEvents.h"
#include "scene/Prefab.h"
#include "scene/SelectionEvents.h"

namespace Quor::Editor {

namespace {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;

using SelectedTransforms =
    Zolt::Query<Zolt::Components<const Zolt::Entity, const Transform>, Zolt::Tags<Tag_Selected>, Zolt::NoExclusions>;

constexpr float kImageAspect = 16.0f / 9.0f;
constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr float kSmallScale = 0.001f;
constexpr float kFlyTurn = 0.012f;       // radians per pixel of mouse movement while flying
constexpr float kOrbitTurn = 0.01f;      // radians per pixel while orbiting
constexpr float kPanPixels = 70.0f;      // pixels of mouse movement per unit of pan
constexpr float kDistancePixels = 100.0f;
constexpr float kDollyStep = 0.5f;
constexpr float kMaxPitch = 1.5607964f;  // a little short of a quarter turn: the view never looks straight down
constexpr float kTurnThreshold = 1e-3f;  // radians: smaller turns of the pivot are not written

// Returns the zero vector when the length is too small to divide by. Callers test for that zero to
// detect a missing direction, so it must not be replaced by some default axis.
Vec3 Unit(const Vec3& v) {
  const float l = Core::Math::Length(v);
  return l > 1e-20f ? v / l : Vec3(0.0f, 0.0f, 0.0f);
}

bool KeyDown(u32 virtualKey) {
  const int index = EditorImGui::KeyIndex(virtualKey);
  // A key that has no index in ImGui's table counts as not pressed.
  return index >= 0 && ImGui::GetIO().KeysDown[index];
}

bool KeyPressed(u32 virtualKey) {
  const int index = EditorImGui::KeyIndex(virtualKey);
  // `false` turns key repeat off, so a held key fires once.
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

u64 ParentOf(Zolt::World* world, u64 id) {
  // 0 means no parent, and an entity without a Children component is treated in the same way.
  const Children* links = Zolt::World::GetComponent<Children>(world, id);
  return links != nullptr ? links->Parent.num : 0;
}

// The pivot's matrix: translation x rotation x scale, a scale too small to invert counting as
// 0.001.
Mat4x4 PivotMatrix(const Transform& pivot) {
  Mat4x4 m = Core::Math::QuatToMatrix(pivot.Rotation);
  Vec3 s = pivot.Scale;
  for (int i = 0; i < 3; ++i) {
    // The absolute value is tested, so a scale of 0 becomes 0.001 while a negative scale such as
    // -1 is kept.
    if (std::fabs(s[i]) < kFloatEpsilon) s[i] = kSmallScale;
  }
  for (int r = 0; r < 3; ++r) {
    // Each column is multiplied by its own axis scale, so the scale acts in the pivot's own axes,
    // before the rotation. The translation sits in the last column, at elements 3, 7 and 11.
    m.m[r * 4 + 0] *= s.x;
    m.m[r * 4 + 1] *= s.y;
    m.m[r * 4 + 2] *= s.z;
  }
  m.m[3] = pivot.Position.x;
  m.m[7] = pivot.Position.y;
  m.m[11] = pivot.Position.z;
  return m;
}

// Exact comparison on purpose: ApplyDrag uses it only to skip writing a value that is already
// there.
bool SameVec(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameQuat(const Quaternion& a, const Quaternion& b) { return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

ImViewScene::ImViewScene(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Viewport");
  open = true;
  closable = false;
  flags = kFlagsA;
  // A new viewport starts from the tool bar's starting state.
  Gizmo() = GizmoState();
  // Written with the namespace because inside this class plain `Gizmo` is the member function.
  Editor::Gizmo::Enable(false);
  // The handlers receive `this` as a raw pointer, so the subscriptions must be cleared before the
  // object goes away, as the destructor does first.
  m_Subscriptions.Add<FirstPlay>(&ImViewScene::OnFirstPlay, this);
  m_Subscriptions.Add<LastStop>(&ImViewScene::OnLastStop, this);
  m_Subscriptions.Add<ChangeGizmoOptionEvent>(&ImViewScene::OnChangeGizmoOption, this);
}

ImViewScene::~ImViewScene() {
  m_Subscriptions.Clear();
  // The state is static and outlives this window. An open drag is dropped without a command, so
  // that a later viewport does not carry it on.
  GizmoState& g = Gizmo();
  g.wasUsing = false;
  g.dragStart.clear();
  Editor::Gizmo::Enable(false);
}

// One state for the whole program, created on first use. That is why OnChangeGizmoOption can
// change it without using its context pointer.
GizmoState& ImViewScene::Gizmo() {
  static GizmoState state;
  return state;
}

void ImViewScene::ApplyGizmoOption(GizmoState& state, i32 option) {
  switch (option) {
    case ChangeGizmoOptionEvent::kSelect:
      // The last tool stays in `operation`; only the flag changes.
      state.selectMode = true;
      break;
    case ChangeGizmoOptionEvent::kTranslate:
    case ChangeGizmoOptionEvent::kRotate:
    case ChangeGizmoOptionEvent::kScale:
    case ChangeGizmoOptionEvent::kBounds:
      // Translate becomes 0 and the others count up from there. The options must stay consecutive
      // and in the order of the gizmo's own operation values, because the number is later cast to
      // that type.
      state.operation = option - ChangeGizmoOptionEvent::kTranslate;
      state.selectMode = false;
      break;
    case ChangeGizmoOptionEvent::kToggleSnap:
      state.snap = !state.snap;
      break;
    case ChangeGizmoOptionEvent::kToggleMode:
      state.mode = state.mode == 0 ? 1 : 0;
      break;
    default:
      break;
  }
}

bool ImViewScene::OnFirstPlay(void* context, FirstPlay) {
  // From here until the last stop, Escape in the viewport gives the mouse back.
  static_cast<ImViewScene*>(context)->playStarted = true;
  return false;
}

bool ImViewScene::OnLastStop(void* context, LastStop) {
  auto* self = static_cast<ImViewScene*>(context);
  EditorImGui::FocusWindow(self->Name());
  self->playStarted = false;
  return false;
}

bool ImViewScene::OnChangeGizmoOption(void*, ChangeGizmoOptionEvent event) {
  ApplyGizmoOption(Gizmo(), event.option);
  return false;
}

bool ImViewScene::Hovered() const { return ImGui::IsWindowHovered(); }

void ImViewScene::Draw() {
  flags = owner != nullptr && owner->modified ? (kFlagsA | ImGuiWindowFlags_UnsavedDocument) : kFlagsA;
  const ImGuiIO& io = ImGui::GetIO();
  // Flight starts only with a right click inside the window, but the flag stays set until the
  // button is released, even if the pointer leaves. While it is set, the tool keys and the
  // shortcuts are off.
  if (!io.MouseDown[1]) {
    flying = false;
  } else if (ImGui::IsMouseClicked(1) && Hovered()) {
    flying = true;
  }
  editorCamera = Vantor::GetFrameBufferCamera(Vantor::kEditorViewFrameBuffer);
  Vantor::RenderCamera* camera = editorCamera != 0 ? Vantor::GetCamera(editorCamera) : nullptr;
  if (camera == nullptr) {
    // Without a camera there is no picture and nothing to manipulate; a drag in progress ends.
    if (Gizmo().wasUsing) FinishDrag();
    // FinishDrag does not clear this flag itself. Left set, it would make the next frame end the
    // same drag again.
    Gizmo().wasUsing = false;
    Editor::Gizmo::Enable(false);
    return;
  }
  // The order matters: the camera moves first, so that the gizmo and picking use this frame's
  // view, and the drop comes last because it needs the image rectangle that DrawScene stores.
  ControlCamera(*camera);
  DrawScene(*camera);
  AcceptPrefabDrop(*camera);
}

void ImViewScene::ControlCamera(Vantor::RenderCamera& cam) {
  if (!Hovered()) return;
  const ImGuiIO& io = ImGui::GetIO();
  const EditorLink& link = owner->Link();
  if (playStarted && KeyPressed(Platform::Key::Escape)) {
    if (link.input != nullptr) link.input->SetMouseControl(false);
    if (link.window != nullptr) link.window->ShowCursor(true);
  }
  // Set again in each hovered frame and withdrawn below while Alt and the left button orbit, so
  // the click that starts an orbit does not select anything.
  pickingAllowed = true;
  const float dx = io.MouseDelta.x;
  const float dy = io.MouseDelta.y;

  // Wheel: eye and target move together along the view, so they never meet.
  const int notches = static_cast<int>(io.MouseWheel);
  if (notches != 0) {
    Vec3 d = Unit(cam.target - cam.eye);
    // If eye and target coincide there is no direction between them, so the camera's own forward
    // vector is used.
    if (Core::Math::LengthSquared(d) == 0.0f) d = Unit(cam.forward);
    const float step = notches > 0 ? kDollyStep : -kDollyStep;
    for (int i = 0; i < std::abs(notches); ++i) {
      cam.eye += step * d;
      cam.target += step * d;
      cam.viewChanged = 1;
    }
  }
  // Middle button: pan.
  if (io.MouseDown[2]) {
    const Vec3 right = Unit(Core::Math::Cross(cam.forward, cam.up));
    // The camera moves against the horizontal mouse movement, and up when the mouse goes down, so
    // the scene follows the pointer. Dragging 70 pixels to the right moves the camera one unit to
    // the left.
    const Vec3 move = cam.up * (dy / kPanPixels) + right * (dx / -kPanPixels);
    cam.eye += move;
    cam.target += move;
    cam.viewChanged = 1;
  }
  if (io.KeyAlt) {
    if (io.MouseDown[0]) {
      cam.orbitRadius = std::max(cam.orbitRadius, kMinOrbitDistance);
      // With `true` the two angles are changes to add; the calls with `false` pass absolute
      // angles.
      cam.Orbit(dy * kOrbitTurn, dx * -kOrbitTurn, true);
      pickingAllowed = false;
    } else if (io.MouseDown[1]) {
      // Dragging 100 pixels to the right brings the camera one unit closer, but never nearer than
      // the minimum. Orbit then gets the unchanged angles, just to apply the new distance.
      cam.orbitRadius = std::max(cam.orbitRadius - dx / kDistancePixels, kMinOrbitDistance);
      cam.Orbit(cam.pitch, cam.yaw, false);
    }
  }
  // F: frame the selection from the same direction.
  if (KeyPressed('F') && !selection.empty()) {
    Vec3 mean(0.0f, 0.0f, 0.0f);
    for (const auto& entry : selection) mean += entry.second.Position;
    mean /= static_cast<float>(selection.size());
    Vec3 d = Unit(cam.eye - cam.target);
    if (Core::Math::LengthSquared(d) == 0.0f) d = Vec3(0.0f, 0.0f, 1.0f);
    cam.target = mean;
    cam.orbitRadius = kFocusDistance;
    // The angles are read back from the direction target to eye: (0, 0, 1) gives pitch 0 and yaw
    // 0, and (1, 0, 0) gives a yaw of a quarter turn. The inner clamp keeps asin from returning
    // NaN when rounding pushes y past 1; the outer one keeps the view off the poles.
    const float pitch = std::clamp(std::asin(std::clamp(d.y, -1.0f, 1.0f)), -kMaxPitch, kMaxPitch);
    const float yaw = std::atan2(d.x, d.z);
    cam.Orbit(pitch, yaw, false);
  }
  // Right button (not with Alt, which sets the distance): fly.
  if (io.MouseDown[1] && !io.KeyAlt) {
    // The speed is a distance per frame for each held key; elapsed time plays no part. Opposite
    // keys cancel out.
    const float s = link.engine != nullptr ? link.engine->editorSettings.FlySpeed : 0.1f;
    Vec3 p = cam.eye;
    if (KeyDown('W')) p += s * cam.forward;
    if (KeyDown('S')) p -= s * cam.forward;
    if (KeyDown('D')) p += s * cam.right;
    if (KeyDown('A')) p -= s * cam.right;
    if (io.KeyShift) p += s * cam.up;
    if (io.KeyCtrl) p -= s * cam.up;
    cam.eye = p;
    // The target is put straight ahead of the new eye with a radius to match, so that the relative
    // turn below starts from the new place instead of the old target.
    cam.orbitRadius = 1.0f;
    cam.target = p + cam.forward;
    cam.viewChanged = 1;
    cam.Orbit(dy * kFlyTurn, dx * -kFlyTurn, true);
  }
}

// Covers the region with a 16:9 picture and centres what sticks out, so an offset is zero or
// negative. A region of 800 x 600 gives about 1066.7 x 600 at x -133.3; one of 1600 x 600 gives
// 1600 x 900 at y -150. An empty region gives size and offset zero.
ImVec2 ImViewScene::FitImage(ImVec2 region, ImVec2* offset) {
  ImVec2 size(0.0f, 0.0f);
  ImVec2 at(0.0f, 0.0f);
  if (region.x > 0.0f && region.y > 0.0f) {
    if (region.x / region.y < kImageAspect) {
      size = ImVec2(region.y / 9.0f * 16.0f, region.y);
      at.x = -(size.x - region.x) * 0.5f;
    } else {
      size = ImVec2(region.x, region.x * 0.0625f * 9.0f);
      at.y = -(size.y - region.y) * 0.5f;
    }
  }
  if (offset != nullptr) *offset = at;
  return size;
}

void ImViewScene::DrawScene(Vantor::RenderCamera& camera) {
  const ImVec2 region = ImGui::GetContentRegionAvail();
  const ImVec2 cursor = ImGui::GetCursorPos();
  ImVec2 offset;
  imageSize = FitImage(region, &offset);
  const ImVec2 local(cursor.x + offset.x, cursor.y + offset.y);
  ImGui::SetCursorPos(local);
  const ImVec2 window = ImGui::GetWindowPos();
  // Kept in screen coordinates, the same ones ImGui uses for the mouse, so picking and drops can
  // subtract it directly.
  imagePosition = ImVec2(window.x + local.x, window.y + local.y);
  const auto found = Vantor::frameBuffers.find(Vantor::kEditorViewFrameBuffer);
  const Vantor::FrameBuffer* frame = found != Vantor::frameBuffers.end() ? found->second.get() : nullptr;
  const bool hasPicture = imageSize.x > 0.0f && imageSize.y > 0.0f;
  if (frame != nullptr && !frame->colorAttachments.empty() && hasPicture) {
    const ImTextureID texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(frame->colorAttachments[0].texture));
    // The texture coordinates run from (0, 1) to (1, 0), which flips the picture vertically.
    ImGui::Image(texture, imageSize, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
  } else {
    // Takes the picture's place when there is no texture, so the layout keeps its size.
    ImGui::Dummy(hasPicture ? imageSize : ImVec2(1.0f, 1.0f));
  }
  if (!hasPicture) {
    Editor::Gizmo::Enable(false);
    return;
  }
  DrawGizmo(camera, imagePosition, imageSize);
  // Runs after the gizmo, so a click that grabs a handle does not also change the selection.
  if (!Editor::Gizmo::IsUsing()) PickEntity(camera, imagePosition, imageSize);
}

void ImViewScene::PickEntity(Vantor::RenderCamera& cam, ImVec2 position, ImVec2 size) {
  if (!pickingAllowed || !Hovered() || !ImGui::IsMouseClicked(0)) return;
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 click = io.MouseClickedPos[0];
  // Scales from the picture on screen to the camera's pixels. With the picture at x 100, 800 wide,
  // and a camera width of 1600, a click at x 500 becomes 400 / 800 * 1600 = 800.
  const float px = (click.x - position.x) / size.x * static_cast<float>(cam.width);
  const float py = (click.y - position.y) / size.y * static_cast<float>(cam.height);
  // The window can be hovered outside the picture; such clicks are ignored.
  if (px < 0.0f || py < 0.0f || px > static_cast<float>(cam.width) || py > static_cast<float>(cam.height)) return;
  const Vec3 q = cam.ScreenToWorldRay(px, py);
  const Vec3 direction = Unit(q - cam.eye);
  if (Core::Math::LengthSquared(direction) == 0.0f) return;
  Core::Event::Publish(ScenePicking{cam.eye, direction, static_cast<u8>(io.KeyCtrl ? 1 : 0)});
}

// Copies the transforms of the selected entities into `selection`. It is empty afterwards if there
// is no world or no query.
void ImViewScene::TakeSnapshot() {
  selection.clear();
  Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
  if (world == nullptr) return;
  SelectedTransforms* q = world->entityManager.GetQuery<SelectedTransforms>();
  if (q == nullptr) return;
  q->ForEach([this](const Zolt::Entity& e, const Transform& t) { selection.emplace(e.id, t); });
  if (selection.size() < 2) return;
  // Only the top-most: an entity under a selected ancestor moves with it.
  std::vector<u64> below;
  for (const auto& entry : selection) {
    u64 up = ParentOf(world, entry.first);
    // Walks up through all ancestors, not just the parent: with A over B over C and only A and C
    // selected, C is dropped because the second step reaches A. The step limit ends the walk even
    // if the parent links form a loop.
    for (u32 steps = 0; up != 0 && steps < Hierarchy::kMaxLinks; ++steps) {
      if (selection.count(up) != 0) {
        below.push_back(entry.first);
        break;
      }
      up = ParentOf(world, up);
    }
  }
  // Erased only now, because erasing inside the loop above would invalidate its iterator.
  for (const u64 id : below) selection.erase(id);
}

void ImViewScene::DrawGizmo(Vantor::RenderCamera& cam, ImVec2 position, ImVec2 size) {
  // Rebuilt here because ControlCamera may have moved eye and target in this frame.
  cam.view = Vantor::LookAt(cam.eye, cam.target);
  const Mat4x4 view = Core::Math::Transposed(cam.view);
  const Mat4x4 projection = Core::Math::Transposed(cam.GetProjectionMatrix());
  // Keys held for flying must not switch tools, so both handlers are skipped during flight.
  if (ImGui::IsWindowFocused() && !flying && owner != nullptr) {
    HandleGizmoModeKey(owner->Link().input);
    HandleGizmoToolKeys(owner->Link().input);
  }
  GizmoState& g = Gizmo();
  // While a drag runs its entities and their start poses are fixed (the gizmo reads no pivot
  // then), so the selection is taken again only when it ends.
  const bool dragging = g.wasUsing && Editor::Gizmo::IsUsing() && !g.dragStart.empty();
  if (!dragging) TakeSnapshot();
  if (!dragging && selection.empty()) {
    Editor::Gizmo::Enable(false);
    // The selection vanished during a drag, for example by deletion. The drag is closed for the
    // entities that still exist.
    if (g.wasUsing) FinishDrag();
    g.wasUsing = false;
    return;
  }
  Transform pivot;
  if (dragging) {
    pivot = g.dragPivot;
  } else if (selection.size() == 1) {
    // A single entity lends the gizmo its full pose, so local axes match it. Several share only
    // their mean position: entities at x 0 and 4 put the pivot at x 2.
    pivot = selection.begin()->second;
  } else {
    Vec3 mean(0.0f, 0.0f, 0.0f);
    for (const auto& entry : selection) mean += entry.second.Position;
    pivot.SetPosition(mean / static_cast<float>(selection.size()));
  }
  Editor::Gizmo::Enable(true);
  Transform result = pivot;
  const i32 r = ManipulateTransform(position, size, result, view, projection);
  // The start poses must be stored before ApplyDrag runs. ManipulateTransform has already set
  // `wasUsing`, so this first frame is applied as well.
  if (r == 1) {
    g.dragStart = selection;
    g.dragPivot = pivot;
  }
  // The frame that ends the drag applies nothing more; FinishDrag takes the poses as the last
  // ApplyDrag left them.
  if (r == 2) {
    FinishDrag();
  } else if (g.wasUsing) {
    ApplyDrag(result);
  }
}

i32 ImViewScene::ManipulateTransform(ImVec2 position, ImVec2 size, Transform& pivot, const Mat4x4& view,
                                     const Mat4x4& projection) {
  // Returns 1 in the frame a drag begins, 2 in the frame it ends and 0 otherwise, and leaves the
  // edited pose in `pivot`. It also keeps `wasUsing` current, so it should run once per frame.
  GizmoState& g = Gizmo();
  if (g.selectMode) {
    // Switching to Select during a drag ends it, so the moves made so far can be undone.
    Editor::Gizmo::Enable(false);
    const bool ended = g.wasUsing;
    g.wasUsing = false;
    return ended ? 2 : 0;
  }
  Editor::Gizmo::SetDrawlist(ImGui::GetWindowDrawList());
  Editor::Gizmo::SetRect(position.x, position.y, size.x, size.y);
  const float rotationSnap[1] = {kRotationSnap};
  const float scaleSnap[1] = {kScaleSnap};
  const float* snap = nullptr;
  // A null pointer means no snapping. For the bounds tool `snap` stays null, and its step goes in
  // as the last argument of Manipulate.
  if (g.snap) {
    if (g.operation == 0) snap = kTranslationSnap;
    if (g.operation == 1) snap = rotationSnap;
    if (g.operation == 2) snap = scaleSnap;
  }
  const bool bounds = g.operation == Editor::Gizmo::BOUNDS;
  Mat4x4 m = PivotMatrix(pivot);
  const Mat4x4 before = m;
  Editor::Gizmo::Manipulate(view, projection, static_cast<Editor::Gizmo::Operation>(g.operation),
                            static_cast<Editor::Gizmo::Mode>(g.mode), m, nullptr, snap,
                            bounds ? kLocalBounds : nullptr, bounds && g.snap ? kBoundsSnap : nullptr);
  // An untouched matrix is not decomposed. That would add rounding errors to the pose and turn a
  // scale of 0 into the 0.001 that PivotMatrix put in its place.
  if (m != before) {
    Vec3 translation;
    Vec3 scale;
    // Only a receiver for DecomposeTransform; the pivot's own skew is left as it was.
    Vec3 skew = pivot.Skew;
    Quaternion rotation = pivot.Rotation;
    DecomposeTransform(m, translation, scale, skew, rotation);
    pivot.SetPosition(translation);
    pivot.SetRotation(rotation);
    pivot.SetScale(scale);
    pivot.MarkAllDirty();
  }
  const bool using_ = Editor::Gizmo::IsUsing();
  if (using_ && !g.wasUsing) {
    g.wasUsing = true;
    return 1;
  }
  if (using_) return 0;
  if (g.wasUsing) {
    g.wasUsing = false;
    return 2;
  }
  return 0;
}

// Works from the start poses and the total change since the drag began, not from the last frame,
// so rounding does not pile up. If the pivot goes from x 2 to 5, an entity that started at x 3 is
// set to 6, however many frames that took.
void ImViewScene::ApplyDrag(const Transform& result) {
  GizmoState& g = Gizmo();
  Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
  if (world == nullptr) return;
  const Transform& p0 = g.dragPivot;
  Vec3 move = result.Position - p0.Position;
  // Decomposing the matrix leaves tiny differences even on values that were not dragged; below the
  // threshold they count as none.
  if (Core::Math::LengthSquared(move) <= kChangeThreshold) move = Vec3(0.0f, 0.0f, 0.0f);
  Vec3 grow = result.Scale - p0.Scale;
  if (Core::Math::LengthSquared(grow) <= kChangeThreshold) grow = Vec3(0.0f, 0.0f, 0.0f);
  // The rotation that leads from the start orientation to the current one, applied on the left so
  // that it also fits entities with other orientations.
  Quaternion turn = result.Rotation * Core::Math::QuatInverse(p0.Rotation);
  turn.Normalize();
  // The angle is twice the arc cosine of w: 0.7071 gives a quarter turn. The absolute value is
  // needed because q and -q are the same rotation, and the minimum keeps acos inside its domain.
  const bool turned = 2.0f * std::acos(std::min(1.0f, std::fabs(turn.w))) > kTurnThreshold;
  for (const auto& [id, start] : g.dragStart) {
    // An entity may have been deleted since the drag began.
    if (!EntityAlive(id)) continue;
    Transform* t = Zolt::World::GetComponent<Transform>(world, id);
    if (t == nullptr) continue;
    Vec3 position = start.Position;
    Quaternion rotation = start.Rotation;
    if (turned) {
      // Swings the entity around the pivot. For a single entity the offset is zero, so it turns on
      // the spot.
      position = p0.Position + turn.Rotate(start.Position - p0.Position);
      rotation = turn * start.Rotation;
      rotation.Normalize();
    }
    position += move;
    // The growth is added, not multiplied: when the pivot goes from 1 to 1.5, a start scale of 2
    // becomes 2.5.
    const Vec3 scale = start.Scale + grow;
    if (!SameVec(position, t->Position)) t->SetPosition(position);
    if (!SameQuat(rotation, t->Rotation)) t->SetRotation(rotation);
    if (!SameVec(scale, t->Scale)) t->SetScale(scale);
  }
}

// Pairs each start pose with the entity's current one and posts them as one command for the whole
// drag. Entities that no longer exist are left out of both maps.
void ImViewScene::FinishDrag() {
  GizmoState& g = Gizmo();
  Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
  GizmoMove::Poses before;
  GizmoMove::Poses after;
  for (const auto& [id, start] : g.dragStart) {
    const Transform* t = world != nullptr && EntityAlive(id) ? Zolt::World::GetComponent<Transform>(world, id) : nullptr;
    if (t == nullptr) continue;
    before.emplace(id, start);
    after.emplace(id, *t);
  }
  // Emptied in every case, so a second call finds nothing and posts no command.
  g.dragStart.clear();
  if (!before.empty()) PostCommand(std::make_shared<GizmoMove>(std::move(before), std::move(after)));
}

void ImViewScene::AcceptPrefabDrop(Vantor::RenderCamera& camera) {
  // ImGui wants EndDragDropTarget only after a Begin that returned true, hence the early return.
  if (!ImGui::BeginDragDropTarget()) return;
  ResourcePayloadData data;
  if (AcceptResourcePayload(".prefab", &data)) DropPrefab(camera, data.guid, ImGui::GetIO().MousePos);
  ImGui::EndDragDropTarget();
}

// Returns true only if a command was posted. `imagePosition` and `imageSize` must come from a
// DrawScene call, since the mouse position is mapped through them.
bool ImViewScene::DropPrefab(Vantor::RenderCamera& cam, u64 prefabGuid, ImVec2 mouse) {
  if (!(imageSize.x > 0.0f) || !(imageSize.y > 0.0f)) return false;
  const std::shared_ptr<Prefab> prefab = GetPrefab(prefabGuid);
  if (!prefab || prefab->Entity == 0 || !EntityAlive(prefab->Entity)) {
    Core::Log::App()->warn("The dropped prefab {0} has no master entity; nothing was placed", prefabGuid);
    return false;
  }
  const float px = (mouse.x - imagePosition.x) / imageSize.x * static_cast<float>(cam.width);
  const float py = (mouse.y - imagePosition.y) / imageSize.y * static_cast<float>(cam.height);
  const Vec3 p0 = cam.ScreenToWorldRay(px, py);
  const Vec3 direction = Unit(p0 - cam.eye);
  if (Core::Math::LengthSquared(direction) == 0.0f) return false;
  // The distance along the ray if it meets no entity.
  float t = kFocusDistance;
  const DATManager* tree = owner != nullptr ? owner->Link().spatialTree : nullptr;
  const u64 hit = tree != nullptr ? tree->RayCast(p0, direction) : 0;
  if (hit != 0) {
    if (const Transform* ht = Zolt::World::GetComponent<Transform>(owner->Link().world, hit)) {
      // Uses the hit entity's position projected on the ray, not the point where the ray meets it.
      // From the origin along (0, 0, 1), an entity at (2, 0, 8) gives 8, and the prefab lands at
      // (0, 0, 8). The maximum keeps it from landing behind the start of the ray.
      t = std::max(0.0f, Core::Math::Dot(ht->Position - p0, direction));
    }
  }
  PostCommand(std::make_shared<DuplicateEntityCmd>(prefab->Entity, 0, p0 + t * direction));
  return true;
}

void ImViewScene::OnFocus() {
  // During flight Ctrl and D are movement keys, so holding both would otherwise duplicate the
  // selection. With the keyboard in a text field, Delete belongs to the text.
  if (flying || TextFieldHasKeyboard() || owner == nullptr) return;
  Zolt::World* world = owner->Link().world;
  if (KeyPressed(Platform::Key::Delete)) {
    for (const u64 id : SelectedTopMost(world)) PostCommand(std::make_shared<DeleteEntityCmd>(id));
  } else if (ImGui::GetIO().KeyCtrl && KeyPressed('D')) {
    for (const u64 id : SelectedTopMost(world)) {
      const Transform* t = Zolt::World::GetComponent<Transform>(world, id);
      if (t == nullptr) continue;  // a copy needs a place
      // The copy is placed at the original's position, so the two overlap until one is moved.
      PostCommand(std::make_shared<DuplicateEntityCmd>(id, 0, t->Position));
    }
  }
}

}  // namespace Quor::Editor
