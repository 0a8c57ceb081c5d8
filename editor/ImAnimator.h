// Quor::Editor::ImAnimator, the editor window "Animator": the animation controller editor. STUB: a stand-in with the
// window's title, flags and place in the window table until the animator editor replaces this
// file, keeping the name; it shows a line saying so.
#pragma once
#include "editor/ImWindow.h"

namespace Quor::Editor {

class ImAnimator final : public ImWindow {
public:
  // Title "Animator", closed at start, closable, flags A.
  explicit ImAnimator(EditorSystem* owner_);
  ~ImAnimator() override = default;
  void Draw() override;
};

}  // namespace Quor::Editor
