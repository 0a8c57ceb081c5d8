// The engine's window interface: the one program window with its OpenGL drawable, its message
// pump and its input. The engine owns the Window (engine/Window.h) through this interface; the
// renderer takes its native handle, the buffer-swap system presents through it, the editor hooks
// its UI into the pump.
#pragma once
#include <memory>
#include <string>

#include <SDL_events.h>
#include <SDL_video.h>

#include "core/Types.h"
#include "core/IInput.h"

// The editor UI's look at every SDL event the pump takes while the editor is shown. It cannot
// stop an event: the engine gets every event as well (ImGui's SDL back-end reports nearly all
// events as handled), and the UI's capture flags decide what the game makes of them.
using WindowEventHook = void (*)(void* context, const SDL_Event& event);

class IWindow {
public:
  // Deletes the owned input.
  virtual ~IWindow() = default;
  // Takes and handles every waiting event; never waits.
  virtual void PollMessages() = 0;
  // Closes the window: IsOpen is false from now on, which ends the frame loop. The window is only
  // hidden, so the OpenGL context stays valid until the renderer releases it. Calling it again
  // does nothing.
  virtual void Close() = 0;
  // False once closed (or when the window could not be created).
  virtual bool IsOpen() const = 0;
  // Sets the title (UTF-8).
  virtual void SetTitle(const std::string& title) = 0;
  // Stores the VSync flag (the engine sets the swap interval itself).
  virtual void SetVSync(bool on) = 0;
  // The stored VSync flag.
  virtual bool GetVSync() const = 0;
  // Enters full screen (a borderless window covering its display, as on Windows) or leaves it
  // (borders, position and size as before).
  virtual void SetFullscreen(bool on) = 0;
  // Whether the window is full screen.
  virtual bool IsFullscreen() const = 0;
  // The client size, as the last resize reported it.
  virtual i32 GetWidth() const = 0;
  virtual i32 GetHeight() const = 0;
  // Resizes the client area (sizes below 1 are ignored).
  virtual void SetSize(i32 width, i32 height) = 0;
  // Shows or hides the mouse cursor over the window.
  virtual void ShowCursor(bool show) = 0;
  // Uses the cursor of a .cur file ("/"-separated path); the default cursor when it cannot be read.
  virtual void SetCursor(const char* file) = 0;
  // Uses the image of an .ico file ("/"-separated path) as the window icon.
  virtual void SetIcon(const std::string& file) = 0;
  // Seconds since the window was created, from the steady clock in double precision: the frame
  // clock takes its deltas from this, so they stay exact after hours of running.
  virtual f64 GetTimeSeconds() const = 0;
  // The same time as f32 (the window time of the engine's time block).
  f32 GetTime() const { return static_cast<f32>(GetTimeSeconds()); }
  // The address of the native window (the SDL window; null when not created).
  virtual SDL_Window** GetNativeHandle() = 0;
  // The address of the owning pointer to the input; the input exists from construction.
  virtual std::unique_ptr<IInput>* GetInput() = 0;

  // Shows the window maximised (the game's start when not full screen).
  virtual void Maximize() = 0;
  // The outer size of the window, decorations included; false when it cannot be read.
  virtual bool GetOuterSize(i32& width, i32& height) const = 0;
  // Where the live editor-shown flag (Config "Editor") lives; null means the editor is hidden.
  // The pump and the close handling read it at every event.
  virtual void SetEditorShownFlag(const bool* shown) = 0;
  // Installs (or with null removes) the editor UI's event hook; see WindowEventHook.
  virtual void SetEventHook(WindowEventHook hook, void* context) = 0;
};
