// Quor::Editor::ImController, the editor window "Controller": the one-row tool bar with the gizmo
// tools (Select, Translate, Rotate, Scale, Bounds), the Snap switch, the GLOBAL/LOCAL pair, the
// play controls (Play or Stop, Pause, Step) and the "Debug" button with its pop-up of debug-draw
// switches. It keeps no editing state of its own: every button publishes an event, and the window
// only mirrors the gizmo options it has seen on ChangeGizmoOptionEvent (editor/GizmoOptions.h),
// which the viewport applies too, so the two agree (both start on Select, snap off, LOCAL). The
// play buttons publish PlayScene, StopScene and PauseScene, which the scene manager handles; Step
// pauses and asks the scene manager for exactly one fixed step in the next frame. The debug
// switches publish the seven ToggleDebugDraw_* events (graphics/DebugDrawEvents.h), each once
// with its starting value when the window is made. Main thread only.
#pragma once
#include <bitset>

#include "core/Event.h"
#include "editor/ImWindow.h"
#include "editor/PopupList.h"

namespace Quor::Editor {

struct ChangeGizmoOptionEvent;

class ImController final : public ImWindow {
public:
  // The highlight of an active button (button and hovered-button colour).
  static ImVec4 Highlight() { return ImVec4(0.3f, 0.3f, 0.8f, 1.0f); }

  // Title "Controller", open, not closable, flags C; subscribes OnChangeGizmoOption, publishes
  // option 0 (Select) to every listener, then fills the debug options.
  explicit ImController(EditorSystem* owner_);
  // Removes the subscription.
  ~ImController() override;

  // The tools, the play controls, and the "Debug" button with its pop-up, on one row.
  void Draw() override;
  // The five tool buttons, Snap, and the GLOBAL/LOCAL pair.
  void DrawGizmoTools();
  // Play or Stop, Pause and Step (the last two inert and faded while not playing).
  void DrawPlayControls();
  // Fills the pop-up "DebugOptions" with the seven toggles (each publishing its start value).
  void DrawDebugOptions();

  // 0 to 4: that tool alone; 5: snap flipped; 6: GLOBAL/LOCAL flipped; others nothing. False.
  static bool OnChangeGizmoOption(void* context, ChangeGizmoOptionEvent event);

  PopupList debugOptions;      // "DebugOptions"
  std::bitset<5> tools{1};     // bit i: gizmo option i is the tool
  bool snap = false;           // snapping on
  bool globalMode = false;     // GLOBAL (else LOCAL)

private:
  // Whether the scene manager is in play mode, and paused.
  bool Playing() const;
  bool Paused() const;

  Core::Event::Subscriptions m_Subscriptions;  // OnChangeGizmoOption, for the window's life
};

}  // namespace Quor::Editor
