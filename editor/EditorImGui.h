// Quor::EditorImGui: the ImGui layer the editor stands on: the one ImGui context, its
// configuration, theme and fonts, the SDL2 and OpenGL3 back-ends, the dock layout
// (editor/DockLayout.h) and the per-frame host window "DockSpace".
//
// The layer runs with a window (the program: the back-ends draw into the window's GL context and
// every SDL event the window's pump takes reaches ImGui through the window's event hook) or
// without one (tests and engines on a fake window: no back-end, no GL call; the frame is still
// laid out and rendered into ImGui's draw lists, so input given to ImGui's IO acts as it would).
//
// Fonts, all at 13 pixels: ImGui's default font, with Font Awesome 5.11.2 Free Solid (U+F000 to
// U+F8D9) and Material Icons (U+E000 to U+EB4C) merged into it, read from the files
// scripts/install-deps.sh installs. A missing or unusable icon font is logged and left out; the
// editor then shows "?" for its icons.
//
// "imgui.ini" in the working folder keeps ImGui's window placements and the dock layout; it is
// read at Init and written (Core::SaveUserFile) whenever ImGui asks for a save and at Shutdown.
//
// Keys: ImGui's IO is indexed by SDL scancode (the SDL back-end's convention, which the
// headless layer shares); KeyIndex turns the engine's virtual-key codes into that index.
//
// Main thread only.
#pragma once
#include <string>

#include <SDL_events.h>
#include <SDL_video.h>

#include "core/Types.h"

namespace Quor::Editor {
class DockLayout;
}  // namespace Quor::Editor

namespace Quor::EditorImGui {

// The icon font files (absolute, or relative to the working folder).
struct IconFontFiles {
  std::string fontAwesome = "/usr/local/share/fonts/fontawesome-free-5.11.2/fa-solid-900.ttf";
  std::string materialIcons = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
};
// Which icon fonts the last LoadFonts merged.
struct FontStatus {
  bool fontAwesome = false;
  bool materialIcons = false;
};

// Where LoadFonts looks for the icon fonts (tests point elsewhere); before Init.
void SetIconFontFiles(IconFontFiles files);
const IconFontFiles& GetIconFontFiles();

// Starts the layer on the SDL window (null: without back-ends), in this order: the ImGui context,
// keyboard navigation, the theme, the fonts, the dock layout's "imgui.ini" entry and the file
// itself, the SDL2 back-end, the OpenGL3 back-end ("#version 450 core"), the node graph. A second
// call without Shutdown does nothing.
void Init(SDL_Window* window);
// Whether the layer is started.
bool Started();
// Whether it runs without back-ends.
bool Headless();
// The first step of an editor frame: with a window, clears the window to opaque black and starts
// the back-ends' frames; without one, sets the display size to `displayWidth` x
// `displayHeight` when both are above 0 and a delta time of 1/60 s when ImGui's is not above 0.
// Then ImGui's new frame, the host window "DockSpace" with the dock layout, and the gizmo frame.
void BeginFrame(i32 displayWidth = 0, i32 displayHeight = 0);
// The end of an editor frame: ImGui's render step and, with a window, the OpenGL3 back-end's
// drawing into the current framebuffer; then "imgui.ini" is saved when ImGui asks for it.
void EndFrame();
// Stops the layer: the node graph, the back-ends, the last "imgui.ini" save, the context.
void Shutdown();

// Loads the fonts into the current context's atlas (called by Init).
void LoadFonts();
// Sets the editor's style sizes and colours (called by Init).
void ApplyTheme();
// The icon fonts the last LoadFonts merged.
const FontStatus& Fonts();

// Hands one SDL event to ImGui (the window's event hook while the editor is shown); a key event's
// modifiers are taken from the event itself.
void ProcessEvent(const SDL_Event& event);
// The window event hook that calls ProcessEvent (engine/IWindow.h).
void EventHook(void* context, const SDL_Event& event);

// The index in ImGui's key arrays of a virtual-key code (platform/KeyCodes.h); -1 for none.
int KeyIndex(u32 virtualKey);

// The dock layout (one per process; it outlives every context).
Editor::DockLayout& Layout();
// Focuses the window titled `title` (its tab is selected in the dock layout).
void FocusWindow(const char* title);

// "imgui.ini" now, when ImGui asks for a save (called by EndFrame).
void SaveSettingsIfWanted();

}  // namespace Quor::EditorImGui
