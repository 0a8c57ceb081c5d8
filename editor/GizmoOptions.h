// The gizmo options the viewport's gizmo follows, changed through ChangeGizmoOptionEvent: the
// Controller tool bar's buttons and the gizmo keys publish it, the viewport and the tool bar both
// apply every value. The keys are read from the engine's keyboard (pressed this frame) by the
// viewport while it has the focus and by the hierarchy's entity list while that has it. Main
// thread only.
#pragma once
#include "core/Types.h"

class IInput;

namespace Quor::Editor {

// One gizmo option.
struct ChangeGizmoOptionEvent {
  static constexpr i32 kSelect = 0;      // the select tool
  static constexpr i32 kTranslate = 1;   // the translate tool
  static constexpr i32 kRotate = 2;      // the rotate tool
  static constexpr i32 kScale = 3;       // the scale tool
  static constexpr i32 kBounds = 4;      // the bounds tool
  static constexpr i32 kToggleSnap = 5;  // snapping on or off
  static constexpr i32 kToggleMode = 6;  // GLOBAL or LOCAL

  i32 option = kSelect;  // one of the values above
};

// X (virtual key 88) pressed this frame publishes kToggleMode. Nothing without an input.
void HandleGizmoModeKey(IInput* input);
// The first of Q (81), W (87), E (69), R (82) pressed this frame publishes kSelect, kTranslate,
// kRotate or kScale. Nothing without an input.
void HandleGizmoToolKeys(IInput* input);

}  // namespace Quor::Editor
