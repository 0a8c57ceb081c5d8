// The SDL event translation over a table of event sequences: resize, minimise to 0 x 0 and back,
// focus, close and quit, drops of several files, keys with repeat and the system-key rule, typed
// text, mouse buttons with double clicks, leave and wheel, pad plug events.
#include "engine/WindowMessages.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Stays outside the unnamed namespace, since GoogleTest looks PrintTo up in the namespace of the
// argument's type. With it, a mismatch prints as ToString's text instead of raw bytes.
void PrintTo(const WindowMessage& m, std::ostream* os) { *os << ToString(m); }

namespace {

using Kind = WindowMessageKind;

// For SIZE_CHANGED the two values are width and height. MINIMIZED, RESTORED and MAXIMIZED are sent
// without them, so a size expected after a restore or maximise can come only from the translator's
// state, such as 1024 x 768 in the restore row.
SDL_Event WindowEv(SDL_WindowEventID id, i32 a = 0, i32 b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<u8>(id);
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

SDL_Event Type(u32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// `mod` is set apart from the key: W under Alt needs KMOD_LALT passed in, and adding KMOD_LCTRL
// makes it a plain KeyDown again. The key symbol stays 0, so the expected codes rest on the scan
// code: W gives 'W' (87), F1 gives 112 and either Shift gives 16.
SDL_Event KeyEv(bool down, SDL_Scancode sc, u16 mod = KMOD_NONE, u8 repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  return e;
}

// The table expects UTF-16 units from these bytes. F0 9F 98 80 is U+1F600: less 0x10000 it leaves
// 0xF600, whose upper ten bits give 0xD800 + 0x3D = 0xD83D and lower ten 0xDC00 + 0x200 = 0xDE00,
// so one character makes two messages. ED A0 80 would decode to a lone surrogate and gives a
// single 0xFFFD for its three bytes.
SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event is zeroed and the copy leaves its last byte alone, so the text stays terminated;
  // longer text is cut, perhaps inside a UTF-8 sequence.
  std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
  return e;
}

SDL_Event Motion(i32 x, i32 y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// `clicks` is SDL's count within a run of quick clicks. A press with 2 is expected as
// MouseDoubleClick in place of MouseDown, one with 3 as MouseDown again. The default position 5, 6
// is repeated in the expected messages, so the two must change together.
SDL_Event Button(bool down, u8 button, u8 clicks = 1, i32 x = 5, i32 y = 6) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// `y` holds whole notches, `preciseY` fractions as well: y = 0 with 0.5 is expected as a delta of
// 0.5, which `y` alone would lose. Flipped turns 1.0 into -1.0.
SDL_Event Wheel(i32 y, f32 preciseY, bool flipped = false, i32 x = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.x = x;
  e.wheel.y = y;
  e.wheel.preciseY = preciseY;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

// Drop events point at strings the test owns (the pump frees SDL's own ones, not the translation).
SDL_Event Drop(u32 type, const char* file = nullptr) {
  SDL_Event e{};
  e.type = type;
  // SDL declares the field as a plain char*, hence the cast. The table passes string literals, so
  // the translation must neither write to them nor free them.
  e.drop.file = const_cast<char*>(file);
  return e;
}

// The other message builders start from this one and fill in only the fields their kind uses; the
// rest keep WindowMessage's defaults.
WindowMessage M(Kind kind, u32 code = 0) {
  WindowMessage m;
  m.kind = kind;
  m.code = code;
  return m;
}

WindowMessage Size(i32 w, i32 h) {
  WindowMessage m = M(Kind::Resize);
  m.width = w;
  m.height = h;
  return m;
}

// `button` travels in `code`: left 0, right 1, middle 2, X1 3 and X2 4, unlike SDL's order, where
// middle comes before right. Moves pass 0.
WindowMessage MouseM(Kind kind, u32 button, f32 x, f32 y) {
  WindowMessage m = M(kind, button);
  m.x = x;
  m.y = y;
  return m;
}

WindowMessage WheelM(f32 delta) {
  WindowMessage m = M(Kind::MouseWheel);
  m.delta = delta;
  return m;
}

WindowMessage Dropped(std::vector<std::string> paths) {
  WindowMessage m = M(Kind::DropFiles);
  m.paths = std::move(paths);
  return m;
}

// `expected` is the complete output for `events`, so an empty list asserts that nothing is
// reported. Names must still differ after TestName has replaced their punctuation, because
// GoogleTest refuses duplicates.
struct TranslateCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<WindowMessage> expected;
};

void PrintTo(const TranslateCase& c, std::ostream* os) { *os << c.name; }

// A test name made of the case's description: its letters and digits, words joined by "_".
std::string TestName(const char* description) {
  std::string name;
  for (const char* c = description; *c != 0; ++c) {
    // GoogleTest accepts only ASCII letters, digits and underscores here, so the bytes of a UTF-8
    // character count as separators.
    const bool alnum = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (alnum) {
      name += *c;
    } else if (!name.empty() && name.back() != '_') {
      // A run of other characters makes one underscore, and none at the start: "mouse leave;
      // enter" becomes "mouse_leave_enter", the space after the semicolon adding nothing.
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

class TranslateTest : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateTest, GivesTheMessagesInOrder) {
  const TranslateCase& c = GetParam();
  // Fresh for each row but shared by the row's events: that is what lets a restore recall a size
  // and a drop collect its files until DROPCOMPLETE.
  WindowTranslatorState state;
  // The row that maximises straight from minimised sends no size of its own and expects exactly
  // this 640 x 480 back.
  state.width = 640;
  state.height = 480;
  std::vector<WindowMessage> out;
  for (const SDL_Event& e : c.events) TranslateEvent(e, state, out);
  // Compares the whole list, so a missing, extra or reordered message fails the row.
  EXPECT_EQ(out, c.expected);
}

// A plain path, one with a space and one with a non-ASCII letter, each expected back unchanged.
const char* const kA = "/home/u/a.png";
const char* const kB = "/home/u/b c.fbx";
const char* const kC = "/home/u/dir/ü.ogg";

// The key rows pin down rules that are easy to break. A press under Alt alone, or of F10, gives no
// message and its release gives SystemKeyUp, except that Alt+F4 gives Close on the first press and
// nothing on the repeat. Backspace, Tab, Enter and Escape give KeyTyped right after KeyDown,
// without a text event. The function at the end turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Events, TranslateTest,
    ::testing::Values(
        TranslateCase{"resize", {WindowEv(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)}, {Size(800, 600)}},
        TranslateCase{"resized alone is left to the size change that follows",
                      {WindowEv(SDL_WINDOWEVENT_RESIZED, 800, 600)}, {}},
        TranslateCase{"minimise reports 0 x 0 after the minimise, restore the last size",
                      {WindowEv(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768), WindowEv(SDL_WINDOWEVENT_MINIMIZED),
                       WindowEv(SDL_WINDOWEVENT_RESTORED)},
                      {Size(1024, 768), M(Kind::Minimize), Size(0, 0), Size(1024, 768)}},
        TranslateCase{"restore without a minimise reports nothing",
                      {WindowEv(SDL_WINDOWEVENT_RESTORED)}, {}},
        TranslateCase{"maximise, then its size",
                      {WindowEv(SDL_WINDOWEVENT_MAXIMIZED), WindowEv(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 720)},
                      {M(Kind::Maximize), Size(1280, 720)}},
        TranslateCase{"maximise straight from minimised reports the size again",
                      {WindowEv(SDL_WINDOWEVENT_MINIMIZED), WindowEv(SDL_WINDOWEVENT_MAXIMIZED)},
                      {M(Kind::Minimize), Size(0, 0), M(Kind::Maximize), Size(640, 480)}},
        TranslateCase{"focus",
                      {WindowEv(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEv(SDL_WINDOWEVENT_FOCUS_LOST)},
                      {M(Kind::Active), M(Kind::Inactive)}},
        TranslateCase{"close button and SIGINT/SIGTERM quit are close requests",
                      {WindowEv(SDL_WINDOWEVENT_CLOSE), Type(SDL_QUIT)}, {M(Kind::Close), M(Kind::Close)}},
        TranslateCase{"mouse leave; enter says nothing",
                      {WindowEv(SDL_WINDOWEVENT_ENTER), WindowEv(SDL_WINDOWEVENT_LEAVE)}, {M(Kind::MouseLeave)}},
        TranslateCase{"a drop of three files is one event",
                      {Drop(SDL_DROPBEGIN), Drop(SDL_DROPFILE, kA), Drop(SDL_DROPFILE, kB), Drop(SDL_DROPFILE, kC),
                       Drop(SDL_DROPCOMPLETE)},
                      {Dropped({kA, kB, kC})}},
        TranslateCase{"two drops stay apart",
                      {Drop(SDL_DROPBEGIN), Drop(SDL_DROPFILE, kA), Drop(SDL_DROPCOMPLETE), Drop(SDL_DROPBEGIN),
                       Drop(SDL_DROPFILE, kB), Drop(SDL_DROPCOMPLETE)},
                      {Dropped({kA}), Dropped({kB})}},
        TranslateCase{"a drop of text only is nothing",
                      {Drop(SDL_DROPBEGIN), Drop(SDL_DROPTEXT, "hello"), Drop(SDL_DROPCOMPLETE)}, {}},
        TranslateCase{"a file without a begin still arrives",
                      {Drop(SDL_DROPFILE, kA), Drop(SDL_DROPCOMPLETE)}, {Dropped({kA})}},
        TranslateCase{"key repeat is passed on",
                      {KeyEv(true, SDL_SCANCODE_W), KeyEv(true, SDL_SCANCODE_W, KMOD_NONE, 1),
                       KeyEv(false, SDL_SCANCODE_W)},
                      {M(Kind::KeyDown, 'W'), M(Kind::KeyDown, 'W'), M(Kind::KeyUp, 'W')}},
        TranslateCase{"F1 and both shifts",
                      {KeyEv(true, SDL_SCANCODE_F1), KeyEv(true, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT),
                       KeyEv(false, SDL_SCANCODE_LSHIFT)},
                      {M(Kind::KeyDown, 112), M(Kind::KeyDown, 16), M(Kind::KeyUp, 16)}},
        TranslateCase{"a key without a code is nothing", {KeyEv(true, SDL_SCANCODE_INTERNATIONAL1)}, {}},
        TranslateCase{"Alt and keys under Alt are system keys; their releases only release",
                      {KeyEv(true, SDL_SCANCODE_LALT, KMOD_LALT), KeyEv(true, SDL_SCANCODE_W, KMOD_LALT),
                       KeyEv(false, SDL_SCANCODE_W, KMOD_LALT), KeyEv(false, SDL_SCANCODE_LALT)},
                      {M(Kind::SystemKeyUp, 'W'), M(Kind::SystemKeyUp, 18)}},
        TranslateCase{"Ctrl+Alt is not a system combination",
                      {KeyEv(true, SDL_SCANCODE_W, KMOD_LALT | KMOD_LCTRL)}, {M(Kind::KeyDown, 'W')}},
        TranslateCase{"F10 is a system key",
                      {KeyEv(true, SDL_SCANCODE_F10), KeyEv(false, SDL_SCANCODE_F10)}, {M(Kind::SystemKeyUp, 121)}},
        TranslateCase{"Alt+F4 asks to close once",
                      {KeyEv(true, SDL_SCANCODE_F4, KMOD_LALT), KeyEv(true, SDL_SCANCODE_F4, KMOD_LALT, 1)},
                      {M(Kind::Close)}},
        TranslateCase{"Backspace, Tab, Enter and Escape type their characters",
                      {KeyEv(true, SDL_SCANCODE_BACKSPACE), KeyEv(true, SDL_SCANCODE_TAB),
                       KeyEv(true, SDL_SCANCODE_KP_ENTER), KeyEv(true, SDL_SCANCODE_ESCAPE)},
                      {M(Kind::KeyDown, 8), M(Kind::KeyTyped, 8), M(Kind::KeyDown, 9), M(Kind::KeyTyped, 9),
                       M(Kind::KeyDown, 13), M(Kind::KeyTyped, 13), M(Kind::KeyDown, 27), M(Kind::KeyTyped, 27)}},
        TranslateCase{"text is typed as UTF-16 units, surrogate pairs beyond the BMP",
                      {Text("a\xC3\xA9\xE2\x82\xAC"), Text("\xF0\x9F\x98\x80")},
                      {M(Kind::KeyTyped, 'a'), M(Kind::KeyTyped, 0xE9), M(Kind::KeyTyped, 0x20AC),
                       M(Kind::KeyTyped, 0xD83D), M(Kind::KeyTyped, 0xDE00)}},
        TranslateCase{"malformed text gives replacement characters",
                      {Text("\xC3"), Text("\x80z"), Text("\xED\xA0\x80")},
                      {M(Kind::KeyTyped, 0xFFFD), M(Kind::KeyTyped, 0xFFFD), M(Kind::KeyTyped, 'z'),
                       M(Kind::KeyTyped, 0xFFFD)}},
        TranslateCase{"mouse motion", {Motion(10, -3)}, {MouseM(Kind::MouseMove, 0, 10.0f, -3.0f)}},
        TranslateCase{"the five buttons, and an unknown one",
                      {Button(true, SDL_BUTTON_LEFT), Button(true, SDL_BUTTON_RIGHT), Button(true, SDL_BUTTON_MIDDLE),
                       Button(true, SDL_BUTTON_X1), Button(true, SDL_BUTTON_X2), Button(true, 6)},
                      {MouseM(Kind::MouseDown, 0, 5, 6), MouseM(Kind::MouseDown, 1, 5, 6),
                       MouseM(Kind::MouseDown, 2, 5, 6), MouseM(Kind::MouseDown, 3, 5, 6),
                       MouseM(Kind::MouseDown, 4, 5, 6)}},
        TranslateCase{"a double click's second press is a double click, a third click a press",
                      {Button(true, SDL_BUTTON_LEFT, 1), Button(false, SDL_BUTTON_LEFT, 1),
                       Button(true, SDL_BUTTON_LEFT, 2), Button(false, SDL_BUTTON_LEFT, 2),
                       Button(true, SDL_BUTTON_LEFT, 3)},
                      {MouseM(Kind::MouseDown, 0, 5, 6), MouseM(Kind::MouseUp, 0, 5, 6),
                       MouseM(Kind::MouseDoubleClick, 0, 5, 6), MouseM(Kind::MouseUp, 0, 5, 6),
                       MouseM(Kind::MouseDown, 0, 5, 6)}},
        TranslateCase{"wheel notches, fractions, flipped direction; sideways scrolls are nothing",
                      {Wheel(1, 1.0f), Wheel(-2, -2.0f), Wheel(0, 0.5f), Wheel(1, 1.0f, true), Wheel(0, 0.0f, false, 3)},
                      {WheelM(1.0f), WheelM(-2.0f), WheelM(0.5f), WheelM(-1.0f)}},
        TranslateCase{"pads plugged in and out",
                      {Type(SDL_CONTROLLERDEVICEADDED), Type(SDL_CONTROLLERDEVICEREMOVED), Type(SDL_JOYDEVICEADDED)},
                      {M(Kind::DeviceChange), M(Kind::DeviceChange)}},
        TranslateCase{"events the engine does not use",
                      {WindowEv(SDL_WINDOWEVENT_EXPOSED), WindowEv(SDL_WINDOWEVENT_MOVED, 3, 4), Type(SDL_KEYMAPCHANGED),
                       Type(SDL_CLIPBOARDUPDATE)},
                      {}}),
    [](const ::testing::TestParamInfo<TranslateCase>& info) { return TestName(info.param.name); });

}  // namespace
