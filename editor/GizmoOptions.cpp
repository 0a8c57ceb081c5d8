// The gizmo keys.
#include "editor/GizmoOptions.h"

#include "core/Event.h"
#include "core/IInput.h"

namespace Quor::Editor {

// Both functions poll the input they are given and turn a key press into a published event,
// keeping no state between calls.
void HandleGizmoModeKey(IInput* input) {
  if (input == nullptr) return;
  if (input->GetKeyPressed(88)) Core::Event::Publish(ChangeGizmoOptionEvent{ChangeGizmoOptionEvent::kToggleMode});
}

void HandleGizmoToolKeys(IInput* input) {
  if (input == nullptr) return;
  struct KeyOption {
    u32 key;
    i32 option;
  };
  constexpr KeyOption kKeys[] = {{81, ChangeGizmoOptionEvent::kSelect},
                                 {87, ChangeGizmoOptionEvent::kTranslate},
                                 {69, ChangeGizmoOptionEvent::kRotate},
                                 {82, ChangeGizmoOptionEvent::kScale}};
  for (const KeyOption& k : kKeys) {
    if (input->GetKeyPressed(k.key)) {
      Core::Event::Publish(ChangeGizmoOptionEvent{k.option});
      // Table order decides priority: with W and R pressed in one frame, only kTranslate goes out,
      // so subscribers get at most one tool change per call.
      return;
    }
  }
}

}  // namespace Quor::Editor
