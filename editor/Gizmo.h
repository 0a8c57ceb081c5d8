// Quor::Editor::Gizmo: the transform gizmo the viewport draws over its picture (translate, rotate,
// scale, bounds). STUB: only the frame start exists, called by the ImGui layer at the start of
// every editor frame; the viewport's gizmo replaces this file, keeping the name.
#pragma once

namespace Quor::Editor::Gizmo {

// Starts a gizmo frame. Nothing yet.
void BeginFrame();

}  // namespace Quor::Editor::Gizmo
