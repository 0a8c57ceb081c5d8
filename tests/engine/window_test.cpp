// The window: its pump applying messages to the input and publishing events (no display needed),
// close requests with the editor hidden and shown, the editor's event hook, synthesised input
// going round the program's own queue, SIGTERM as a close request; and under a display a real
// window with its title and size, a 4.5/4.6 core context with the debug flag, closed in order,
// full screen there and back, cursor and icon files, cursor moves and pads plugged in.
#include "engine/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "engine/Input.h"
#include "platform/GLContext.h"
#include "platform/KeyCodes.h"
#include "tests/engine/support/IconFileBuilder.h"

namespace {

// Records every window and input event as a short line, in publish order.
class EventLog {
public:
  EventLog() {
    Add<WindowResizeEvent>([](const WindowResizeEvent& e) {
      return "Resize " + std::to_string(e.width) + "x" + std::to_string(e.height);
    });
    Add<WindowMinimizeEvent>([](const WindowMinimizeEvent&) { return std::string("Minimize"); });
    Add<WindowMaximizeEvent>([](const WindowMaximizeEvent&) { return std::string("Maximize"); });
    Add<WindowActiveEvent>([](const WindowActiveEvent&) { return std::string("Active"); });
    Add<WindowInactiveEvent>([](const WindowInactiveEvent&) { return std::string("Inactive"); });
    Add<WindowCloseEvent>([](const WindowCloseEvent&) { return std::string("Close"); });
    Add<WindowDeviceChangeEvent>([](const WindowDeviceChangeEvent&) { return std::string("DeviceChange"); });
    Add<WindowDropFilesEvent>([](const WindowDropFilesEvent& e) {
      std::string s = "Drop";
      for (const auto& p : e.paths) s += " " + p;
      return s;
    });
    Add<KeyPressedEvent>([](const KeyPressedEvent& e) { return "KeyPressed " + std::to_string(e.key); });
    Add<KeyReleasedEvent>([](const KeyReleasedEvent& e) { return "KeyReleased " + std::to_string(e.key); });
    Add<KeyTypedEvent>([](const KeyTypedEvent& e) { return "KeyTyped " + std::to_string(e.character); });
    Add<MouseMovedEvent>([](const MouseMovedEvent& e) {
      return "MouseMoved " + std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y));
    });
    Add<MouseButtonPressedEvent>([](const MouseButtonPressedEvent& e) {
      return "MousePressed " + std::to_string(e.button);
    });
    Add<MouseButtonReleasedEvent>([](const MouseButtonReleasedEvent& e) {
      return "MouseReleased " + std::to_string(e.button);
    });
    Add<MouseScrolledEvent>([](const MouseScrolledEvent& e) {
      return "MouseScrolled " + std::to_string(static_cast<int>(e.delta));
    });
  }
  ~EventLog() {
    for (auto& undo : m_Unsubscribe) undo();
  }
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  std::vector<std::string> lines;

private:
  template <typename T>
  struct Recorder {
    EventLog* log = nullptr;
    std::function<std::string(const T&)> format;
  };
  template <typename T>
  static bool Record(void* context, T event) {
    auto* r = static_cast<Recorder<T>*>(context);
    r->log->lines.push_back(r->format(event));
    return false;
  }
  template <typename T>
  void Add(std::function<std::string(const T&)> format) {
    auto recorder = std::make_shared<Recorder<T>>(Recorder<T>{this, std::move(format)});
    Core::Event::Subscribe<T>(&EventLog::Record<T>, recorder.get());
    m_Unsubscribe.push_back([recorder] { Core::Event::Unsubscribe<T>(&EventLog::Record<T>, recorder.get()); });
  }
  std::vector<std::function<void()>> m_Unsubscribe;
};

SDL_Event WindowEv(SDL_WindowEventID id, i32 a = 0, i32 b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<u8>(id);
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

SDL_Event KeyEv(bool down, SDL_Scancode sc, u16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event ButtonEv(bool down, u8 clicks) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = clicks;
  return e;
}

Input& InputOf(Window& w) { return static_cast<Input&>(**w.GetInput()); }

// --- The pump's work without a display -------------------------------------------------

TEST(WindowPumpTest, MessagesReachTheInputAndTheEvents) {
  Window w;
  EventLog log;
  w.WndProc(KeyEv(true, SDL_SCANCODE_W));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 12;
  motion.motion.y = 34;
  w.WndProc(motion);
  w.WndProc(WindowEv(SDL_WINDOWEVENT_LEAVE));
  EXPECT_TRUE(InputOf(w).GetKeyPressed('W'));
  EXPECT_FALSE(InputOf(w).GetTrackingArmed());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"KeyPressed 87", "MouseMoved 12,34"}));
}

TEST(WindowPumpTest, MinimisingPublishesMinimizeThenAZeroResize) {
  Window w;
  EventLog log;
  w.WndProc(WindowEv(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
  EXPECT_EQ(w.GetWidth(), 800);
  w.WndProc(WindowEv(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_EQ(w.GetWidth(), 0);
  EXPECT_EQ(w.GetHeight(), 0);
  w.WndProc(WindowEv(SDL_WINDOWEVENT_RESTORED));
  EXPECT_EQ(w.GetWidth(), 800);
  EXPECT_EQ(w.GetHeight(), 600);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Resize 800x600", "Minimize", "Resize 0x0", "Resize 800x600"}));
}

TEST(WindowPumpTest, ADoubleClickPublishesTwoPressesButSetsTheButtonOnce) {
  Window w;
  EventLog log;
  Input& in = InputOf(w);
  in.Init();
  in.Update();
  w.WndProc(ButtonEv(true, 1));
  EXPECT_EQ(in.GetMouseButtonState(0), 2);
  in.Update();
  w.WndProc(ButtonEv(false, 1));
  w.WndProc(ButtonEv(true, 2));
  EXPECT_EQ(in.GetMouseButtonState(0), 3);  // the double click changed nothing
  w.WndProc(ButtonEv(false, 2));
  in.Update();
  EXPECT_EQ(in.GetMouseButtonState(0), 0);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"MousePressed 0", "MouseReleased 0", "MousePressed 0", "MouseReleased 0"}));
}

// A key let go while Alt is held comes as a system key: it publishes nothing, but the key must not
// stay held for ever.
TEST(WindowPumpTest, SystemKeysChangeNoStateButDoNotLeaveKeysHeld) {
  Window w;
  EventLog log;
  Input& in = InputOf(w);
  in.Init();
  w.WndProc(KeyEv(true, SDL_SCANCODE_W));
  w.WndProc(KeyEv(true, SDL_SCANCODE_LALT, KMOD_LALT));
  w.WndProc(KeyEv(true, SDL_SCANCODE_D, KMOD_LALT));
  w.WndProc(KeyEv(false, SDL_SCANCODE_W, KMOD_LALT));
  w.WndProc(KeyEv(false, SDL_SCANCODE_D, KMOD_LALT));
  EXPECT_EQ(in.GetKeyState('W'), 3);
  EXPECT_EQ(in.GetKeyState('D'), 0);
  EXPECT_EQ(in.GetKeyState(Platform::Key::Alt), 0);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"KeyPressed 87"}));
}

TEST(WindowPumpTest, OneDropOfSeveralFilesIsOneEvent) {
  Window w;
  EventLog log;
  char a[] = "/tmp/a.png";
  char b[] = "/tmp/b.ogg";
  for (auto [type, file] : {std::pair<u32, char*>{SDL_DROPBEGIN, nullptr}, {SDL_DROPFILE, a}, {SDL_DROPFILE, b},
                            {SDL_DROPCOMPLETE, nullptr}}) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = file;
    w.WndProc(e);
  }
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Drop /tmp/a.png /tmp/b.ogg"}));
}

// The editor's UI gets every event while the editor is shown, and the engine gets them too
// (the UI's SDL back-end reports nearly every event as handled, so nothing may depend on that).
TEST(WindowPumpTest, TheEditorHookAndTheEngineBothGetEveryEvent) {
  Window w;
  EventLog log;
  std::vector<u32> seen;
  w.SetEventHook([](void* ctx, const SDL_Event& e) { static_cast<std::vector<u32>*>(ctx)->push_back(e.type); },
                 &seen);
  bool editorShown = true;
  w.SetEditorShownFlag(&editorShown);
  w.WndProc(KeyEv(true, SDL_SCANCODE_F1));
  w.WndProc(WindowEv(SDL_WINDOWEVENT_CLOSE));
  w.WndProc(WindowEv(SDL_WINDOWEVENT_EXPOSED));
  EXPECT_EQ(seen, (std::vector<u32>{SDL_KEYDOWN, SDL_WINDOWEVENT, SDL_WINDOWEVENT}));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"KeyPressed 112", "Close"}));
  EXPECT_TRUE(InputOf(w).GetKeyPressed(Platform::Key::F1));

  editorShown = false;  // hidden: the UI is not fed (it draws no frame to use them)
  w.WndProc(KeyEv(false, SDL_SCANCODE_F1));
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(log.lines.back(), "KeyReleased 112");
}

// The window's close handler subscribed by hand, as Init does, for a window without a display.
class WindowCloseTest : public ::testing::Test {
protected:
  void SetUp() override { Core::Event::Subscribe<WindowCloseEvent>(&Window::OnClose, &window); }
  void TearDown() override {
    Core::Event::Unsubscribe<WindowCloseEvent>(&EditorClose, this);
    Core::Event::Unsubscribe<WindowCloseEvent>(&Window::OnClose, &window);
  }
  // The editor's handler, subscribed after the window's: closes when the scene is saved.
  static bool EditorClose(void* context, WindowCloseEvent) {
    auto* t = static_cast<WindowCloseTest*>(context);
    ++t->editorCalls;
    t->openWhenEditorRan = t->window.IsOpen();
    if (t->sceneSaved) t->window.Close();
    return false;
  }
  Window window;
  bool editorShown = false;
  bool sceneSaved = true;
  int editorCalls = 0;
  bool openWhenEditorRan = true;
};

TEST_F(WindowCloseTest, WithTheEditorHiddenTheWindowClosesAtOnceAndTheEditorsCloseIsHarmless) {
  Core::Event::Subscribe<WindowCloseEvent>(&EditorClose, this);
  window.SetEditorShownFlag(&editorShown);
  Core::Event::Publish(WindowCloseEvent{});
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(editorCalls, 1);          // the window's handler returned false
  EXPECT_FALSE(openWhenEditorRan);    // and ran first
  Core::Event::Publish(WindowCloseEvent{});  // a second request, closing again
  EXPECT_FALSE(window.IsOpen());
}

TEST_F(WindowCloseTest, WithTheEditorShownOnlyTheEditorCloses) {
  Core::Event::Subscribe<WindowCloseEvent>(&EditorClose, this);
  editorShown = true;
  sceneSaved = false;
  window.SetEditorShownFlag(&editorShown);
  Core::Event::Publish(WindowCloseEvent{});
  EXPECT_TRUE(window.IsOpen());  // unsaved changes: the editor asks first
  sceneSaved = true;
  Core::Event::Publish(WindowCloseEvent{});
  EXPECT_FALSE(window.IsOpen());
}

TEST_F(WindowCloseTest, WithoutAnEditorFlagTheEditorCountsAsHidden) {
  window.WndProc(WindowEv(SDL_WINDOWEVENT_CLOSE));
  EXPECT_FALSE(window.IsOpen());
}

// SDL's event queue alone (no display): synthesised keys and buttons go round the program's own
// queue into this window's input and events.
class WindowQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
    started = true;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    if (started) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  bool started = false;
};

TEST_F(WindowQueueTest, SynthesisedInputChangesOnlyTheInputAndSendsNoWindowMessage) {
  Window w;
  EventLog log;
  Input& in = InputOf(w);
  in.Init();
  in.SetKeyDown('W');
  in.SetKeyDown(Platform::Key::LeftShift);
  in.SetMouseDown(0);
  in.SetMouseDown(3);  // any button but left and right synthesises the middle one
  in.SetKeyDown(7);    // no key gives code 7: nothing changes
  EXPECT_FALSE(in.GetKeyDown('W'));  // not before the input's next frame
  w.PollMessages();
  in.Update();
  EXPECT_TRUE(in.GetKeyPressed('W'));
  EXPECT_TRUE(in.GetKeyPressed(Platform::Key::Shift));
  EXPECT_TRUE(in.GetMouseButtonPressed(0));
  EXPECT_TRUE(in.GetMouseButtonPressed(2));
  EXPECT_FALSE(in.GetKeyDown(7));
  in.SetKeyReleased('W');
  in.SetMouseReleased(1);
  in.Update();
  w.PollMessages();
  EXPECT_TRUE(in.GetKeyUp('W'));
  // No key or mouse event reached the window's listeners (the editor's shortcuts and UI).
  EXPECT_TRUE(log.lines.empty());
}

// SDL turns SIGTERM (and SIGINT) into its quit event: a close request, so the frame loop ends and
// the program shuts down in order instead of dying.
TEST_F(WindowQueueTest, SigtermIsACloseRequest) {
  struct sigaction current {};
  sigaction(SIGTERM, nullptr, &current);
  if (current.sa_handler == SIG_DFL) GTEST_SKIP() << "SDL installed no SIGTERM handler";
  Window w;
  Core::Event::Subscribe<WindowCloseEvent>(&Window::OnClose, &w);
  EventLog log;
  std::raise(SIGTERM);
  w.PollMessages();
  Core::Event::Unsubscribe<WindowCloseEvent>(&Window::OnClose, &w);
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Close"}));
}

TEST(WindowTest, TimeStartsAtZeroAndNeverGoesBack) {
  Window w;
  f32 last = w.GetTime();
  EXPECT_GE(last, 0.0f);
  for (int i = 0; i < 1000; ++i) {
    const f32 now = w.GetTime();
    EXPECT_GE(now, last);
    last = now;
  }
}

TEST(WindowTest, WithoutANativeWindowEveryOperationIsSafe) {
  Window w;
  EXPECT_EQ(*w.GetNativeHandle(), nullptr);
  ASSERT_NE(w.GetInput()->get(), nullptr);
  w.SetTitle("t");
  w.SetFullscreen(true);
  EXPECT_FALSE(w.IsFullscreen());
  w.SetSize(0, 10);
  w.SetSize(640, 480);
  EXPECT_EQ(w.GetWidth(), 640);
  w.SetIcon("/no/such.ico");
  w.SetCursor(nullptr);
  w.ShowCursor(false);
  w.Maximize();
  i32 ow = 0, oh = 0;
  EXPECT_FALSE(w.GetOuterSize(ow, oh));
  w.PollMessages();
  w.Close();
  w.Close();
  EXPECT_FALSE(w.IsOpen());
}

// --- A real window (skipped when SDL cannot open a video device) -------------------------

class DisplayWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video device: " << SDL_GetError();
    started = true;
    if (std::string(SDL_GetCurrentVideoDriver()) == "dummy") GTEST_SKIP() << "the dummy video driver has no windows";
  }
  void TearDown() override {
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Opens `w` with the given props; the test fails when a window cannot be made on the device.
  void Open(Window& w, const char* title = "Quor Test", u32 width = 800, u32 height = 600) {
    WindowProps props;
    props.title = title;
    props.width = width;
    props.height = height;
    ASSERT_TRUE(w.Init(props)) << SDL_GetError();
  }
  // Pumps until `done` holds (the X server answers asynchronously); false after 5 s.
  static bool PumpUntil(Window& w, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      w.PollMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  bool started = false;
};

TEST_F(DisplayWindowTest, OpensWithItsTitleAndSizeAndACoreDebugContextAndClosesInOrder) {
  auto window = std::make_unique<Window>();
  ASSERT_NO_FATAL_FAILURE(Open(*window, "Quor \xC3\xA9", 800, 600));
  SDL_Window* native = *window->GetNativeHandle();
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(window->IsOpen());
  EXPECT_STREQ(SDL_GetWindowTitle(native), "Quor \xC3\xA9");
  int w = 0, h = 0;
  SDL_GetWindowSize(native, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(window->GetWidth(), 800);
  EXPECT_EQ(window->GetHeight(), 600);
  i32 ow = 0, oh = 0;
  ASSERT_TRUE(window->GetOuterSize(ow, oh));
  EXPECT_GE(ow, 800);
  EXPECT_GE(oh, 600);

  // The renderer's start: the context on the native window.
  std::string error;
  SDL_GLContext context = Platform::CreateGLContext(native, &error);
  ASSERT_NE(context, nullptr) << error;
  Platform::GLContextInfo info;
  ASSERT_TRUE(Platform::QueryCurrentGLContext(info));
  EXPECT_EQ(info.major, 4);
  EXPECT_TRUE(info.minor == 5 || info.minor == 6) << info.minor;
  EXPECT_TRUE(info.core);
  EXPECT_TRUE(info.debug);
  int depth = 0, stencil = 0, doubleBuffer = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(stencil, 8);
  if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen") {  // its pbuffers are single-buffered
    EXPECT_EQ(doubleBuffer, 1);
  }
  Platform::SetSwapInterval(1);  // refused under Xvfb: not fatal
  Platform::SwapWindowBuffers(native);

  // Close request -> the loop ends; the renderer shuts down on a context that still works; the
  // engine is destroyed and the window with it.
  window->PollMessages();
  Core::Event::Publish(WindowCloseEvent{});
  EXPECT_FALSE(window->IsOpen());
  EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN, 0u);
  Platform::GLContextInfo after;
  ASSERT_TRUE(Platform::QueryCurrentGLContext(after));
  EXPECT_EQ(after.major, 4);
  EXPECT_TRUE(Platform::DeleteGLContext(native, context));
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  window.reset();
}

TEST_F(DisplayWindowTest, FullScreenCoversTheDisplayAndLeavingRestoresPositionAndSize) {
  Window window;
  ASSERT_NO_FATAL_FAILURE(Open(window, "Quor Test", 640, 480));
  SDL_Window* native = *window.GetNativeHandle();
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(native), &display), 0);
  EventLog log;
  const std::string full = "Resize " + std::to_string(display.w) + "x" + std::to_string(display.h);
  auto lastResizeIs = [&](const std::string& line) {
    for (auto it = log.lines.rbegin(); it != log.lines.rend(); ++it) {
      if (it->rfind("Resize ", 0) == 0) return *it == line;
    }
    return false;
  };
  window.SetFullscreen(true);
  EXPECT_TRUE(window.IsFullscreen());
  EXPECT_TRUE(PumpUntil(window, [&] { return lastResizeIs(full); }));
  EXPECT_EQ(window.GetWidth(), display.w);
  EXPECT_EQ(window.GetHeight(), display.h);
  window.SetFullscreen(true);  // already: nothing
  window.SetFullscreen(false);
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_TRUE(PumpUntil(window, [&] { return lastResizeIs("Resize 640x480"); }));
  EXPECT_EQ(window.GetWidth(), 640);
  EXPECT_EQ(window.GetHeight(), 480);
  int x = -1, y = -1;
  SDL_GetWindowPosition(native, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(DisplayWindowTest, ShowCursorHidesOnceAndShowsAgain) {
  Window window;
  ASSERT_NO_FATAL_FAILURE(Open(window));
  window.ShowCursor(false);
  window.ShowCursor(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  window.ShowCursor(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(DisplayWindowTest, CursorAndIconFilesAreUsedAndABadFileKeepsTheDefaultCursor) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quor_window_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string cur = (dir / "arrow.cur").string();
  const std::string ico = (dir / "app.ico").string();
  const std::string bad = (dir / "bad.cur").string();
  using namespace IconFileBuilder;
  ASSERT_TRUE(WriteFile(cur, File(2, {{Encode(Square(32, 32)), 3, 4}})));
  ASSERT_TRUE(WriteFile(ico, File(1, {{Encode(Square(16, 32))}, {Encode(Square(48, 32))}})));
  ASSERT_TRUE(WriteFile(bad, {0, 0, 2, 0, 9, 0}));

  Window window;
  ASSERT_NO_FATAL_FAILURE(Open(window));
  if (SDL_GetDefaultCursor() == nullptr) GTEST_SKIP() << "the video driver has no cursors";
  window.SetIcon(ico);
  window.SetIcon(bad);
  window.SetCursor(cur.c_str());
  EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
  window.SetCursor(bad.c_str());
  EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
  window.SetCursor(cur.c_str());
  window.SetCursor((dir / "missing.cur").string().c_str());
  EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
  std::filesystem::remove_all(dir);
}

TEST_F(DisplayWindowTest, MousePositionFollowsTheViewportAndMovesOnlyWhenAllowed) {
  Window window;
  ASSERT_NO_FATAL_FAILURE(Open(window));
  Input& in = InputOf(window);
  in.Init();
  in.SetMousePosition({100, 50});
  ASSERT_TRUE(PumpUntil(window, [&] { return in.GetMousePosition() == (Float2{100, 50}); }))
      << in.GetMousePosition().x << "," << in.GetMousePosition().y;
  in.SetMouseControl(false);
  in.SetMousePosition({10, 10});
  window.PollMessages();
  EXPECT_EQ(in.GetMousePosition(), (Float2{100, 50}));

  in.SetMouseControl(true);
  in.SetViewport(true, 0, 0, 400, 300, 800, 600);  // the game view at half size
  in.SetMousePosition({400, 300});
  ASSERT_TRUE(PumpUntil(window, [&] { return in.GetMousePosition() == (Float2{400, 300}); }));
  in.SetViewport(false, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(in.GetMousePosition(), (Float2{200, 150}));
}

TEST_F(DisplayWindowTest, InitSubscribesTheCloseHandlerAndAPlugInIsADeviceChange) {
  Window window;
  ASSERT_NO_FATAL_FAILURE(Open(window));
  Input& in = InputOf(window);
  in.Init();
  EventLog log;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    EXPECT_TRUE(PumpUntil(window, [&] { return in.GetGamePadConnected(0); }));
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "DeviceChange"), log.lines.end());
    SDL_JoystickDetachVirtual(device);
    EXPECT_TRUE(PumpUntil(window, [&] {
      in.Update();
      return !in.GetGamePadConnected(0);
    }));
  }
  SDL_Event close = WindowEv(SDL_WINDOWEVENT_CLOSE);
  close.window.windowID = SDL_GetWindowID(*window.GetNativeHandle());
  SDL_PushEvent(&close);
  window.PollMessages();
  EXPECT_FALSE(window.IsOpen());
}

}  // namespace
