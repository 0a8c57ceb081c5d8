// Test helpers for the engine's lifecycle without a display: a timeline that collects, in order,
// what the engine did (log lines, window and input calls, the platform calls, events); a window
// with a scripted clock, an open flag and events injected into its message pump; an input that is
// the real Input recording its Init, Update and Shutdown; the platform calls recorded; and a
// temporary project folder made the working folder.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/Engine.h"
#include "engine/IWindow.h"
#include "engine/Input.h"

namespace TestSupport {

// Everything recorded, one short line per entry, in the order it happened. Any thread.
class Timeline {
public:
  void Add(std::string entry);
  // The entries so far.
  std::vector<std::string> Entries() const;
  // The entries that start with `prefix`, in order.
  std::vector<std::string> With(const std::string& prefix) const;
  // True when an entry is exactly `entry`.
  bool Has(const std::string& entry) const;
  // Forgets every entry.
  void Clear();

private:
  mutable std::mutex m_Mutex;
  std::vector<std::string> m_Entries;
};

// While it lives, every message of "CORE" and "APP" is added as "log <NAME>: <message>" and the
// loggers' other sinks are quiet (unless QUOR_TEST_LOG is set).
class TimelineLog {
public:
  explicit TimelineLog(Timeline& timeline);
  ~TimelineLog();
  TimelineLog(const TimelineLog&) = delete;
  TimelineLog& operator=(const TimelineLog&) = delete;

private:
  spdlog::sink_ptr m_Sink;                                  // the timeline sink
  std::vector<std::pair<spdlog::sink_ptr, int>> m_Quieted;  // other sinks and their levels
  int m_CoreLevel = 0;
  int m_AppLevel = 0;
};

// The real Input, recording "input Init", "input Shutdown" (and, when `recordUpdates`,
// "input Update") on the timeline.
class RecordingInput final : public IInput {
public:
  explicit RecordingInput(Timeline* timeline) : m_Timeline(timeline) {}

  bool recordUpdates = false;  // Update is recorded too
  Input real;                  // the state machines the calls go to

  void Init() override;
  void Shutdown() override;
  void Update() override;

  void PollGamePadConnections() override { real.PollGamePadConnections(); }
  void TrackMouse() override { real.TrackMouse(); }
  void OnMouseLeave() override { real.OnMouseLeave(); }
  void OnMouseButtonDown(u32 b) override { real.OnMouseButtonDown(b); }
  void OnMouseButtonUp(u32 b) override { real.OnMouseButtonUp(b); }
  void OnKeyDown(u32 k) override { real.OnKeyDown(k); }
  void OnKeyUp(u32 k) override { real.OnKeyUp(k); }
  Float2 GetMousePosition() override { return real.GetMousePosition(); }
  void SetMouseControl(bool allowed) override { real.SetMouseControl(allowed); }
  void SetMousePosition(Float2 p) override { real.SetMousePosition(p); }
  bool GetMouseButtonPressed(u32 b) override { return real.GetMouseButtonPressed(b); }
  bool GetMouseButtonDown(u32 b) override { return real.GetMouseButtonDown(b); }
  bool GetMouseButtonUp(u32 b) override { return real.GetMouseButtonUp(b); }
  void SetMouseDown(u32 b) override { real.SetMouseDown(b); }
  void SetMouseReleased(u32 b) override { real.SetMouseReleased(b); }
  void SetKeyDown(u32 k) override { real.SetKeyDown(k); }
  void SetKeyReleased(u32 k) override { real.SetKeyReleased(k); }
  bool GetKeyPressed(u32 k) override { return real.GetKeyPressed(k); }
  bool GetKeyDown(u32 k) override { return real.GetKeyDown(k); }
  bool GetKeyUp(u32 k) override { return real.GetKeyUp(k); }
  bool GetGamePadConnected(u32 p) override { return real.GetGamePadConnected(p); }
  bool GetGamePadButtonPressed(u32 p, u32 b) override { return real.GetGamePadButtonPressed(p, b); }
  bool GetGamePadButtonDown(u32 p, u32 b) override { return real.GetGamePadButtonDown(p, b); }
  bool GetGamePadButtonUp(u32 p, u32 b) override { return real.GetGamePadButtonUp(p, b); }
  Float2 GetGamePadAnalogDirection(u32 p, u32 s) override { return real.GetGamePadAnalogDirection(p, s); }
  f32 GetGamePadAnalogMagnitude(u32 p, u32 a) override { return real.GetGamePadAnalogMagnitude(p, a); }
  void GamePadVibrate(u32 p, u16 l, u16 r) override { real.GamePadVibrate(p, l, r); }
  bool GetGamePadVibrating(u32 p) override { return real.GetGamePadVibrating(p); }
  u16 GetGamePadVibrationLeftMotor(u32 p) override { return real.GetGamePadVibrationLeftMotor(p); }
  u16 GetGamePadVibrationRightMotor(u32 p) override { return real.GetGamePadVibrationRightMotor(p); }
  void SetViewport(bool e, f32 x, f32 y, f32 w, f32 h, f32 tw, f32 th) override { real.SetViewport(e, x, y, w, h, tw, th); }
  Float2 WindowToViewport(Float2 p) override { return real.WindowToViewport(p); }
  Float2 ViewportToWindow(Float2 p) override { return real.ViewportToWindow(p); }

private:
  Timeline* m_Timeline = nullptr;
};

// A window without a display. Its clock reads `time`; PollMessages runs the actions queued for
// the current pump (events to publish, input messages, a close), then forgets them. Calls that
// change it are recorded as "window <Call> <arguments>".
class FakeWindow final : public IWindow {
public:
  FakeWindow(Timeline* timeline, const WindowProps& props);

  f64 time = 0.0;                                         // what GetTimeSeconds returns
  std::vector<std::function<void(FakeWindow&)>> pending;  // actions of the next PollMessages
  int polls = 0;                                         // PollMessages calls so far
  const bool* editorShown = nullptr;                     // the flag the engine handed over
  std::string title;                                     // as last set

  // Queues an action for the next pump.
  void OnNextPoll(std::function<void(FakeWindow&)> action) { pending.push_back(std::move(action)); }
  // The recording input.
  RecordingInput& Recorder() { return *static_cast<RecordingInput*>(input.get()); }

  void PollMessages() override;
  void Close() override;
  bool IsOpen() const override { return open; }
  void SetTitle(const std::string& text) override;
  void SetVSync(bool on) override;
  bool GetVSync() const override { return vSync; }
  void SetFullscreen(bool on) override;
  bool IsFullscreen() const override { return fullscreen; }
  i32 GetWidth() const override { return width; }
  i32 GetHeight() const override { return height; }
  void SetSize(i32 w, i32 h) override;
  void ShowCursor(bool show) override;
  void SetCursor(const char* file) override;
  void SetIcon(const std::string& file) override;
  f64 GetTimeSeconds() const override { return time; }
  SDL_Window** GetNativeHandle() override { return &handle; }
  std::unique_ptr<IInput>* GetInput() override { return &input; }
  void Maximize() override;
  bool GetOuterSize(i32& w, i32& h) const override;
  void SetEditorShownFlag(const bool* shown) override { editorShown = shown; }
  void SetEventHook(WindowEventHook, void*) override {}

  bool open = true;       // false once closed
  i32 width = 0;          // client size (the props' size)
  i32 height = 0;
  bool vSync = false;
  bool fullscreen = false;

private:
  Timeline* m_Timeline = nullptr;
  SDL_Window* handle = nullptr;  // no native window
  std::unique_ptr<IInput> input;
};

// The recorded platform of the engine: the window factory makes a FakeWindow (kept in `window`),
// the renderer, viewport, swap interval, converter and console calls add their lines
// ("renderer Init 1600x900 editor 1", "renderer ResizeViewport", "swap interval 0",
// "renderer Shutdown", "converter", "console Open"). `beforeRendererShutdown` runs first inside
// the renderer's shutdown (a test looks at the files then).
struct RecordedPlatform {
  explicit RecordedPlatform(Timeline* timeline);
  // The platform to build the engine with.
  EnginePlatform Make();

  Timeline* timeline = nullptr;
  FakeWindow* window = nullptr;       // the window made (owned by the engine)
  bool windowOpens = true;            // the window reports open after creation
  bool rendererStarts = true;         // the renderer's start-up succeeds
  bool swapIntervalWorks = false;     // the driver takes the swap interval (Xvfb does not)
  std::function<void()> beforeRendererShutdown;
};

// A temporary project folder (<temp>/quor_engine_<pid>_<test>), the working folder while it lives.
class ProjectFolder {
public:
  ProjectFolder();
  ~ProjectFolder();
  ProjectFolder(const ProjectFolder&) = delete;
  ProjectFolder& operator=(const ProjectFolder&) = delete;

  // Writes `text` to `path` (relative, folders created).
  void Write(const std::string& path, const std::string& text) const;
  // True when `path` exists.
  bool Exists(const std::string& path) const;

  std::filesystem::path root;      // the project folder
  std::filesystem::path previous;  // the working folder before
};

}  // namespace TestSupport
