// The translation of SDL events into what they mean to the engine: a short list of window
// messages, each an input-state change and/or an event to publish, in order. The translation is a
// pure function of the event and a small state (the drop being collected, the size to report
// when the window comes back from being minimised), so it is tested without a display; the window
// applies the messages (Window::WndProc).
//
// The rules follow the Windows window procedure the engine was written against:
// - minimising reports WindowMinimizeEvent then a 0 x 0 resize; restoring reports the size again;
// - a close request from the window manager and SDL's quit event (SIGINT, SIGTERM) both become
//   WindowCloseEvent, so the program shuts down in order;
// - key repeats are passed on (Input ignores them, the events are published again);
// - "system" keys (any key while Alt is held without Ctrl, Alt itself, F10) change no input state
//   and publish nothing, as on Windows, except that their key-ups still release a key that is down
//   (otherwise a key let go while Alt is held would stay held); Alt+F4 is a close request;
// - Backspace, Tab, Enter and Escape also type their character (8, 9, 13, 27);
// - the second click of a double click publishes a press without changing the button state;
// - files of one drop (SDL_DROPBEGIN .. SDL_DROPCOMPLETE) become one WindowDropFilesEvent.
#pragma once
#include <string>
#include <vector>

#include <SDL_events.h>

#include "core/Types.h"

// What one message does; the comment says which input call and which event.
enum class WindowMessageKind : u8 {
  Resize,            // window width and height := size; WindowResizeEvent
  Minimize,          // WindowMinimizeEvent
  Maximize,          // WindowMaximizeEvent
  Active,            // WindowActiveEvent
  Inactive,          // WindowInactiveEvent
  Close,             // WindowCloseEvent
  DeviceChange,      // Input::PollGamePadConnections; WindowDeviceChangeEvent
  DropFiles,         // WindowDropFilesEvent with paths
  KeyDown,           // Input::OnKeyDown; KeyPressedEvent
  KeyUp,             // Input::OnKeyUp; KeyReleasedEvent
  SystemKeyUp,       // Input::OnKeyUp only when the key is down; no event
  KeyTyped,          // KeyTypedEvent
  MouseMove,         // Input::TrackMouse; MouseMovedEvent
  MouseDown,         // Input::OnMouseButtonDown; MouseButtonPressedEvent
  MouseDoubleClick,  // MouseButtonPressedEvent only
  MouseUp,           // Input::OnMouseButtonUp; MouseButtonReleasedEvent
  MouseWheel,        // MouseScrolledEvent
  MouseLeave,        // Input::OnMouseLeave
};

// One message; the fields its kind does not use stay at their defaults.
struct WindowMessage {
  WindowMessageKind kind = WindowMessageKind::Close;  // what it does
  u32 code = 0;                                       // key, character (UTF-16 unit) or button
  i32 width = 0;                                      // Resize: client width
  i32 height = 0;                                     // Resize: client height
  f32 x = 0.0f;                                       // mouse messages: client x
  f32 y = 0.0f;                                       // mouse messages: client y
  f32 delta = 0.0f;                                   // MouseWheel: notches
  std::vector<std::string> paths;                     // DropFiles: the dropped paths

  bool operator==(const WindowMessage& o) const;
  bool operator!=(const WindowMessage& o) const { return !(*this == o); }
};

// What the translation remembers between events.
struct WindowTranslatorState {
  bool dropping = false;             // inside SDL_DROPBEGIN .. SDL_DROPCOMPLETE
  std::vector<std::string> dropped;  // paths of the drop being collected
  bool minimized = false;            // a minimise was reported and no restore yet
  i32 width = 0;                     // last client size reported while not minimised
  i32 height = 0;
};

// Appends to `out` what `event` means, in the order the messages must be applied. Events the
// engine does not use append nothing. Reads no global state (the event carries everything).
void TranslateEvent(const SDL_Event& event, WindowTranslatorState& state, std::vector<WindowMessage>& out);

// Appends the UTF-16 units of the UTF-8 `text` (up to its terminating zero); a malformed byte
// sequence gives U+FFFD.
void AppendUtf16Units(const char* text, std::vector<u32>& out);

// The engine's button number of an SDL button (SDL_BUTTON_LEFT .. SDL_BUTTON_X2); -1 for others.
i32 MouseButtonFromSdl(u8 sdlButton);

// A short readable form of a message, for test failure output and logs.
std::string ToString(const WindowMessage& message);
