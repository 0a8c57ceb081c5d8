// Events the engine itself publishes (Core::Event channels), on the main thread.
#pragma once

// F1 showed or hid the editor (only while the editor is enabled); a hide is followed by a
// WindowResizeEvent with the window's client size, so the game view takes the whole window.
struct ToggleShowEditor {
  bool shown = true;  // the new editor-shown state (Config "Editor")
};
