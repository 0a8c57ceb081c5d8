// Quor::Editor::ImViewScene, the editor window "Viewport": the editor camera's picture (the
// renderer's framebuffer 1) cropped to 16:9, the camera's fly, orbit, pan and dolly controls,
// picking by click, the transform gizmo (editor/Gizmo.h) on the selected entities, prefab drops
// and the Delete and Ctrl+D shortcuts. The window never owns the camera: every frame it asks the
// renderer for framebuffer 1's camera and moves it by writing the record's eye and target.
//
// Camera (only while the window is hovered; input from ImGui's IO of the frame):
//   wheel        0.5 units per notch along the view, eye and target together;
//   middle drag  pan: eye and target move along the camera's up and right;
//   Alt + left   orbit about the target (the click picks nothing);
//   Alt + right  orbit distance, never below kMinOrbitDistance;
//   F            frames the selection: the target at its mean position, the eye 5 units back
//                along the current line of sight (the view direction is kept);
//   right drag   fly: W, S, A, D forward, back, left, right, Shift up, Ctrl down (EditorSettings
//                "FlySpeed" units a frame), the mouse turns the view. While flying no shortcut
//                fires: not the gizmo keys, not Delete or Ctrl+D, not the editor's Ctrl keys.
//
// Gizmo. The gizmo state (tool, snap, GLOBAL/LOCAL) exists once per process and follows
// ChangeGizmoOptionEvent, which the Controller tool bar and the gizmo keys Q, W, E, R and X
// publish. The selection snapshot keeps only the top-most selected entities with a Transform (a
// selected entity below another selected one moves with it). The pivot is the one entity's
// transform, or for several the mean of their positions with no rotation and unit scale. A drag
// runs from the press on a handle to the release and gives one GizmoMove in the history; during
// it every selected entity is written from its pose at the drag start: positions moved by the
// pivot's move (turned about the pivot by its rotation), rotations turned by the pivot's
// rotation, scales changed by the pivot's scale difference. Moves whose squared size stays
// within kChangeThreshold are not written.
//
// Main thread only, but for the gathering of the selected ids for Delete and Ctrl+D.
#pragma once
#include <unordered_map>

#include <imgui.h>

#include "core/Event.h"
#include "core/Math.h"
#include "core/Types.h"
#include "editor/ImWindow.h"
#include "scene/Transform.h"

struct FirstPlay;
struct LastStop;

namespace Vantor {
struct RenderCamera;
}  // namespace Vantor

namespace Quor::Editor {

struct ChangeGizmoOptionEvent;

// The process-wide gizmo state.
struct GizmoState {
  bool selectMode = true;   // the Select tool: no gizmo
  i32 operation = 0;        // 0 translate, 1 rotate, 2 scale, 3 bounds (Gizmo::Operation)
  bool snap = false;        // snapping on
  i32 mode = 0;             // 0 LOCAL, 1 WORLD (Gizmo::Mode)
  bool wasUsing = false;    // the gizmo was in use at the end of the last manipulation
  std::unordered_map<u64, Transform> dragStart;  // the selection as the current drag found it
  Transform dragPivot;      // the pivot at the drag start
};

class ImViewScene final : public ImWindow {
public:
  using Vec3 = Core::Math::Vec3;
  using Mat4x4 = Core::Math::Mat4x4;

  // Snap values and the bounds box.
  static constexpr float kTranslationSnap[3] = {1.0f, 1.0f, 1.0f};
  static constexpr float kRotationSnap = 90.0f;  // degrees
  static constexpr float kScaleSnap = 1.0f;
  static constexpr float kBoundsSnap[3] = {0.1f, 0.1f, 0.1f};
  static constexpr float kLocalBounds[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  // Squared changes of position and scale at or below this are not written.
  static constexpr float kChangeThreshold = 0.001f;
  // The eye never comes closer to the target than this in an orbit.
  static constexpr float kMinOrbitDistance = 0.1f;
  // F places the eye this far from the selection.
  static constexpr float kFocusDistance = 5.0f;

  // Title "Viewport", open, not closable, flags A; subscribes OnFirstPlay, OnLastStop and
  // OnChangeGizmoOption.
  explicit ImViewScene(EditorSystem* owner_);
  // Ends a drag in progress and removes the three subscriptions.
  ~ImViewScene() override;

  // The editor camera of framebuffer 1; with one: ControlCamera, DrawScene, AcceptPrefabDrop.
  // The unsaved-document flag follows the editor's unsaved changes.
  void Draw() override;
  // Delete and Ctrl+D on the top-most selected entities (not while flying).
  void OnFocus() override;

  // The camera controls of this frame on `camera` (see above).
  void ControlCamera(Vantor::RenderCamera& camera);
  // The picture cropped to 16:9, the gizmo over it, then the pick unless the gizmo is in use.
  void DrawScene(Vantor::RenderCamera& camera);
  // A click on the picture publishes ScenePicking with the ray under it (Ctrl: additive).
  void PickEntity(Vantor::RenderCamera& camera, ImVec2 imagePosition, ImVec2 imageSize);
  // The gizmo keys, the selection snapshot, the gizmo and the writes of a drag.
  void DrawGizmo(Vantor::RenderCamera& camera, ImVec2 imagePosition, ImVec2 imageSize);
  // One gizmo manipulation of `pivot` (written back with its result): 0 nothing began or
  // ended, 1 a drag began this frame, 2 a drag ended this frame.
  i32 ManipulateTransform(ImVec2 imagePosition, ImVec2 imageSize, Transform& pivot, const Mat4x4& view,
                          const Mat4x4& projection);
  // A ".prefab" "ResourcePayload" released over the picture: DropPrefab at the mouse.
  void AcceptPrefabDrop(Vantor::RenderCamera& camera);
  // Places a copy of the prefab's master under the mouse (5 units along the ray, or level with
  // the entity the ray hits) through DuplicateEntityCmd. A prefab that does not resolve is
  // ignored; false then.
  bool DropPrefab(Vantor::RenderCamera& camera, u64 prefab, ImVec2 mouse);

  // The image of this size fitted into a region (W, H) as DrawScene does: 16:9, covering the
  // region, centred, overflow cropped. Returns the size; `offset` is the picture's top left
  // relative to the region's.
  static ImVec2 FitImage(ImVec2 region, ImVec2* offset);

  // Applies one ChangeGizmoOptionEvent value to the gizmo state (0 to 6; others nothing).
  static void ApplyGizmoOption(GizmoState& state, i32 option);
  // The gizmo state.
  static GizmoState& Gizmo();

  static bool OnFirstPlay(void* context, FirstPlay event);
  static bool OnLastStop(void* context, LastStop event);
  static bool OnChangeGizmoOption(void* context, ChangeGizmoOptionEvent event);

  // Whether the right button flies the camera (pressed over the picture and still held).
  bool Flying() const { return flying; }

  u64 editorCamera = 0;                              // framebuffer 1's camera; 0 when none
  std::unordered_map<u64, Transform> selection;      // the top-most selected transforms (taken every
                                                     // frame but during a drag)
  bool pickingAllowed = false;                       // hovered, and no orbit started this frame
  bool playStarted = false;                          // between FirstPlay and LastStop
  bool flying = false;                               // see Flying
  ImVec2 imagePosition{0.0f, 0.0f};                  // the picture's top left on screen, this frame
  ImVec2 imageSize{0.0f, 0.0f};                      // its size (may overflow the window)

private:
  // Rebuilds `selection` from the world (top-most selected entities with a Transform).
  void TakeSnapshot();
  // Writes the drag of this frame into the selected entities from their drag-start poses.
  void ApplyDrag(const Transform& result);
  // Posts the GizmoMove of the finished drag (the drag-start poses and the live ones).
  void FinishDrag();
  // Whether this window is hovered, as ImGui tells for the current window.
  bool Hovered() const;

  Core::Event::Subscriptions m_Subscriptions;  // the three handlers, for the window's life
};

}  // namespace Quor::Editor
