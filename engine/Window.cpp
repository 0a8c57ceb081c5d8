// The SDL window: creation, the pump, full screen, cursor and icon files, and close handling.
#include "engine/Window.h"

#include <SDL.h>

#include <vector>

#include "core/Event.h"
#include "core/Log.h"
#include "engine/IconFile.h"
#include "engine/Input.h"
#include "engine/SdlGamePadSource.h"
#include "platform/GLContext.h"

namespace {

// Largest side a window may be created with; larger values from a settings file are refused.
constexpr u32 kMaxWindowSide = 16384;

// An SDL surface over the pixels of `image` (which must outlive it); null when SDL refuses.
SDL_Surface* SurfaceOf(IconImage& image) {
  // The surface borrows the pixels instead of copying them, so it has to be freed before the image
  // goes away. Pixels are four bytes each in R, G, B, A order with no row padding, so a
  // 32-pixel-wide image has a pitch of 128 bytes.
  return SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), static_cast<int>(image.width),
                                            static_cast<int>(image.height), 32,
                                            static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
}

}  // namespace

Window::Window() : input(std::make_unique<Input>()) {
  using Period = std::chrono::steady_clock::period;
  // With a nanosecond clock the period is 1/1000000000, giving 1e-9 seconds per tick.
  secondsPerTick = static_cast<f64>(Period::num) / static_cast<f64>(Period::den);
  // Starting the clock here gives GetTimeSeconds a defined zero before Init, which then restarts
  // it.
  startTicks = std::chrono::steady_clock::now();
}

// The order matters. The subscription goes first because it holds a raw pointer to this window,
// then the input, which was given the native handle, and SDL itself stops last because freeing the
// cursor and the window still needs it.
Window::~Window() {
  closeSubscription.Reset();
  input.reset();
  if (cursor != nullptr) SDL_FreeCursor(cursor);  // SDL puts the default cursor back first
  if (handle != nullptr) SDL_DestroyWindow(handle);
  if (sdlSubsystems != 0) SDL_QuitSubSystem(sdlSubsystems);
}

bool Window::Init(const WindowProps& props) {
  // The subscription is tested as well as the handle because a failed Init keeps its subscription;
  // a second attempt after a failure is therefore refused too.
  if (handle != nullptr || closeSubscription.Active()) {
    Core::Log::Core()->warn("The window is already initialized");
    return false;
  }
  title = props.title;
  if (props.width == 0 || props.height == 0 || props.width > kMaxWindowSide || props.height > kMaxWindowSide) {
    // The current members stay in force here: 1600 x 900, or whatever SetSize stored before the
    // window existed.
    Core::Log::Core()->warn("Window size {0}x{1} is out of range; using {2}x{3}", props.width, props.height,
                            width, height);
  } else {
    width = static_cast<i32>(props.width);
    height = static_cast<i32>(props.height);
  }
  x = 0;
  y = 0;
  closeSubscription = Core::Event::SubscribeToken<WindowCloseEvent>(&Window::OnClose, this);

  // A close request never quits by itself: SDL_QUIT only comes from SIGINT and SIGTERM here.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Core::Log::Core()->error("Could not start SDL video: {0}", SDL_GetError());
    open = false;
    return false;
  }
  // Recorded only after success, so the destructor stops exactly what was started, also when a
  // later step of Init fails.
  sdlSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  // Game pads are optional: a failure here costs a warning and Init carries on.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    sdlSubsystems |= SDL_INIT_GAMECONTROLLER;
  } else {
    Core::Log::Core()->warn("Game pads are not available: {0}", SDL_GetError());
  }

  // SDL reads the OpenGL attributes while it creates the window, so setting them after
  // SDL_CreateWindow would have no effect on this one.
  Platform::SetGLWindowAttributes();
  style = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  handle = SDL_CreateWindow(title.c_str(), x, y, width, height, style);
  if (handle == nullptr) {
    Core::Log::Core()->error("Could not create the window: {0}", SDL_GetError());
    open = false;
    return false;
  }
  // The system may grant another size than the one requested, so the real size is what gets stored
  // and handed to the translator.
  ReadClientSize();
  windowedWidth = width;
  windowedHeight = height;
  // Seeds the size that is reported when the window comes back from being minimised, in case no
  // size change has arrived by then.
  translator.width = width;
  translator.height = height;
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  SDL_StartTextInput();

  startTicks = std::chrono::steady_clock::now();
  // This destroys the input made by the constructor, so a raw IInput pointer taken before Init
  // dangles. GetInput hands out the address of the unique_ptr, which stays the same.
  input = std::make_unique<Input>(handle, std::make_unique<SdlGamePadSource>());
  open = true;
  return true;
}

void Window::ReadClientSize() {
  if (handle == nullptr) return;
  SDL_GetWindowSize(handle, &width, &height);
}

// Drains the whole SDL queue in one call, handling each event completely before fetching the next.
// Without the event subsystem it does nothing.
void Window::PollMessages() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  while (SDL_PollEvent(&message) != 0) {
    WndProc(message);
    // SDL passes ownership of the dropped string to the receiver. TranslateDrop has copied the
    // path by now, so the string can go; an event hook that wants to keep it needs its own copy.
    if (message.type == SDL_DROPFILE || message.type == SDL_DROPTEXT) SDL_free(message.drop.file);
  }
}

void Window::WndProc(const SDL_Event& event) {
  // The hook gets the raw event before any engine handler runs. It cannot swallow the event, since
  // translation follows regardless.
  if (eventHook != nullptr && editorShown != nullptr && *editorShown) eventHook(eventHookContext, event);
  std::vector<WindowMessage> messages;
  // One event can yield no message, one or several; minimising, for example, gives Minimize
  // followed by a 0x0 Resize. They are dispatched in the order they were appended.
  TranslateEvent(event, translator, messages);
  for (const WindowMessage& m : messages) Dispatch(m);
}

// Where a message has both an input call and an event, the input is updated first, so a handler
// that queries the input sees the new state.
void Window::Dispatch(const WindowMessage& m) {
  IInput* in = input.get();
  switch (m.kind) {
    case WindowMessageKind::Resize:
      // Minimising arrives here as 0x0, so GetWidth and GetHeight return 0 until the window is
      // restored.
      width = m.width;
      height = m.height;
      Core::Event::Publish(WindowResizeEvent{m.width, m.height});
      break;
    case WindowMessageKind::Minimize:
      Core::Event::Publish(WindowMinimizeEvent{});
      break;
    case WindowMessageKind::Maximize:
      Core::Event::Publish(WindowMaximizeEvent{});
      break;
    case WindowMessageKind::Active:
      Core::Event::Publish(WindowActiveEvent{});
      break;
    case WindowMessageKind::Inactive:
      Core::Event::Publish(WindowInactiveEvent{});
      break;
    case WindowMessageKind::Close:
      Core::Event::Publish(WindowCloseEvent{});
      break;
    case WindowMessageKind::DeviceChange:
      if (in != nullptr) in->PollGamePadConnections();
      Core::Event::Publish(WindowDeviceChangeEvent{});
      break;
    case WindowMessageKind::DropFiles:
      Core::Event::Publish(WindowDropFilesEvent{m.paths});
      break;
    case WindowMessageKind::KeyDown:
      if (in != nullptr) in->OnKeyDown(m.code);
      Core::Event::Publish(KeyPressedEvent{m.code});
      break;
    case WindowMessageKind::KeyUp:
      if (in != nullptr) in->OnKeyUp(m.code);
      Core::Event::Publish(KeyReleasedEvent{m.code});
      break;
    case WindowMessageKind::SystemKeyUp:
      // A key pressed normally may be released while Alt is held, for example A down, Alt down, A
      // up. Clearing it here keeps A from staying down in the input; no KeyReleasedEvent is
      // published.
      if (in != nullptr && in->GetKeyDown(m.code)) in->OnKeyUp(m.code);
      break;
    case WindowMessageKind::KeyTyped:
      Core::Event::Publish(KeyTypedEvent{m.code});
      break;
    case WindowMessageKind::MouseMove:
      if (in != nullptr) in->TrackMouse();
      Core::Event::Publish(MouseMovedEvent{m.x, m.y});
      break;
    case WindowMessageKind::MouseDown:
      if (in != nullptr) in->OnMouseButtonDown(m.code);
      Core::Event::Publish(MouseButtonPressedEvent{m.code, m.x, m.y});
      break;
    case WindowMessageKind::MouseDoubleClick:
      // The second press of a double click is published as an ordinary press but does not reach
      // the input; the release that follows does.
      Core::Event::Publish(MouseButtonPressedEvent{m.code, m.x, m.y});
      break;
    case WindowMessageKind::MouseUp:
      if (in != nullptr) in->OnMouseButtonUp(m.code);
      Core::Event::Publish(MouseButtonReleasedEvent{m.code, m.x, m.y});
      break;
    case WindowMessageKind::MouseWheel:
      Core::Event::Publish(MouseScrolledEvent{m.delta});
      break;
    case WindowMessageKind::MouseLeave:
      if (in != nullptr) in->OnMouseLeave();
      break;
  }
}

bool Window::OnClose(void* context, WindowCloseEvent) {
  auto* window = static_cast<Window*>(context);
  const bool editorShown = window->editorShown != nullptr && *window->editorShown;
  if (!editorShown) window->Close();
  return false;
}

void Window::Close() {
  if (!open) return;
  open = false;
  if (handle != nullptr) SDL_HideWindow(handle);
}

void Window::SetTitle(const std::string& text) {
  title = text;
  if (handle != nullptr) SDL_SetWindowTitle(handle, title.c_str());
}

// Full screen is a borderless window laid over the display that holds the window, so the display
// mode does not change. If the display bounds cannot be read, nothing has been altered yet and the
// window stays as it was.
void Window::SetFullscreen(bool on) {
  if (handle == nullptr || on == fullscreen) return;
  if (on) {
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(handle), &display) != 0) {
      Core::Log::Core()->warn("Could not enter full screen: {0}", SDL_GetError());
      return;
    }
    // Position and size are saved before the window is touched. A 1600x900 window at (100, 50) on
    // a 1920x1080 display becomes 1920x1080 and later returns to 1600x900 at (100, 50).
    SDL_GetWindowPosition(handle, &x, &y);
    windowedWidth = width;
    windowedHeight = height;
    SDL_SetWindowBordered(handle, SDL_FALSE);
    SDL_SetWindowPosition(handle, display.x, display.y);
    SDL_SetWindowSize(handle, display.w, display.h);
    fullscreen = true;
  } else {
    SDL_SetWindowBordered(handle, SDL_TRUE);
    SDL_SetWindowSize(handle, windowedWidth, windowedHeight);
    SDL_SetWindowPosition(handle, x, y);
    fullscreen = false;
  }
  // Updates the stored size at once; WindowResizeEvent follows when the pump handles SDL's size
  // change.
  ReadClientSize();
}

void Window::SetSize(i32 w, i32 h) {
  if (w < 1 || h < 1 || w > static_cast<i32>(kMaxWindowSide) || h > static_cast<i32>(kMaxWindowSide)) {
    Core::Log::Core()->warn("Window size {0}x{1} is out of range", w, h);
    return;
  }
  width = w;
  height = h;
  if (handle == nullptr) return;
  SDL_SetWindowSize(handle, w, h);
  ReadClientSize();
}

void Window::ShowCursor(bool show) {
  if (show == cursorShown) return;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  cursorShown = show;
}

void Window::SetCursor(const char* file) {
  if (handle == nullptr) return;
  const std::string path = file != nullptr ? file : "";
  IconImage image;
  std::string error;
  SDL_Cursor* loaded = nullptr;
  if (LoadIconFile(path, IconPick::NearestTo32, image, error)) {
    // The surface is freed inside this block, while the image it borrows from is still alive.
    if (SDL_Surface* surface = SurfaceOf(image)) {
      loaded = SDL_CreateColorCursor(surface, static_cast<int>(image.hotspotX), static_cast<int>(image.hotspotY));
      if (loaded == nullptr) error = SDL_GetError();
      SDL_FreeSurface(surface);
    } else {
      error = SDL_GetError();
    }
  }
  if (loaded == nullptr) {
    // The pointer must not vanish over a bad file: the default cursor stays.
    Core::Log::App()->warn("Could not load the cursor file {0}: {1}", path, error);
    SDL_SetCursor(SDL_GetDefaultCursor());
  } else {
    SDL_SetCursor(loaded);
  }
  // The old cursor is freed after the switch because SDL falls back to the default cursor when the
  // active one is freed. After a failed load this also drops the previous custom cursor, and the
  // member becomes null.
  if (cursor != nullptr) SDL_FreeCursor(cursor);
  cursor = loaded;
}

// Unlike SetCursor, a failure here leaves the current icon in place.
void Window::SetIcon(const std::string& file) {
  if (handle == nullptr) return;
  IconImage image;
  std::string error;
  if (!LoadIconFile(file, IconPick::Largest, image, error)) {
    Core::Log::App()->warn("Could not load the icon file {0}: {1}", file, error);
    return;
  }
  SDL_Surface* surface = SurfaceOf(image);
  if (surface == nullptr) {
    Core::Log::App()->warn("Could not load the icon file {0}: {1}", file, SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(handle, surface);
  // SDL keeps its own copy of the icon, so neither the surface nor the image has to outlive this
  // call.
  SDL_FreeSurface(surface);
}

f64 Window::GetTimeSeconds() const {
  // The steady clock does not jump when the system time is changed. With nanosecond ticks,
  // 2500000000 of them give 2.5 seconds.
  const auto ticks = (std::chrono::steady_clock::now() - startTicks).count();
  return static_cast<f64>(ticks) * secondsPerTick;
}

void Window::Maximize() {
  if (handle != nullptr) SDL_MaximizeWindow(handle);
}

// Adds the frame to the client size: 1600x900 with borders of 8 left, 8 right, 31 top and 8 bottom
// gives 1616x939. Without a window it returns false and leaves both outputs untouched.
bool Window::GetOuterSize(i32& outerWidth, i32& outerHeight) const {
  if (handle == nullptr) return false;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(handle, &w, &h);
  int top = 0, left = 0, bottom = 0, right = 0;
  // Not every platform can report borders; the client size is then returned as the outer size,
  // still with true.
  if (SDL_GetWindowBordersSize(handle, &top, &left, &bottom, &right) == 0) {
    w += left + right;
    h += top + bottom;
  }
  outerWidth = w;
  outerHeight = h;
  return true;
}

void Window::SetEventHook(WindowEventHook hook, void* context) {
  eventHook = hook;
  eventHookContext = context;
}
