// SDL event -> window messages, with the Windows rules listed in the header.
#include "engine/WindowMessages.h"

#include <utility>

#include "platform/KeyCodes.h"

namespace {

WindowMessage Simple(WindowMessageKind kind) {
  WindowMessage m;
  m.kind = kind;
  return m;
}

WindowMessage Coded(WindowMessageKind kind, u32 code) {
  WindowMessage m;
  m.kind = kind;
  m.code = code;
  return m;
}

WindowMessage Resize(i32 width, i32 height) {
  WindowMessage m;
  m.kind = WindowMessageKind::Resize;
  m.width = width;
  m.height = height;
  return m;
}

WindowMessage Mouse(WindowMessageKind kind, u32 button, i32 x, i32 y) {
  WindowMessage m;
  m.kind = kind;
  m.code = button;
  m.x = static_cast<f32>(x);
  m.y = static_cast<f32>(y);
  return m;
}

// The state carries the last real size and the minimised flag from one event to the next, so that
// a return from minimised can report a size SDL does not send again.
void TranslateWindowEvent(const SDL_WindowEvent& e, WindowTranslatorState& state,
                          std::vector<WindowMessage>& out) {
  switch (e.event) {
    // SDL sends this for changes made by the user and by the program alike.
    // SDL_WINDOWEVENT_RESIZED is left to the default case, since it would report the same user
    // resize twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      state.width = e.data1;
      state.height = e.data2;
      out.push_back(Resize(e.data1, e.data2));
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      state.minimized = true;
      out.push_back(Simple(WindowMessageKind::Minimize));
      // The zero size goes to the listeners but not into the state, so a window minimised at
      // 1600x900 still has 1600x900 to report on restore.
      out.push_back(Resize(0, 0));
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      out.push_back(Simple(WindowMessageKind::Maximize));
      // Coming straight back from minimised: no size change follows, so report the size here.
      if (state.minimized) out.push_back(Resize(state.width, state.height));
      state.minimized = false;
      break;
    case SDL_WINDOWEVENT_RESTORED:
      // Leaving the maximised state also ends up here, but with the flag clear; its new size comes
      // from the size change event instead.
      if (state.minimized) out.push_back(Resize(state.width, state.height));
      state.minimized = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out.push_back(Simple(WindowMessageKind::Active));
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out.push_back(Simple(WindowMessageKind::Inactive));
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out.push_back(Simple(WindowMessageKind::Close));
      break;
    case SDL_WINDOWEVENT_LEAVE:
      out.push_back(Simple(WindowMessageKind::MouseLeave));
      break;
    default:
      break;
  }
}

void TranslateKey(const SDL_KeyboardEvent& e, std::vector<WindowMessage>& out) {
  const u32 key = Platform::VirtualKeyFromScancode(e.keysym.scancode);
  // Keys without a virtual key code are dropped.
  if (key == 0) return;
  const bool down = e.type == SDL_KEYDOWN;
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  const bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
  // Alt and F10 count as system keys by themselves, other keys while Alt is held without Ctrl.
  // Ctrl+Alt stays ordinary because AltGr is commonly reported that way and is needed for typing.
  const bool system = key == Platform::Key::Alt || key == Platform::Key::F10 || (alt && !ctrl);
  if (system) {
    if (!down) {
      out.push_back(Coded(WindowMessageKind::SystemKeyUp, key));
    } else if (key == Platform::Key::F1 + 3 && alt && e.repeat == 0) {
      out.push_back(Simple(WindowMessageKind::Close));  // Alt+F4
    }
    return;
  }
  if (!down) {
    out.push_back(Coded(WindowMessageKind::KeyUp, key));
    return;
  }
  // Repeats of a held key are passed on as further KeyDown messages.
  out.push_back(Coded(WindowMessageKind::KeyDown, key));
  // SDL sends no text input for these four keys, so their typed character is produced here;
  // printable characters arrive through SDL_TEXTINPUT.
  switch (key) {
    case Platform::Key::Backspace:
    case Platform::Key::Tab:
    case Platform::Key::Return:
    case Platform::Key::Escape:
      out.push_back(Coded(WindowMessageKind::KeyTyped, key));  // the codes equal the characters
      break;
    default:
      break;
  }
}

// SDL delivers a drop as one event per file between a begin and a complete. The paths are gathered
// in the state and leave as a single DropFiles message, so dropping three files gives one message
// with three paths.
void TranslateDrop(const SDL_DropEvent& e, WindowTranslatorState& state, std::vector<WindowMessage>& out) {
  switch (e.type) {
    case SDL_DROPBEGIN:
      state.dropping = true;
      state.dropped.clear();
      break;
    case SDL_DROPFILE:
      if (e.file == nullptr) break;
      if (!state.dropping) {  // a file without a begin still starts a drop
        state.dropping = true;
        state.dropped.clear();
      }
      // Copies the path, because PollMessages frees SDL's string once the event has been handled.
      state.dropped.emplace_back(e.file);
      break;
    case SDL_DROPCOMPLETE:
      // A drop that brought no files, such as dropped text, ends without a message.
      if (state.dropping && !state.dropped.empty()) {
        WindowMessage m = Simple(WindowMessageKind::DropFiles);
        m.paths = std::move(state.dropped);
        out.push_back(std::move(m));
      }
      state.dropping = false;
      // After the move the vector's content is unspecified, so it is cleared explicitly for the
      // next drop.
      state.dropped.clear();
      break;
    default:
      break;
  }
}

}  // namespace

bool WindowMessage::operator==(const WindowMessage& o) const {
  return kind == o.kind && code == o.code && width == o.width && height == o.height && x == o.x &&
         y == o.y && delta == o.delta && paths == o.paths;
}

// SDL numbers the middle button 2 and the right one 3; the engine has right as 1 and middle as 2.
// Unknown buttons give -1, which TranslateEvent drops.
i32 MouseButtonFromSdl(u8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// Decodes UTF-8 and appends UTF-16 code units, one per u32. Malformed input does not stop it: each
// bad sequence becomes U+FFFD and decoding resumes at the next unread byte. Null text appends
// nothing.
void AppendUtf16Units(const char* text, std::vector<u32>& out) {
  if (text == nullptr) return;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s != 0) {
    u32 cp = 0xFFFD;
    int extra = 0;
    // The smallest code point that needs this sequence length. It exposes overlong forms: C0 80
    // decodes to 0, which is below 0x80, and becomes U+FFFD.
    u32 min = 0;
    const unsigned char lead = *s++;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
      min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
      min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      extra = 3;
      min = 0x10000;
    } else {
      extra = -1;  // a stray continuation byte or an invalid lead byte
    }
    bool valid = extra >= 0;
    for (int i = 0; i < extra; ++i) {
      // The offending byte is not consumed, so it starts the next sequence: E2 41 gives U+FFFD and
      // then the letter A. This also keeps the read inside a string cut off in mid-sequence.
      if ((*s & 0xC0) != 0x80) {  // also stops at the terminating zero
        valid = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
      // sign.
      cp = (cp << 6) | (*s++ & 0x3F);
    }
    // Surrogate values are refused as well, since they are not characters and would be mistaken
    // for half of a pair.
    if (!valid || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits 0x3D give
      // D83D and whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(0xD800 + (cp >> 10));
      out.push_back(0xDC00 + (cp & 0x3FF));
    } else {
      out.push_back(cp);
    }
  }
}

void TranslateEvent(const SDL_Event& event, WindowTranslatorState& state, std::vector<WindowMessage>& out) {
  switch (event.type) {
    case SDL_QUIT:
      out.push_back(Simple(WindowMessageKind::Close));
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window, state, out);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key, out);
      break;
    case SDL_TEXTINPUT: {
      std::vector<u32> units;
      AppendUtf16Units(event.text.text, units);
      // A character beyond U+FFFF arrives as two KeyTyped messages, high surrogate first, so a
      // receiver has to join them.
      for (u32 unit : units) out.push_back(Coded(WindowMessageKind::KeyTyped, unit));
      break;
    }
    case SDL_MOUSEMOTION:
      out.push_back(Mouse(WindowMessageKind::MouseMove, 0, event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const i32 button = MouseButtonFromSdl(event.button.button);
      if (button < 0) break;
      WindowMessageKind kind = WindowMessageKind::MouseUp;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        // SDL keeps counting quick clicks, so presses 1, 2, 3, 4 become down, double, down,
        // double. The lower bound is needed because a count of 0 is even too.
        const bool second = event.button.clicks >= 2 && event.button.clicks % 2 == 0;
        kind = second ? WindowMessageKind::MouseDoubleClick : WindowMessageKind::MouseDown;
      }
      out.push_back(Mouse(kind, static_cast<u32>(button), event.button.x, event.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      f32 delta = event.wheel.preciseY;
      // Falls back to the whole-step value when the precise one is zero.
      if (delta == 0.0f) delta = static_cast<f32>(event.wheel.y);
      // A flipped wheel reports reversed signs; negating undoes this, so -1 becomes 1.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      if (delta == 0.0f) break;  // a sideways scroll: the engine has no use for it
      WindowMessage m = Simple(WindowMessageKind::MouseWheel);
      m.delta = delta;
      out.push_back(m);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      out.push_back(Simple(WindowMessageKind::DeviceChange));
      break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE:
      TranslateDrop(event.drop, state, out);
      break;
    default:
      break;
  }
}

std::string ToString(const WindowMessage& m) {
  static const char* const kNames[] = {"Resize",  "Minimize",   "Maximize",    "Active",   "Inactive",
                                       "Close",   "DeviceChange", "DropFiles", "KeyDown",  "KeyUp",
                                       "SystemKeyUp", "KeyTyped", "MouseMove", "MouseDown",
                                       "MouseDoubleClick", "MouseUp", "MouseWheel", "MouseLeave"};
  // The kind's numeric value is the index, so the names must follow the enum's order, and a new
  // kind needs its name at the same position.
  std::string s = kNames[static_cast<int>(m.kind)];
  switch (m.kind) {
    case WindowMessageKind::Resize:
      s += " " + std::to_string(m.width) + "x" + std::to_string(m.height);
      break;
    case WindowMessageKind::KeyDown:
    case WindowMessageKind::KeyUp:
    case WindowMessageKind::SystemKeyUp:
    case WindowMessageKind::KeyTyped:
      s += " " + std::to_string(m.code);
      break;
    case WindowMessageKind::MouseMove:
    case WindowMessageKind::MouseDown:
    case WindowMessageKind::MouseDoubleClick:
    case WindowMessageKind::MouseUp:
      // Coordinates are floats and print with six decimals: a left press at (10, 20) reads
      // "MouseDown 0 @10.000000,20.000000".
      s += " " + std::to_string(m.code) + " @" + std::to_string(m.x) + "," + std::to_string(m.y);
      break;
    case WindowMessageKind::MouseWheel:
      s += " " + std::to_string(m.delta);
      break;
    case WindowMessageKind::DropFiles:
      for (const auto& p : m.paths) s += " " + p;
      break;
    default:
      break;
  }
  return s;
}
