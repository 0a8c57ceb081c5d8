// Quor::Editor::ImProfiler, the editor window "Profiler": the systems' frame times. STUB: a stand-in with the
// window's title, flags and place in the window table until the Profiler window replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImProfiler final : public ImWindow {
public:
  // Title "Profiler", open at start, closable, flags B.
  explicit ImProfiler(EditorSystem* owner_);
  ~ImProfiler() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
