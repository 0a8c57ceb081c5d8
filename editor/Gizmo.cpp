// The gizmo's frame start (stand-in).
#include "editor/Gizmo.h"

namespace Quor::Editor::Gizmo {

void BeginFrame() {}

}  // namespace Quor::Editor::Gizmo
