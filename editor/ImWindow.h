// Quor::Editor::ImWindow: the base of every editor window. A window keeps its title (also its
// ImGui identifier), whether it is open, whether the user may close it, its first-use placement
// and its ImGui flags; the editor's system calls Update once per frame for each window, in the
// order of its window table (EditorSystem::CreateWindows).
//
// Update begins the window, draws it, calls OnFocus while the window or one of its child
// windows has the keyboard focus, and ends it. Begin notices a change of `open` made since the
// window was last looked at (its tab's close button, the Editor menu, the window's own code):
// opening calls OnOpen (also on the first use, since `wasOpen` starts false), closing calls
// OnClose; a closed window is not begun, so neither Draw nor OnFocus run for it.
//
// Windows whose title the dock layout knows (editor/DockLayout.h) are placed in their region and
// shown only while their tab is the region's selected one; a hidden tab is not begun, as a
// docked window behind another is not. Any other window floats, first at its first-use position
// and size, then where ImGui remembers it ("imgui.ini").
//
// A window's constructor runs before the ImGui context exists and makes no ImGui call. A window
// of its own file derives from this class, sets its title, flags and open state in its
// constructor and is added to the window table; nothing else in the editor needs to change:
//
//   class ImProfiler final : public ImWindow {
//   public:
//     explicit ImProfiler(EditorSystem* owner_) : ImWindow(owner_) {
//       SetName("Profiler");  // the title places it in the dock layout (editor/DockLayout.cpp)
//       open = true;
//       closable = true;      // a close button and an Editor menu entry
//       flags = kFlagsB;
//     }
//     void Draw() override { ... owner->Link().world ... }  // between ImGui's Begin and End
//   };
//
// The table is EditorSystem::CreateWindows (editor/EditorSystem.cpp), in a fixed order whose
// slots other code relies on (the overlay last); each later window replaces its stand-in file,
// keeping the class name. `owner` gives what the editor works on (EditorSystem::Link: world,
// scene manager, resources, window, input, engine), the unsaved flag (`modified`, MarkModified
// for a direct edit) and RequestSave; undoable edits go through PostCommand (editor/ICommand.h),
// questions through PostPopUp (editor/PopUp.h). Main thread only.
#pragma once
#include <imgui.h>

#include "core/Types.h"

namespace Quor {
class EditorSystem;
}  // namespace Quor

namespace Quor::Editor {

class ImWindow {
public:
  // Longest title, in bytes (the buffer holds one more for the terminating zero).
  static constexpr u32 kMaxNameBytes = 31;

  explicit ImWindow(EditorSystem* owner_) : owner(owner_) {}
  // Leaves the dock layout's list of windows.
  virtual ~ImWindow();
  ImWindow(const ImWindow&) = delete;
  ImWindow& operator=(const ImWindow&) = delete;

  // The window goes from closed to open (and on its first use); empty.
  virtual void OnOpen() {}
  // The window's contents, between Begin and End.
  virtual void Draw() = 0;
  // After Draw in every frame in which the window or one of its child windows has the keyboard
  // focus; empty.
  virtual void OnFocus() {}
  // The window goes from open to closed; empty.
  virtual void OnClose() {}
  // Begins the window (see above); true when its contents are to be drawn, in which case End
  // must follow.
  virtual bool Begin();
  // Begin, Draw, OnFocus when focused, End.
  virtual void Update();
  // Ends the window begun by Begin.
  virtual void End();

  // Sets the title, cut at kMaxNameBytes bytes (never inside a UTF-8 character).
  void SetName(const char* title);
  // The title.
  const char* Name() const { return name; }

  EditorSystem* owner = nullptr;          // the editor system that made the window
  char name[kMaxNameBytes + 1] = {};      // the title and ImGui identifier
  bool open = false;                      // shown; the tab's close button and the Editor menu bind to it
  bool wasOpen = false;                   // `open` when the window was last looked at
  bool closable = false;                  // has a close button and an Editor menu entry
  ImVec2 firstUsePosition{150.0f, 200.0f};  // placement when ImGui remembers none (floating windows)
  ImVec2 firstUseSize{300.0f, 300.0f};      // size when ImGui remembers none (floating windows)
  ImGuiWindowFlags flags = 0;             // handed to ImGui's Begin
};

// The flag sets of the window table (EditorSystem::CreateWindows).
inline constexpr ImGuiWindowFlags kFlagsA = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                            ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;  // 0xC0018
inline constexpr ImGuiWindowFlags kFlagsB = ImGuiWindowFlags_NoScrollbar;                                // 0x8
inline constexpr ImGuiWindowFlags kFlagsC =
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse;             // 0x2A
inline constexpr ImGuiWindowFlags kFlagsD =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;           // 0xC0008

}  // namespace Quor::Editor
