// The window and input events the window's message pump (engine/Window.h) publishes
// (Core::Event channels), all on the main thread. They live in core so that every subsystem
// (the renderer's camera system, the UI, the editor) can subscribe without knowing the engine's
// window. Sizes are client sizes; mouse positions are client coordinates, y downwards;
// key codes are virtual-key codes (platform/KeyCodes.h); mouse buttons are 0 left, 1 right,
// 2 middle, 3 and 4 the extra buttons.
#pragma once
#include <string>
#include <vector>

#include "core/Types.h"

// The client area changed size (0 x 0 when the window is minimised).
struct WindowResizeEvent {
  i32 width = 0;   // client width in pixels
  i32 height = 0;  // client height in pixels
};

// The window was minimised; a WindowResizeEvent with 0 x 0 follows.
struct WindowMinimizeEvent {};
// The window was maximised; the new size comes with a WindowResizeEvent.
struct WindowMaximizeEvent {};
// The window got the keyboard focus.
struct WindowActiveEvent {};
// The window lost the keyboard focus.
struct WindowInactiveEvent {};
// Closing was asked for (close button, window manager, SIGINT/SIGTERM, the editor's quit item,
// the scripts' quit call). Nothing is closed by the request itself: the subscribers decide.
struct WindowCloseEvent {};
// A game pad was plugged in or removed; the input has looked for pads again before this.
struct WindowDeviceChangeEvent {};

// Files were dropped onto the window: every path of one drop, in the order they came.
struct WindowDropFilesEvent {
  std::vector<std::string> paths;  // absolute paths as the desktop gave them
};

// A key went down (auto-repeat publishes it again).
struct KeyPressedEvent {
  u32 key = 0;  // virtual-key code
};
// A key went up.
struct KeyReleasedEvent {
  u32 key = 0;  // virtual-key code
};
// A character was typed: one UTF-16 unit (a character outside the BMP comes as two events, a
// surrogate pair); Backspace, Tab, Enter and Escape come as 8, 9, 13 and 27.
struct KeyTypedEvent {
  u32 character = 0;  // UTF-16 unit
};

// The mouse moved over the window (or outside it while a button is held).
struct MouseMovedEvent {
  f32 x = 0.0f;  // client x
  f32 y = 0.0f;  // client y
};
// A mouse button went down (the second click of a double click publishes it too).
struct MouseButtonPressedEvent {
  u32 button = 0;  // 0 left, 1 right, 2 middle, 3 and 4 extra
  f32 x = 0.0f;    // client x
  f32 y = 0.0f;    // client y
};
// A mouse button went up.
struct MouseButtonReleasedEvent {
  u32 button = 0;  // 0 left, 1 right, 2 middle, 3 and 4 extra
  f32 x = 0.0f;    // client x
  f32 y = 0.0f;    // client y
};
// The wheel turned.
struct MouseScrolledEvent {
  f32 delta = 0.0f;  // notches, positive away from the user
};
