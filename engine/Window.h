// The program's one window over SDL2: creation with the OpenGL pixel format the renderer needs,
// the message pump (SDL events -> input changes and window events, engine/WindowMessages.h), the
// program clock, full screen, title, icon and cursor files, cursor visibility, and the close
// handling shared with the editor.
//
// Closing: a close request (WindowCloseEvent) reaches Window::OnClose first, which closes at once
// while the editor is hidden; the editor's handler comes after it and may close as well. Closing
// twice is harmless. Close only hides the window: the OpenGL context and the native window stay
// valid until the renderer has shut down; the destructor destroys the native window last.
//
// Main thread only.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "core/Event.h"
#include "core/WindowEvents.h"
#include "engine/IWindow.h"
#include "engine/WindowMessages.h"

struct SDL_Cursor;

// What the window is created with (Config "Title", "Width", "Height").
struct WindowProps {
  std::string title = "Quor Engine";  // UTF-8 title
  u32 width = 1600;                   // client width at creation
  u32 height = 900;                   // client height at creation
};

class Window final : public IWindow {
public:
  // A window not created yet, with an input that has no window and no pads.
  Window();
  // Removes the close subscription, deletes the input, then destroys the native window and stops
  // the SDL subsystems Init started.
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the native window: starts SDL's video, event and game-controller subsystems, sets the
  // OpenGL pixel format, creates and shows the window at (0, 0) with the props' size (sizes of 0
  // or above 16384 are refused with a warning for 1600 x 900), starts the clock, makes the Input
  // on it with the SDL pads, and subscribes Window::OnClose to WindowCloseEvent. False (logged,
  // IsOpen false) when SDL or the window cannot be started; called once.
  bool Init(const WindowProps& props);

  void PollMessages() override;
  void Close() override;
  bool IsOpen() const override { return open; }
  void SetTitle(const std::string& text) override;
  void SetVSync(bool on) override { vSync = on; }
  bool GetVSync() const override { return vSync; }
  void SetFullscreen(bool on) override;
  bool IsFullscreen() const override { return fullscreen; }
  i32 GetWidth() const override { return width; }
  i32 GetHeight() const override { return height; }
  void SetSize(i32 w, i32 h) override;
  void ShowCursor(bool show) override;
  void SetCursor(const char* file) override;
  void SetIcon(const std::string& file) override;
  f64 GetTimeSeconds() const override;
  SDL_Window** GetNativeHandle() override { return &handle; }
  std::unique_ptr<IInput>* GetInput() override { return &input; }
  void Maximize() override;
  bool GetOuterSize(i32& outerWidth, i32& outerHeight) const override;
  void SetEditorShownFlag(const bool* shown) override { editorShown = shown; }
  void SetEventHook(WindowEventHook hook, void* context) override;

  // The message handler, for one SDL event: the editor hook (while the editor is shown), then
  // the translation and its messages. PollMessages calls it; tests feed events through it.
  void WndProc(const SDL_Event& event);

  // The WindowCloseEvent handler: closes while the editor is hidden; returns false so the
  // editor's handler still runs.
  static bool OnClose(void* context, WindowCloseEvent event);

  // The title as last set.
  const std::string& GetTitle() const { return title; }

private:
  // Applies one message: the input call, then the event.
  void Dispatch(const WindowMessage& m);
  // Reads the client size back from SDL into width and height.
  void ReadClientSize();

  std::string title = "Quor Engine";  // the window text
  i32 x = 0;                          // position at creation; the windowed position while full screen
  i32 y = 0;
  i32 width = 1600;                   // client size after every resize
  i32 height = 900;
  i32 windowedWidth = 1600;           // client size to restore when leaving full screen
  i32 windowedHeight = 900;
  bool vSync = false;                 // stored only
  SDL_Window* handle = nullptr;       // the native window; null until created
  SDL_Event message{};                // the pump's current event
  u32 style = 0;                      // SDL window flags the window was created with
  f64 secondsPerTick = 0.0;           // length of one steady-clock tick
  std::chrono::steady_clock::time_point startTicks{};  // clock at creation
  std::unique_ptr<IInput> input;      // the Input; replaced by Init
  bool open = true;                   // false once closed or when creation failed
  bool fullscreen = false;            // covering the display
  bool cursorShown = true;            // the cursor is visible
  SDL_Cursor* cursor = nullptr;       // the cursor loaded from a file (owned), or null
  u32 sdlSubsystems = 0;              // the SDL subsystems Init started (stopped by the destructor)
  Core::Event::SubscriptionToken closeSubscription;  // OnClose on WindowCloseEvent, from Init on
  const bool* editorShown = nullptr;  // the live editor-shown flag; null: hidden
  WindowEventHook eventHook = nullptr;  // the editor UI's look at every event
  void* eventHookContext = nullptr;
  WindowTranslatorState translator;     // what the translation remembers between events
};
